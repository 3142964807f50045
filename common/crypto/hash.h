/* The library's hash vocabulary: algorithm ids and their sizes, the one-shot
 * digest, the size query by id and the DER DigestInfo prefixes of PKCS#1
 * v1.5 signatures. The hash objects are in hash_object.h, HMAC in hmac.h.
 *
 * Sizes (bytes): block (the HMAC block; for SHA-3 and Keccak the sponge
 * rate), state (what HashExportState writes) and digest.
 *
 *   id                   block state digest
 *   HASH_ALG_MD5            64    16     16
 *   HASH_ALG_SHA1           64    20     20
 *   HASH_ALG_SHA256         64    32     32
 *   HASH_ALG_SHA384        128    64     48   (state: all eight words)
 *   HASH_ALG_SHA512        128    64     64
 *   HASH_ALG_SM3            64    32     32
 *   HASH_ALG_MD5_SHA1       64    36     36   (sizes only: nothing computes it)
 *   HASH_ALG_RIPEMD160      64    20     20
 *   HASH_ALG_SHA3_224/KECCAK_224   144 200 28
 *   HASH_ALG_SHA3_256/KECCAK_256   136 200 32
 *   HASH_ALG_SHA3_384/KECCAK_384   104 200 48
 *   HASH_ALG_SHA3_512/KECCAK_512    72 200 64
 *   HASH_ALG_RAW            64     n      n   (a caller's digest of n <= 508 bytes)
 *
 * "Digest ids" below are MD5 to SM3, RIPEMD-160 and the SHA-3 and Keccak
 * ids: those that compute. */
#ifndef COMMON_CRYPTO_HASH_H
#define COMMON_CRYPTO_HASH_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash_ids.h"

#define HASH_ALG_RIPEMD160  0x80000008u
#define HASH_ALG_SHA3_224   0x80000009u
#define HASH_ALG_SHA3_256   0x8000000Au
#define HASH_ALG_SHA3_384   0x8000000Bu
#define HASH_ALG_SHA3_512   0x8000000Cu
#define HASH_ALG_KECCAK_224 0x8000000Du
#define HASH_ALG_KECCAK_256 0x8000000Eu
#define HASH_ALG_KECCAK_384 0x8000000Fu
#define HASH_ALG_KECCAK_512 0x80000010u

#define HASH_MAX_BLOCK_SIZE  144
#define HASH_MAX_STATE_SIZE  200
#define HASH_RAW_MAX_SIZE    508

/* The digest of length bytes at data, written to digest (which holds the
 * digest size; it may be data itself: it is written after all input is
 * read). Answers the digest length, or 0 (nothing written) when data or
 * digest is null, length is 0 or id is not a digest id. Nothing is
 * allocated; the context on the stack is wiped. */
uint8_t HashData(HashId id, const uint8_t* data, uint32_t length, uint8_t* digest);

/* The three sizes of the table for any id but HASH_ALG_NONE (HASH_ALG_RAW:
 * 64, 0, 0); each output may be null. CL_ERR_INVALID_PARAM for an unknown
 * id, CL_ERR_NO_MEMORY. */
ClErrorCode HashGetSizesById(HashId id, uint32_t* block, uint32_t* state, uint32_t* digest);

/* The DER DigestInfo up to and including its OCTET STRING header, so that
 * prefix + digest is the whole DigestInfo: 18 bytes for MD5 and SM3
 * (1.2.156.10197.1.401), 15 for SHA-1, 19 for SHA-256/384/512 and
 * SHA3-224/256/384/512. Copied to out when out is not null (it holds that
 * many bytes). 0 for every other id (RIPEMD-160, Keccak, raw, ...). */
uint8_t DigestInfoPrefix(HashId id, uint8_t* out);

#endif
