/* RSA: key generation into the RSA view of a KeyBlob (key_blob.h), keys
 * from two primes, and the raw operations without padding, with keys given
 * as separate byte strings, as CRT parts or as the RSA view. The modular
 * arithmetic, prime tests and key generation are OpenSSL's; padding and the
 * signature encodings are in rsa_padding.h.
 *
 * Every raw operation takes exactly one block of the modulus length and
 * writes exactly one: big-endian numbers of modulusBytes bytes, the input a
 * number below n. On failure the output is left as it was.
 *
 * Lengths: the interface entry points (RsaKeyGen, RsaKeyBlobFromPrimes,
 * RsaPublicRaw, RsaPrivateRawNd, RsaPrivateRawCrt, RsaVerifyTail) take
 * modulus lengths of 128, 256 and 512 bytes only (CL_ERR_INVALID_PARAM
 * otherwise); the other functions take any length from 1 to 512 bytes.
 *
 * OpenSSL's RSA blinds private operations with the public exponent, so every
 * private key built here carries e. Every private result is checked before
 * it is handed out: raised to e modulo n it must give the input back, else
 * CL_ERR_BAD_DATA (a wrong e, a corrupt key). Where a form carries no e
 * (n and d; CRT parts) e is taken as 65537, and a key with another
 * exponent is refused with CL_ERR_BAD_DATA instead of giving wrong bytes
 * (CRT parts are checked against it: e dP = 1 mod (p - 1), e dQ = 1 mod
 * (q - 1)): use the RSA view, which carries e.
 *
 * Secrets: every number and buffer that held d, p, q, the CRT values or a
 * private result is wiped before it is freed (OpenSSL's RSA_free clears its
 * own numbers). */
#ifndef COMMON_CRYPTO_RSA_H
#define COMMON_CRYPTO_RSA_H

#include <stdint.h>

#include <openssl/bn.h>
#include <openssl/rsa.h>

#include "common/base/error_codes.h"
#include "common/crypto/key_blob.h"

#define RSA_EXPONENT_F4        65537u
#define RSA_MAX_MODULUS_BYTES  512u
/* RsaToRecord's request for an exponent length of exactly e's byte length. */
#define RSA_EXPONENT_LENGTH_EXACT 255u

/* ---- Key generation and construction ---- */

/* A new key of 1024, 2048 or 4096 bits with e = 65537: n and d (bits/8
 * bytes), e (4 bytes: 00 01 00 01), p, q, dP, dQ and qInv (bits/16 bytes
 * each, left-padded). CL_ERR_INVALID_PARAM for other sizes or any null
 * output; otherwise RsaGenerateRaw's codes (nothing written on failure). */
ClErrorCode RsaKeyGen(uint32_t bits, uint8_t* n, uint8_t* e, uint8_t* d, uint8_t* p, uint8_t* q,
                      uint8_t* dP, uint8_t* dQ, uint8_t* qInv);

/* A new key of modulusBytes * 8 bits and the given public exponent,
 * written into the RSA view with an exponent length of 4.
 * CL_ERR_INVALID_PARAM: null out, modulusBytes 0 or over 512;
 * CL_ERR_NO_MEMORY: the exponent could not be made; CL_ERR_FAILED:
 * generation failed (an even exponent, 1, a size OpenSSL refuses);
 * CL_ERR_BAD_DATA: the key could not be written. */
ClErrorCode RsaGenerateRaw(uint32_t modulusBytes, uint32_t exponent, KeyBlobRsa* out);

/* A new OpenSSL key from OpenSSL's generator, or null. Free with RSA_free. */
RSA* RsaGenerateOpenssl(uint32_t bits, const BIGNUM* e);

/* Writes a complete key into the RSA view: 1, or 0 (the view then cleared)
 * when a component is missing, n is over 512 bytes or a value does not fit
 * its field. The exponent length is the request, raised to e's byte length
 * when smaller (RSA_EXPONENT_LENGTH_EXACT: e's byte length); e is written
 * left-padded to it, n and d to n's byte length, p, q, dP, dQ and qInv to
 * (bits(n) + 7) / 16 bytes. Fields past those lengths are zero. */
int RsaToRecord(const RSA* rsa, uint32_t exponentLength, KeyBlobRsa* out);

/* A KeyBlob of the key of primes p and q (modulusBytes / 2 bytes each) and
 * the public exponent: the record is cleared, its RSA view filled, keyType
 * set to KEY_TYPE_RSA and keyLength to modulusBytes. CL_ERR_INVALID_PARAM
 * for a modulus length other than 128, 256, 512 or a null pointer;
 * otherwise RsaFromPrimesRaw's codes (the record stays cleared). */
ClErrorCode RsaKeyBlobFromPrimes(uint32_t exponent, const uint8_t* p, const uint8_t* q,
                                 uint32_t modulusBytes, KeyBlob* out);

/* The RSA view of the key of p and q (modulusBytes / 2 bytes each) with an
 * exponent length of 4. CL_ERR_INVALID_PARAM: null pointer, modulusBytes
 * below 2, odd or over 512; CL_ERR_NO_MEMORY: the numbers could not be
 * made; CL_ERR_BAD_DATA: RsaFromPrimes refused, or the view could not be
 * written (it is then cleared). */
ClErrorCode RsaFromPrimesRaw(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q,
                             uint32_t exponent, KeyBlobRsa* out);

/* The key of p and q: null unless p and q are prime (OpenSSL's default
 * number of rounds), both of exactly modulusBits / 2 bits, and e odd and
 * above 1. n = p q, d = e^-1 mod (p - 1)(q - 1), dP = d mod (p - 1),
 * dQ = d mod (q - 1), qInv = q^-1 mod p, the secret values computed on
 * constant-time paths. Null when a step fails (e.g. e not prime to the
 * totient, p = q). Free with RSA_free. */
RSA* RsaFromPrimes(const BIGNUM* p, const BIGNUM* q, const BIGNUM* e, uint32_t modulusBits);

/* ---- Key builders (free with RSA_free; null on failure) ---- */

/* n (modulusBytes bytes) and e. */
RSA* RsaNewPublic(uint32_t modulusBytes, const uint8_t* n, uint32_t exponent);
/* n and d (modulusBytes bytes each) and e. */
RSA* RsaNewPrivate(uint32_t modulusBytes, const uint8_t* n, uint32_t exponent, const uint8_t* d);
/* p, q, dP, dQ, qInv (modulusBytes / 2 bytes each); n = p q, e = 65537 and
 * d = e^-1 mod (p - 1)(q - 1). Null also when 65537 has no inverse. */
RSA* RsaNewFromCrt(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q, const uint8_t* dP,
                   const uint8_t* dQ, const uint8_t* qInv);
/* The RSA view: n and d (modulusBytes bytes), e (exponentLength bytes, 1 to
 * 4, not 0), and the CRT values (modulusBytes / 2 bytes each) when p and q
 * are not zero; a view without them is used through n and d alone. */
RSA* RsaNewFromRecord(uint32_t modulusBytes, const KeyBlobRsa* rec);

/* ---- Raw operations (no padding) ----
 * 0 when exactly modulusBytes bytes were written; CL_ERR_BAD_DATA for an
 * input not below n, a failed operation or a failed check of a private
 * result; CL_ERR_INVALID_PARAM for null pointers, a length outside 1..512
 * or a key that cannot be built. Public operations compute in^e mod n and
 * private ones in^d mod n; the encrypt and decrypt names choose OpenSSL's
 * entry point, which gives the same value without padding. */
ClErrorCode RsaPublicEncryptNe(uint32_t modulusBytes, const uint8_t* n, uint32_t exponent,
                               const uint8_t* in, uint8_t* out);
ClErrorCode RsaPublicDecryptNe(uint32_t modulusBytes, const uint8_t* n, uint32_t exponent,
                               const uint8_t* in, uint8_t* out);
ClErrorCode RsaPrivateEncryptNed(uint32_t modulusBytes, const uint8_t* d, const uint8_t* n,
                                 uint32_t exponent, const uint8_t* in, uint8_t* out);
ClErrorCode RsaPrivateDecryptNed(uint32_t modulusBytes, const uint8_t* d, const uint8_t* n,
                                 uint32_t exponent, const uint8_t* in, uint8_t* out);
/* e is taken as 65537 (see above). */
ClErrorCode RsaPrivateEncryptCrt(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q,
                                 const uint8_t* dP, const uint8_t* dQ, const uint8_t* qInv,
                                 const uint8_t* in, uint8_t* out);
ClErrorCode RsaPrivateDecryptCrt(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q,
                                 const uint8_t* dP, const uint8_t* dQ, const uint8_t* qInv,
                                 const uint8_t* in, uint8_t* out);
ClErrorCode RsaPrivateEncryptRecord(uint32_t modulusBytes, const KeyBlobRsa* rec,
                                    const uint8_t* in, uint8_t* out);
ClErrorCode RsaPrivateDecryptRecord(uint32_t modulusBytes, const KeyBlobRsa* rec,
                                    const uint8_t* in, uint8_t* out);

/* ---- Interface entry points (modulus lengths 128, 256, 512) ---- */

/* in^e mod n with e given as exponentLength big-endian bytes (0 for an
 * empty exponent or one over 32 bits: CL_ERR_INVALID_PARAM). Otherwise
 * RsaPublicEncryptNe's codes. RsaPublicRawCall is the same function. */
ClErrorCode RsaPublicRaw(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                         uint32_t exponentLength, const uint8_t* in, uint8_t* out);
ClErrorCode RsaPublicRawCall(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                             uint32_t exponentLength, const uint8_t* in, uint8_t* out);
/* in^d mod n for a key with e = 65537 (CL_ERR_BAD_DATA for another e). */
ClErrorCode RsaPrivateRawNd(uint32_t modulusBytes, const uint8_t* n, const uint8_t* d,
                            const uint8_t* in, uint8_t* out);
/* The same from the CRT parts (half the modulus length each). */
ClErrorCode RsaPrivateRawCrt(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q,
                             const uint8_t* dP, const uint8_t* dQ, const uint8_t* qInv,
                             const uint8_t* in, uint8_t* out);

/* Checks a PKCS#1 v1.5 signature against the bytes the signer put in: the
 * public operation (e as exponentLength bytes, as RsaPublicRaw), then block
 * type 1 padding removed (PadRemove's codes returned). Good (0) only when
 * what remains equals the expected bytes, or equals a DigestInfo prefix of
 * the hash interface that announces expectedLength bytes followed by them,
 * so that a caller may pass the whole DigestInfo or the bare digest.
 * Anything else, such as bytes before the DigestInfo or after the digest,
 * gives CL_ERR_VERIFY_FAILED. CL_ERR_INVALID_PARAM: a modulus length not
 * served, null pointers, expectedLength 0 or above the modulus length, a
 * signature length other than the modulus length, an unusable exponent. */
ClErrorCode RsaVerifyTail(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                          uint32_t exponentLength, const uint8_t* expected, uint32_t expectedLength,
                          const uint8_t* signature, uint32_t signatureLength);

#endif
