/* Elliptic-curve signatures with an EccKey: the value a key signs, ECDSA on
 * every curve but SM2, the SM2 signature on the SM2 curve (sm2_signature),
 * and the signing and verifying entry points.
 *
 * Signatures are raw r || s, both halves key bytes long (left-padded).
 * Digests given to these functions are key bytes long and read as one
 * big-endian number e, the number EccDigest writes; that number is what
 * the ECDSA equation uses (modulo n), whatever the order's bit length.
 *
 * No process-wide method is installed: ECDSA is OpenSSL's ECDSA_do_sign_ex
 * and ECDSA_do_verify on the key, with r and s moved here, so OpenSSL's other
 * users in the process keep their DER signatures. ECDSA's k comes from
 * OpenSSL's private generator (the library's entropy pool), or from a test's
 * source (ecc_nonce). */
#ifndef COMMON_CRYPTO_ECC_SIGNATURE_H
#define COMMON_CRYPTO_ECC_SIGNATURE_H

#include <stdint.h>
#include <openssl/bn.h>
#include <openssl/ec.h>

#include "common/base/error_codes.h"
#include "common/crypto/ecc_key.h"
#include "common/crypto/hash.h"

/* The value to sign or verify, key bytes into out.
 * SM2 curve with HASH_ALG_SM3: e = Sm2HashForSign (xy, zFlag, message), 32
 * bytes; without xy the key's own public point is used (none:
 * CL_ERR_INVALID_PARAM).
 * Otherwise the message's digest (the HashId's size; HashGetSizesById's
 * errors are returned, a HashData of another size is CL_ERR_INVALID_PARAM),
 * cut to its leftmost key-bits bits when longer, written as a number
 * left-padded to key bytes.
 * CL_ERR_INVALID_PARAM for a null key, message or out, or length 0. */
ClErrorCode EccDigest(EccKey* key, const uint8_t* xy, int zFlag, HashId hashId,
                      const uint8_t* msg, uint32_t length, uint8_t* out);

/* Signs a digest with the key's private value into sig (2 * key bytes).
 * 0; CL_ERR_INVALID_PARAM for nulls; CL_ERR_BAD_DATA when no signature is
 * made. */
ClErrorCode EccSignDigest(EccKey* key, const uint8_t* digest, uint8_t* sig);
/* The same with a fresh key of a built-in curve holding only d.
 * CL_ERR_INVALID_PARAM for nulls, an id of no built-in curve or a refused d;
 * CL_ERR_BAD_DATA for a failed signature. */
ClErrorCode EccSignDigestWithD(EccCurveId id, const uint8_t* d, const uint8_t* digest,
                               uint8_t* sig);
/* EccDigest with the key's own point and zFlag set, then EccSignDigest. */
ClErrorCode EccSign(EccKey* key, HashId hashId, const uint8_t* msg, uint32_t length,
                    uint8_t* sig);

/* Verifies r || s (2 * key bytes) over a digest with the key's public point.
 * 0 good; CL_ERR_VERIFY_FAILED for a bad signature (r or s 0 or >= n
 * included) or any failure of the check; CL_ERR_INVALID_PARAM for nulls. */
ClErrorCode EccVerify(EccKey* key, const uint8_t* digest, const uint8_t* sig);
/* As EccVerify with the point X || Y instead of the key's own;
 * CL_ERR_INVALID_PARAM when no key can be built from the point. */
ClErrorCode EccVerifyDigestXY(EccKey* key, const uint8_t* xy, const uint8_t* digest,
                              const uint8_t* sig);

/* A new EC_KEY on the group with public point X || Y, coordinates keyBytes
 * each and cut to the field's length; null when keyBytes is 0 or below the
 * field's length, a cut-off byte is not zero, or OpenSSL refuses the point.
 * ctx may be null. */
EC_KEY* EccNewPublicEcKey(const EC_GROUP* group, const uint8_t* xy, uint32_t keyBytes,
                          BN_CTX* ctx);
/* Moves *data past leading zero bytes, keeping at least one byte. */
void EccTrimLeadingZeros(const uint8_t** data, uint32_t* length);

/* Raw ECDSA over OpenSSL's ECDSA_do_sign_ex / ECDSA_do_verify on the digest
 * bytes as given (OpenSSL keeps their leftmost order-bits bits). kinv and r
 * may be null (OpenSSL draws k). *sigLen: in, the room of sig; out,
 * EccSignatureSize (0 on failure). Sign: 1 or 0. Verify: 1 good, 0 bad, -1
 * for a zero or odd length or an error. */
int EcdsaSignRaw(const uint8_t* digest, uint32_t digestLen, uint8_t* sig, uint32_t* sigLen,
                 const BIGNUM* kinv, const BIGNUM* r, EC_KEY* key);
int EcdsaVerifyRaw(const uint8_t* digest, uint32_t digestLen, const uint8_t* sig,
                   uint32_t sigLen, EC_KEY* key);

/* --- entry points ------------------------------------------------------------ */

/* d loaded without its point, then EccSignDigest. */
ClErrorCode EccSignDigestWithKey(EccKey* key, const uint8_t* d, const uint8_t* digest,
                                 uint8_t* sig);
/* d loaded, then EccSign. On the SM2 curve with SM3, d comes with d*G, whose
 * Z the digest takes; elsewhere without a point. */
ClErrorCode EccSignWithKey(EccKey* key, const uint8_t* d, HashId hashId, const uint8_t* msg,
                           uint32_t length, uint8_t* sig);
/* EccVerifyDigestXY. */
ClErrorCode EccVerifyDigestWithPoint(EccKey* key, const uint8_t* xy, const uint8_t* digest,
                                     const uint8_t* sig);
/* EccDigest with the point (zFlag set), then EccVerifyDigestXY. */
ClErrorCode EccVerifyWithPoint(EccKey* key, const uint8_t* xy, HashId hashId,
                               const uint8_t* msg, uint32_t length, const uint8_t* sig);

#endif
