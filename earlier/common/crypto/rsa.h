/* RSA raw operations of the earlier library, over the big-number layer.
 *
 * Numbers are big-endian unsigned byte strings; n, d and every output are
 * modulusBytes long, p, q, dP, dQ and qInv modulusBytes/2 long. Every result
 * is written as exactly modulusBytes bytes, right-justified. All big-number
 * work runs under the library's crypto mutex, and the numbers made for it
 * are wiped when freed.
 *
 * Common codes: CL_ERR_INVALID_PARAM for a null pointer or a length outside
 * what the function takes; CL_ERR_BAD_DATA for an input not below the
 * modulus, a zero modulus or exponent; CL_ERR_NOT_INITIALIZED when the
 * library is not started; the layer's recorded failure (CL_ERR_NO_MEMORY,
 * CL_ERR_FAILED) otherwise. Nothing is written to out unless the result
 * is 0. */
#ifndef COMMON_CRYPTO_RSA_H
#define COMMON_CRYPTO_RSA_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* Modulus lengths the key record holds. */
#define RSA_MAX_MODULUS_BYTES 256u

/* A new key with e = 65537 of exactly bits bits (a multiple of 16 from 32
 * to 2048, else CL_ERR_INVALID_PARAM), its primes drawn from the system's
 * generator. Writes n and d (bits/8 bytes), e as 00 01 00 01, and p, q, dP,
 * dQ, qInv (bits/16 bytes each), all only on success; work values are
 * wiped. (ClErrorCode)-1 when no key could be made (the generator failed,
 * memory ran out, no primes after many draws); CL_ERR_NOT_INITIALIZED when
 * the library is not started. */
#define RSA_KEYGEN_FAILED ((ClErrorCode)-1)
ClErrorCode RsaKeyGen(uint32_t bits, uint8_t* n, uint8_t* e, uint8_t* d, uint8_t* p, uint8_t* q,
                      uint8_t* dP, uint8_t* dQ, uint8_t* qInv);

/* 0 when the parts belong together: n = p.q, e.dP = 1 mod (p - 1) and
 * e.dQ = 1 mod (q - 1) with dP and dQ the reductions of d, qInv.q = 1 mod
 * p; CL_ERR_BAD_DATA when they do not (a key a system exported wrongly);
 * lengths as RsaPrivateRawCrt and RsaPublicRaw take them, else
 * CL_ERR_INVALID_PARAM. */
ClErrorCode RsaKeyConsistent(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                             uint32_t exponentLength, const uint8_t* d, const uint8_t* p, const uint8_t* q,
                             const uint8_t* dP, const uint8_t* dQ, const uint8_t* qInv);

/* out = in^e mod n. modulusBytes 1..256; e is the whole exponent of
 * exponentLength bytes (1..256), not cut to a word. */
ClErrorCode RsaPublicRaw(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                         uint32_t exponentLength, const uint8_t* in, uint8_t* out);
/* out = in^d mod n. modulusBytes 2..256 and even. */
ClErrorCode RsaPrivateRawNd(uint32_t modulusBytes, const uint8_t* n, const uint8_t* d,
                            const uint8_t* in, uint8_t* out);
/* The same from the CRT parts; the input must be below p.q. modulusBytes
 * 2..256 and even (the parts are half of it). */
ClErrorCode RsaPrivateRawCrt(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q,
                             const uint8_t* dP, const uint8_t* dQ, const uint8_t* qInv,
                             const uint8_t* in, uint8_t* out);

/* Checks a PKCS#1 v1.5 block type 1 signature: signatureLength must equal
 * modulusBytes and the signature be below n; s^e mod n must be exactly
 * 00 01, at least eight FF bytes, 00, then the expected bytes and nothing
 * else (expectedLength 1..modulusBytes-11). 0 when it is; otherwise
 * CL_ERR_VERIFY_FAILED, or CL_ERR_INVALID_PARAM for bad arguments (the
 * exponent as RsaPublicRaw takes it). */
ClErrorCode RsaVerifyTail(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                          uint32_t exponentLength, const uint8_t* expected, uint32_t expectedLength,
                          const uint8_t* signature, uint32_t signatureLength);

#endif
