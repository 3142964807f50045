/* SM2 signatures (GB/T 32918.2) on OpenSSL keys of the SM2 curve, with SM3,
 * and the Z value that binds a user id and a public key into the signed
 * digest.
 *
 * Signatures are raw r || s, each half the order's byte length (32). k comes
 * from ecc_nonce (the entropy pool, or a test's source); k and every number
 * derived from d are cleared before they are freed. */
#ifndef COMMON_CRYPTO_SM2_SIGNATURE_H
#define COMMON_CRYPTO_SM2_SIGNATURE_H

#include <stdint.h>
#include <openssl/bn.h>
#include <openssl/ec.h>

#include "common/base/error_codes.h"

/* The default user id, 16 bytes. */
#define SM2_DEFAULT_USER_ID "1234567812345678"
#define SM2_DEFAULT_USER_ID_LENGTH 16u
/* Ids must be shorter than this (their bit length must fit 16 bits). */
#define SM2_USER_ID_LIMIT 8191u

/* Z = SM3(ENTL || ID || a || b || xG || yG || xA || yA) into 32 bytes, the
 * curve values and the key's public point each padded to the byte length of
 * p. A null id or idLen 0 means the default id. 1 on success; 0 for a key
 * without group or public point, an id of SM2_USER_ID_LIMIT bytes or more,
 * a null output, or any failed step. */
int Sm2ComputeZ(const EC_KEY* key, const uint8_t* id, uint32_t idLen, uint8_t* z);

/* Z for the point X || Y (64 bytes) on the SM2 curve and a NUL-terminated
 * id (null or empty: the default id). 0; CL_ERR_BAD_DATA when the point is
 * refused or the hash fails; CL_ERR_INVALID_PARAM for null xy or z, or when
 * no SM2 key can be made (curve table not built). */
ClErrorCode Sm2ComputeZFromXY(const char* id, const uint8_t* xy, uint8_t* z);

/* e = SM3(Z || M) with Z of the default id and the point X || Y when zFlag
 * is set, e = SM3(M) otherwise, into 32 bytes. The errors of
 * Sm2ComputeZFromXY; CL_ERR_INVALID_PARAM for null e, a null message of
 * non-zero length, or a null point with zFlag. */
ClErrorCode Sm2HashForSign(const uint8_t* xy, int zFlag, const uint8_t* msg, uint32_t length,
                           uint8_t* e);

/* Signs e (the digest as a big-endian number) with the key's private value.
 * *sigLen: in, the room of sig; out, 2 * order bytes. 1 on success, -1 on
 * any failure (room too small included; sig then unchanged). */
int Sm2SignRaw(const uint8_t* digest, uint32_t digestLen, uint8_t* sig, uint32_t* sigLen,
               const EC_KEY* key);
/* The signature generation into r and s (existing numbers): k drawn until
 * r != 0, r + k != n and s != 0. 1, or 0 when a draw or step fails. */
int Sm2SignCore(const EC_KEY* key, const BIGNUM* e, BIGNUM* r, BIGNUM* s);

/* Verifies r || s over e with the key's public point. 1 good, 0 bad, -1 for
 * a length that is zero or odd, or a key without group or point. */
int Sm2VerifyRaw(const uint8_t* digest, uint32_t digestLen, const uint8_t* sig,
                 uint32_t sigLen, const EC_KEY* key);
/* r and s in [1, n - 1], t = (r + s) mod n not 0, (x1, y1) = s*G + t*P,
 * good when (e + x1) mod n = r. 1 good, 0 bad, -1 error. */
int Sm2VerifyCore(const EC_KEY* key, const BIGNUM* e, const BIGNUM* r, const BIGNUM* s);

#endif
