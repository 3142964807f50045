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

#include "common/base/error_codes.h"
#include "common/crypto/hash.h"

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

/* ---- The asymmetric interface over KeyBlob records ----
 *
 * Every operation dispatches on keyType: KEY_TYPE_RSA to RSA (rsa.h,
 * rsa_padding.h), KEY_TYPE_SM2 to the SM2 code (sm2_raw.h), a type with
 * KEY_TYPE_ECC_FLAG to the curve of that id (only the nine built-in curves
 * work), anything else to CL_ERR_NOT_SUPPORTED. Elliptic-curve signatures are
 * raw r || s, both halves the key's length (sig_encoding.h has their DER
 * form).
 *
 * Lengths a view cannot hold are refused with CL_ERR_INVALID_PARAM before
 * any field is read: RSA keyLength 128, 256 or 512 and exponentLength 1 to
 * 4; SM2 keyLength 32; other curves keyLength equal to the curve's key
 * length. Outputs with an in/out length follow the size-query rule
 * (bytes.h). No operation changes the record it is given except
 * AsymKeyGen. Work copies of private values and private results are wiped. */

/* Fills a record whose keyType (and for RSA keyLength) the caller set:
 *   RSA: keyLength 128, 256 or 512 (else CL_ERR_INVALID_PARAM): e = 65537
 *     as 00 01 00 01 (exponentLength 4), n, d, p, q, dP, dQ, qInv;
 *   SM2: a new pair into d, x, y (keyLength is left as the caller set it:
 *     32, which every other operation requires);
 *   other curves: keyLength = the curve's key length, d, x, y (fields past
 *     it zero); CL_ERR_NO_MEMORY when no key of the type can be made (an
 *     explicit or unknown curve id).
 * Other types: CL_ERR_NOT_SUPPORTED; null: CL_ERR_INVALID_PARAM; the
 * generators' codes otherwise. On failure the key fields are zero. */
ClErrorCode AsymKeyGen(KeyBlob* keyBlob);

/* The key length of a built-in curve in bytes (its order's byte length) or
 * bits; 0 for an id that names none. */
uint32_t EccKeyBytes(uint32_t curveId);
uint32_t EccKeyBits(uint32_t curveId);

/* Signs a message into sig (*sigLength in/out, size-query rule):
 *   RSA: PKCS#1 v1.5 of keyLength bytes; a hash without a DigestInfo prefix
 *     (MD5_SHA1, RIPEMD-160, Keccak): CL_ERR_INVALID_PARAM;
 *   SM2: hashId must be HASH_ALG_SM3; e = SM3(Z || M), Z of the record's
 *     point and the default id; 64 bytes;
 *   other curves: ECDSA over the curve's digest rule; 2 x keyLength bytes.
 * Null record or sigLength: CL_ERR_INVALID_PARAM; a failed signature:
 * CL_ERR_BAD_DATA. */
ClErrorCode AsymSign(const KeyBlob* keyBlob, HashId hashId, const uint8_t* message,
                     uint32_t messageLength, uint8_t* sig, uint32_t* sigLength);

/* The private-key operation on prepared input: RSA a keyLength-byte block
 * (raw, no padding), SM2 a 32-byte digest (r || s, 64 bytes), other curves
 * a keyLength-byte digest (r || s, 2 x keyLength). out and outLength may not
 * both be null; with outLength the size-query rule applies, without it the
 * caller guarantees room for the result. CL_ERR_BAD_DATA when no result can
 * be made. */
ClErrorCode AsymSignRaw(const KeyBlob* keyBlob, const uint8_t* input, uint8_t* out,
                        uint32_t* outLength);

/* PKCS#1 v1.5 over a ready digest (the DigestInfo prefix's announced number
 * of digest bytes) with an RSA record; out holds keyLength bytes (with
 * outLength, the size-query rule). Other records: CL_ERR_NOT_SUPPORTED; a
 * hash without a prefix: CL_ERR_INVALID_PARAM. */
ClErrorCode AsymSignDigest(const KeyBlob* keyBlob, HashId hashId, const uint8_t* digest,
                           uint8_t* out, uint32_t* outLength);

/* The value a key of the curve with the point X, Y (key length each) signs
 * for the message (EccDigest with Z), key-length bytes into out.
 * CL_ERR_NO_MEMORY when no key of the curve can be made; null pointers or
 * length 0: CL_ERR_INVALID_PARAM. */
ClErrorCode EccDigestForKey(uint32_t curveId, HashId hashId, const uint8_t* x, const uint8_t* y,
                            const uint8_t* message, uint32_t messageLength, uint8_t* out);

/* The digest SM2 signs: SM3(M) with zFlag 0, else SM3(Z || M) with Z of
 * the record's point (a 32-byte SM2 record) and the default id. 32 on
 * success; 0 for a null or empty message, a null output, or with zFlag a
 * record that is not a 32-byte SM2 key or whose point is not on the curve
 * (out is then not a digest). */
uint32_t Sm2DigestForKey(int zFlag, const KeyBlob* keyBlob, const uint8_t* message,
                         uint32_t messageLength, uint8_t* out);

/* 0 when sig is a good signature of the message, CL_ERR_VERIFY_FAILED when
 * it is not. RSA and SM2 hash first (HASH_ALG_SM3 with an SM2 record:
 * Sm2DigestForKey with zFlag; SM3 with another record: plain SM3;
 * HASH_ALG_MD5_SHA1: MD5 || SHA-1, 36 bytes; else HashData) and then
 * AsymVerifyDigest; other curves hash by their digest rule. Null record,
 * message or signature, length 0: CL_ERR_INVALID_PARAM. */
ClErrorCode AsymVerify(const KeyBlob* keyBlob, int zFlag, HashId hashId, const uint8_t* message,
                       uint32_t messageLength, const uint8_t* sig, uint32_t sigLength);

/* Verifies over a ready digest:
 *   RSA: sigLength = keyLength; the public operation, block type 1 removed
 *     (its codes returned as they come), and the rest must equal the
 *     DigestInfo prefix || digest (HASH_ALG_MD5_SHA1: the 36 bytes alone)
 *     exactly; a hash with neither: CL_ERR_INVALID_PARAM;
 *   SM2: sigLength 64 and HASH_ALG_SM3 (else CL_ERR_INVALID_PARAM);
 *   other curves: sigLength 2 x keyLength.
 * Null arguments or sigLength 0: CL_ERR_INVALID_PARAM. */
ClErrorCode AsymVerifyDigest(const KeyBlob* keyBlob, HashId hashId, const uint8_t* digest,
                             const uint8_t* sig, uint32_t sigLength);

/* Public-key operation: RSA raw (input of keyLength bytes, keyLength out);
 * SM2 encryption, C1 || C3 || C2 (inputLength + 96 out). Other types:
 * CL_ERR_NOT_SUPPORTED; null record, input or outLength:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode AsymEncrypt(const KeyBlob* keyBlob, const uint8_t* input, uint32_t inputLength,
                        uint8_t* out, uint32_t* outLength);
/* Private-key operation: RSA raw with the whole key (keyLength in and out);
 * SM2 decryption of either layout (Sm2PrivateDecrypt). Same codes. */
ClErrorCode AsymDecrypt(const KeyBlob* keyBlob, const uint8_t* input, uint32_t inputLength,
                        uint8_t* out, uint32_t* outLength);

#endif
