/* SM2 of the earlier library on raw key bytes, over the big-number layer:
 * key pairs, the Z value, signatures over digests, the digest a key record
 * signs, and the SM2 half of the key-record verification.
 *
 * X, Y, d, digests, r and s are 32-byte big-endian values on the
 * recommended SM2 curve (sm2_curve.h). Every operation runs under the
 * crypto mutex and sets the curve up again; without LibInit the answer is
 * CL_ERR_NOT_INITIALIZED. Null pointers give CL_ERR_INVALID_PARAM before
 * anything is touched. The layer's recorded failure (CL_ERR_NO_MEMORY,
 * CL_ERR_RANDOM_FAILED, CL_ERR_FAILED) is passed on. The numbers made from
 * d and k are wiped when freed, and so is every work buffer.
 *
 * Besides the ClErrorCode values the SM2 operations answer these codes: */
#ifndef COMMON_CRYPTO_SM2_RAW_H
#define COMMON_CRYPTO_SM2_RAW_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash.h"
#include "common/crypto/key_blob.h"

#define SM2_RC_FAILED     0xFFFFFFFFu /* -1: no curve, a bad signature, no matching form */
#define SM2_RC_NOT_POINT  0xFFFFFFFEu /* -2: a point that is not on the curve (or infinity) */
#define SM2_RC_CHECK      0xFFFFFFFDu /* -3: a point check failed; a stream part of a bad length */
#define SM2_RC_ORDER      0xFFFFFFFCu /* -4: n.P is not the point at infinity */

#define SM2_BYTES           32u
#define SM2_SIGNATURE_BYTES 64u
#define SM2_DEFAULT_ID      "1234567812345678"
/* Ids whose length in bits fits the 16-bit ENTL field. */
#define SM2_MAX_ID_BYTES    8191u

/* d in 1..n-2 and (X, Y) = d.G. 0; -1 to -4 when the pair is refused (no
 * point, infinity, point check, order); outputs are written only on
 * success. */
ClErrorCode Sm2NewKeyPair(uint8_t* d, uint8_t* x, uint8_t* y);

/* r || s over the digest e with k in 1..n-1 drawn afresh for every try.
 * 0; CL_ERR_BAD_DATA for a d of 0 or not below n - 1. r and s are written
 * only on success. */
ClErrorCode Sm2SignDigest(const uint8_t* d, const uint8_t* digest, uint8_t* r, uint8_t* s);

/* 0 for a good signature; -1 for a bad one (r or s outside 1..n-1,
 * (r + s) mod n = 0, another r); -2 for a public key off the curve. */
ClErrorCode Sm2VerifyDigest(const uint8_t* x, const uint8_t* y, const uint8_t* digest,
                            const uint8_t* r, const uint8_t* s);

/* Z = SM3(ENTL || ID || a || b || Gx || Gy || X || Y) into 32 bytes. A null
 * id means SM2_DEFAULT_ID; an empty one is used as it is (ENTL 0). 0; -2
 * when (X, Y) is not a curve point; CL_ERR_INVALID_PARAM for an id longer
 * than SM2_MAX_ID_BYTES. z is written only on success. */
ClErrorCode Sm2GetZ(const char* userId, const uint8_t* x, const uint8_t* y, uint8_t* z);

/* The digest an SM2 record signs: SM3(Z || M) with zFlag 1 (Z of the
 * record's X and Y with the default id), SM3(M) otherwise; the record's
 * type and length are not looked at. Answers 32 (the digest's length) on
 * success; otherwise the failure (never 32): Sm2GetZ's codes for a point
 * off the curve, CL_ERR_INVALID_PARAM for a null record or output or a null
 * message of non-zero length. out is written only on success. */
uint32_t Sm2DigestForKey(int zFlag, const KeyBlob* keyBlob, const uint8_t* message,
                         uint32_t messageLength, uint8_t* out);

/* The SM2 branch of AsymVerifyDigest: a 64-byte signature r || s over a
 * digest of a hash whose digests are 32 bytes (HASH_ALG_SM3,
 * HASH_ALG_SHA256), checked with
 * the record's X and Y. -1 for any other signature length or hash (digest
 * and signature then not read), for a null digest or signature; otherwise
 * Sm2VerifyDigest's result. */
ClErrorCode Sm2VerifyRecordDigest(const KeyBlob* keyBlob, HashId hashId, const uint8_t* digest,
                                  const uint8_t* sig, uint32_t sigLength);

/* Test seam: k for signatures and encryptions from this function instead of the layer's generator. It
 * fills 32 bytes and answers 0; a value outside 1..n-1 fails the operation
 * (-1). Null restores the generator. */
typedef ClErrorCode (*Sm2NonceSource)(uint8_t* k);
void Sm2SetNonceSource(Sm2NonceSource source);

#endif
