/* KeyBlob of the earlier library: the flat record in which it passes its two
 * key types, RSA of at most 2048 bits and SM2.
 *
 * 1420 bytes, no pointers, so callers allocate, copy and clear it as plain
 * bytes. keyType and keyLength are host-order u32; then one of two views.
 * Numbers are big-endian unsigned values right-aligned in their fields.
 * Readers clear the whole record before they fill it.
 *
 *   RSA (keyType 1): exponentLength (bytes of e), then e, n, d (256 bytes
 *     each) and p, q, dP, dQ, qInv (128 bytes each). keyLength is the
 *     modulus length in bytes; n and d hold keyLength bytes, p..qInv
 *     keyLength/2 bytes.
 *   SM2 (keyType 2; any other value is taken as SM2 too): X, Y, d, 32 bytes
 *     each, directly after keyLength; keyLength is 32.
 *
 * Private parts are secrets: a record that held one is wiped (MemWipe)
 * before its memory is released. */
#ifndef COMMON_CRYPTO_KEY_BLOB_H
#define COMMON_CRYPTO_KEY_BLOB_H

#include <stddef.h>
#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash.h"

typedef uint32_t KeyType;
#define KEY_TYPE_NONE           0u
#define KEY_TYPE_RSA            1u
#define KEY_TYPE_SM2            2u

/* Field capacities in bytes. */
#define KEY_BLOB_RSA_MAX        256u  /* e, n, d */
#define KEY_BLOB_RSA_HALF_MAX   128u  /* p, q, dP, dQ, qInv */
#define KEY_BLOB_SM2_BYTES      32u
#define KEY_BLOB_SIZE           1420u

typedef struct KeyBlobRsa {
    uint32_t exponentLength;
    uint8_t  e[KEY_BLOB_RSA_MAX];
    uint8_t  n[KEY_BLOB_RSA_MAX];
    uint8_t  d[KEY_BLOB_RSA_MAX];
    uint8_t  p[KEY_BLOB_RSA_HALF_MAX];
    uint8_t  q[KEY_BLOB_RSA_HALF_MAX];
    uint8_t  dP[KEY_BLOB_RSA_HALF_MAX];
    uint8_t  dQ[KEY_BLOB_RSA_HALF_MAX];
    uint8_t  qInv[KEY_BLOB_RSA_HALF_MAX];
} KeyBlobRsa;

typedef struct KeyBlobSm2 {
    uint8_t x[KEY_BLOB_SM2_BYTES];
    uint8_t y[KEY_BLOB_SM2_BYTES];
    uint8_t d[KEY_BLOB_SM2_BYTES];
} KeyBlobSm2;

typedef struct KeyBlob {
    KeyType  keyType;
    uint32_t keyLength;
    union {
        KeyBlobRsa rsa;
        KeyBlobSm2 sm2;
    };
} KeyBlob;

/* Peers exchange the record as bytes: its layout must not move. */
static_assert(sizeof(KeyBlob) == KEY_BLOB_SIZE, "KeyBlob must be 1420 bytes");
static_assert(offsetof(KeyBlob, rsa) == 8 && offsetof(KeyBlob, sm2) == 8,
              "views start after the two words");
static_assert(offsetof(KeyBlobRsa, e) == 4 && offsetof(KeyBlobRsa, n) == 260 &&
              offsetof(KeyBlobRsa, d) == 516 && offsetof(KeyBlobRsa, p) == 772 &&
              offsetof(KeyBlobRsa, qInv) == 1284, "RSA view layout");

#endif
