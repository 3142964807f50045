/* KeyBlob: the one flat record in which the library passes asymmetric keys
 * between its functions, and the key-type values it carries.
 *
 * The record holds no pointers, so callers allocate, copy and clear it as
 * plain bytes (2828 of them). keyType and keyLength are host-order u32;
 * after them one of three views, chosen by keyType. Every number in a view
 * is a big-endian unsigned value written at the start of its field, with
 * the length the view states; the bytes of a field past that length are
 * zero in a record the library built. A record may hold only a public key
 * (the private fields all zero).
 *
 *   RSA (keyType 1): exponentLength, then e, n, d (512 bytes each) and
 *     p, q, dP, dQ, qInv (256 bytes each). keyLength is the modulus length
 *     (128, 256 or 512 for keys the library generates); n and d hold
 *     keyLength bytes, p..qInv keyLength/2 bytes, e exponentLength bytes.
 *   SM2 (keyType 2): x, y, d, 32 bytes each; keyLength is 32.
 *   Other curves (keyType with KEY_TYPE_ECC_FLAG): x, y, d, 256 bytes each
 *     of which keyLength (the curve's key length in bytes) are used.
 *
 * Private parts are secrets: a record that held one is wiped (MemWipe)
 * before its memory is released. */
#ifndef COMMON_CRYPTO_KEY_BLOB_H
#define COMMON_CRYPTO_KEY_BLOB_H

#include <stddef.h>
#include <stdint.h>

/* Key types. Elliptic-curve values other than SM2 are the curve ids and
 * have the 0x100 bit set. */
typedef uint32_t KeyType;
#define KEY_TYPE_NONE           0u
#define KEY_TYPE_RSA            1u
#define KEY_TYPE_SM2            2u
/* ecPublicKey and the ECDSA signature algorithms before their curve is
 * known (the curve is named elsewhere); never the type of a KeyBlob. */
#define KEY_TYPE_ECC_ANY        3u
#define KEY_TYPE_ECC_FLAG       0x100u
#define KEY_TYPE_ECC_P192       0x101u
#define KEY_TYPE_ECC_P224       0x102u
#define KEY_TYPE_ECC_P256       0x103u
#define KEY_TYPE_ECC_P384       0x104u
#define KEY_TYPE_ECC_P521       0x105u
#define KEY_TYPE_ECC_SECP192K1  0x111u
#define KEY_TYPE_ECC_SECP224K1  0x112u
#define KEY_TYPE_ECC_SECP256K1  0x113u
/* A curve given by its parameters, matching none of the built-in ones. */
#define KEY_TYPE_ECC_EXPLICIT   0x1FFu

/* Field capacities in bytes. */
#define KEY_BLOB_RSA_MAX        512u  /* e, n, d */
#define KEY_BLOB_RSA_HALF_MAX   256u  /* p, q, dP, dQ, qInv */
#define KEY_BLOB_SM2_BYTES      32u
#define KEY_BLOB_ECC_MAX        256u
#define KEY_BLOB_SIZE           2828u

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

typedef struct KeyBlobEcc {
    uint8_t x[KEY_BLOB_ECC_MAX];
    uint8_t y[KEY_BLOB_ECC_MAX];
    uint8_t d[KEY_BLOB_ECC_MAX];
} KeyBlobEcc;

typedef struct KeyBlob {
    KeyType  keyType;
    uint32_t keyLength;
    union {
        KeyBlobRsa rsa;
        KeyBlobSm2 sm2;
        KeyBlobEcc ecc;
    };
} KeyBlob;

/* Peers exchange the record as bytes: its layout must not move. */
static_assert(sizeof(KeyBlob) == KEY_BLOB_SIZE, "KeyBlob must be 2828 bytes");
static_assert(offsetof(KeyBlob, rsa) == 8, "views start after the two words");
static_assert(offsetof(KeyBlobRsa, n) == 516 && offsetof(KeyBlobRsa, qInv) == 2564,
              "RSA view layout");

#endif
