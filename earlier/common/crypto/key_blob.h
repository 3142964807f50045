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

/* ---- The asymmetric interface over KeyBlob records ----
 *
 * keyType 1 goes to RSA (rsa.h), every other value to SM2. RSA records
 * need keyLength 1 to 256 for public operations and an even 2 to 256 for
 * private ones, exponentLength 1 to 256 (else CL_ERR_INVALID_PARAM), and
 * answer the codes of rsa.h; SM2 records answer the layer's codes of the
 * SM2 functions (-1 to -4) where not said otherwise. Outputs with a length
 * pointer follow the size-query rule (a null out asks the size, a short
 * *outLength gives CL_ERR_BUFFER_TOO_SMALL with the size, nothing
 * written); without one the caller guarantees room for the result. No
 * operation changes the record it is given except AsymKeyGen; private work
 * values are wiped. */

/* RSA (keyType 1): keyLength must be even, 4 to 256 (else
 * CL_ERR_INVALID_PARAM): a new key of keyLength x 8 bits with e = 65537,
 * exponentLength 4; RSA_KEYGEN_FAILED (-1) when none could be made, the RSA
 * view then all zero. Other types: a new SM2 pair into d, x, y (keyType and
 * keyLength left as the caller set them). Null: CL_ERR_INVALID_PARAM. */
ClErrorCode AsymKeyGen(KeyBlob* keyBlob);

/* The private operation on prepared input: RSA the CRT form on a
 * keyLength-byte block (keyLength bytes out), checked with n and e before
 * it is handed out (CL_ERR_BAD_DATA, nothing written, for a record whose
 * parts do not belong together or that lacks n and e); SM2 a signature of
 * the 32-byte digest input, r || s (64 bytes). out and outLength may not
 * both be null. */
ClErrorCode AsymSignRaw(const KeyBlob* keyBlob, const uint8_t* input, uint8_t* out, uint32_t* outLength);

/* PKCS#1 v1.5: the DigestInfo prefix of hashId and as many digest bytes as
 * it announces, block type 1 to keyLength, then AsymSignRaw. A hash without
 * a prefix (SM3, MD5_SHA1, RAW): CL_ERR_INVALID_PARAM. */
ClErrorCode AsymSignDigest(const KeyBlob* keyBlob, HashId hashId, const uint8_t* digest, uint8_t* out,
                           uint32_t* outLength);

/* Signs a message: RSA as AsymSignDigest over the message's digest; SM2
 * over SM3(Z || M) with Z of the record's point and the default id,
 * whatever hashId (a point off the curve: Sm2DigestForKey's code, nothing
 * signed). */
ClErrorCode AsymSign(const KeyBlob* keyBlob, HashId hashId, const uint8_t* message, uint32_t messageLength,
                     uint8_t* out, uint32_t* outLength);

/* The RSA branch of AsymSign, whatever keyType says. */
ClErrorCode AsymSignPkcs1(const KeyBlob* keyBlob, HashId hashId, const uint8_t* message,
                          uint32_t messageLength, uint8_t* out, uint32_t* outLength);

/* Verifies a message: the digest is SM3(Z || M) (zFlag 1) or SM3(M) for
 * HASH_ALG_SM3 with an SM2 record, plain SM3 with an RSA record, MD5 || SHA-1
 * for HASH_ALG_MD5_SHA1, else the digest of hashId; then AsymVerifyDigest.
 * Null pointers: CL_ERR_INVALID_PARAM; an unknown hashId: CL_ERR_BAD_DATA;
 * SM3 with an SM2 record whose Z cannot be made: Sm2DigestForKey's code
 * (-2 for a point off the curve). */
ClErrorCode AsymVerify(const KeyBlob* keyBlob, int zFlag, HashId hashId, const uint8_t* message,
                       uint32_t messageLength, const uint8_t* sig, uint32_t sigLength);

/* Verifies over a ready digest. RSA: 0 when sigLength is keyLength and the
 * public operation gives exactly 00 01, at least eight FF, 00, the
 * DigestInfo prefix and the digest (HASH_ALG_MD5_SHA1: the 36 bytes
 * alone); otherwise CL_ERR_VERIFY_FAILED; a hash with neither:
 * CL_ERR_INVALID_PARAM. SM2: sigLength must be 64 and hashId one of 32-byte
 * digests, else -1; then the layer's 0, -1 or -2. */
ClErrorCode AsymVerifyDigest(const KeyBlob* keyBlob, HashId hashId, const uint8_t* digest,
                             const uint8_t* sig, uint32_t sigLength);

/* Public operation: RSA raw on an input of keyLength bytes (keyLength
 * out, else CL_ERR_INVALID_PARAM); SM2 encryption, C1 || C3 || C2
 * (inputLength + 96 bytes). */
ClErrorCode AsymEncrypt(const KeyBlob* keyBlob, const uint8_t* input, uint32_t inputLength, uint8_t* out,
                        uint32_t* outLength);
/* Private operation: RSA the CRT form on keyLength bytes, checked as
 * AsymSignRaw's; SM2 decryption of either layout. */
ClErrorCode AsymDecrypt(const KeyBlob* keyBlob, const uint8_t* input, uint32_t inputLength, uint8_t* out,
                        uint32_t* outLength);

#endif
