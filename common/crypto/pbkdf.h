/* Password-based key derivations: PBKDF2 (RFC 8018 5.2) with HMAC over a
 * digest id, PBKDF1 (RFC 8018 5.1) for the PKCS#5 v1.5 schemes, and the
 * PKCS#12 derivation (RFC 7292 Appendix B.2) with its BMPString password.
 *
 * Iteration counts above PBE_MAX_ITERATIONS are refused with
 * CL_ERR_NOT_SUPPORTED before any work: they come from files, and a
 * hostile count would otherwise hold the caller for hours.
 *
 * Secrets: password copies, HMAC states, the KDF's I buffer and every
 * intermediate block are wiped on every path. On failure the output is
 * wiped (nothing half-derived is left). */
#ifndef COMMON_CRYPTO_PBKDF_H
#define COMMON_CRYPTO_PBKDF_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash.h"

#define PBE_MAX_ITERATIONS 10000000u

/* PKCS#12 diversifiers. */
#define PKCS12_KDF_KEY 1u
#define PKCS12_KDF_IV  2u
#define PKCS12_KDF_MAC 3u

/* PBKDF2 keyed with password's bytes up to its NUL (null: the empty key).
 * Iterations 0 and 1 both give U1 alone. keySize 0 writes nothing and
 * succeeds. CL_ERR_INVALID_PARAM for a null out with keySize, a null salt
 * with saltSize, or hashId not a digest id; CL_ERR_NOT_SUPPORTED above
 * PBE_MAX_ITERATIONS; CL_ERR_NO_MEMORY. */
ClErrorCode Pbkdf2(const char* password, const uint8_t* salt, uint32_t saltSize, uint32_t iterations,
                   HashId hashId, uint32_t keySize, uint8_t* out);

/* Pbkdf2 with a key of keyLength bytes (which may hold NULs). */
ClErrorCode Pbkdf2Key(const uint8_t* key, uint32_t keyLength, const uint8_t* salt, uint32_t saltSize,
                      uint32_t iterations, HashId hashId, uint32_t keySize, uint8_t* out);

/* PBKDF1: T1 = H(P || S), Ti = H(Ti-1), the first keySize bytes of Tc.
 * P is password's bytes up to its NUL (null: empty). keySize 1 up to the
 * digest size; else CL_ERR_INVALID_PARAM, as for a null out or salt, or a
 * hash that does not compute; CL_ERR_NOT_SUPPORTED above
 * PBE_MAX_ITERATIONS. */
ClErrorCode Pbkdf1(const char* password, const uint8_t* salt, uint32_t saltSize, uint32_t iterations,
                   HashId hashId, uint32_t keySize, uint8_t* out);

/* The BMPString form of an ANSI password: the text converted to UTF-16 in
 * the ANSI code page (as the system's own PFX functions take it), each unit
 * big-endian, then 00 00. passwordSize is a byte count, 0xFFFFFFFF for the
 * text's length; the empty text gives 00 00 alone. *out is a MemAlloc
 * buffer (wipe and free it), *outSize its length. CL_ERR_INVALID_PARAM for
 * null arguments; CL_ERR_BAD_DATA for bytes the code page does not map;
 * CL_ERR_NO_MEMORY. */
ClErrorCode Pkcs12PasswordToBmp(const char* password, uint32_t passwordSize, uint8_t** out,
                                uint32_t* outSize);

/* The PKCS#12 derivation over hashId (block v, digest u: v at most 128, u
 * at most 64, else CL_ERR_NOT_SUPPORTED) into outSize bytes of out.
 * A null password is the empty P; any other password (passwordSize bytes,
 * 0xFFFFFFFF for its length) is P = Pkcs12PasswordToBmp of it, so the
 * empty text gives P = 00 00 as OpenSSL's tools write. iterations 0 counts
 * as 1. CL_ERR_INVALID_PARAM for a null or empty out, a null salt with
 * saltSize, id outside 1..3; CL_ERR_NOT_SUPPORTED above
 * PBE_MAX_ITERATIONS; the conversion's errors. */
ClErrorCode Pkcs12Kdf(const char* password, uint32_t passwordSize, const uint8_t* salt, uint32_t saltSize,
                      uint32_t id, uint32_t iterations, HashId hashId, uint8_t* out, uint32_t outSize);

/* Pkcs12Kdf with P given as bytes (bmpSize 0: the empty P). */
ClErrorCode Pkcs12KdfBmp(const uint8_t* bmp, uint32_t bmpSize, const uint8_t* salt, uint32_t saltSize,
                         uint32_t id, uint32_t iterations, HashId hashId, uint8_t* out, uint32_t outSize);

#endif
