/* The earlier library's hash vocabulary: its algorithm ids and sizes, the
 * one-shot digest, the size query by id and the DigestInfo prefixes. The
 * hash objects are in hash_object.h, HMAC in hmac.h.
 *
 *   id                   block state digest  computed by
 *   HASH_ALG_MD5            64    16     16   md5.h
 *   HASH_ALG_SHA1           64    20     20   compat/miracl
 *   HASH_ALG_SHA256         64    32     32   compat/miracl
 *   HASH_ALG_SHA384        128    64     48   compat/miracl (state: all eight words)
 *   HASH_ALG_SHA512        128    64     64   compat/miracl
 *   HASH_ALG_SM3            64    32     32   sm3.h
 *   HASH_ALG_MD5_SHA1       64    36     36   sizes only
 *   HASH_ALG_RAW            64     n      n   a caller's digest, n <= 716
 * There is no RIPEMD-160, SHA-3 or Keccak: their ids (0x80000008 to
 * 0x80000010) are unsupported everywhere. "Digest ids" below are MD5 to SM3. */
#ifndef EARLIER_COMMON_CRYPTO_HASH_H
#define EARLIER_COMMON_CRYPTO_HASH_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash_ids.h"

#define HASH_MAX_BLOCK_SIZE  128
#define HASH_MAX_STATE_SIZE  64
#define HASH_RAW_MAX_SIZE    716

/* The results of the hash objects besides 0 (no ClErrorCode). */
#define HASH_ERR_ARGUMENT    0xFFFFFFFFu /* null object or buffer, no memory */
#define HASH_ERR_UNSUPPORTED 0xFFFFFFFEu /* an id the operation does not serve, a raw digest over 716 bytes,
                                            an export off a block boundary */

/* The digest of length bytes at data (data may be null when length is 0:
 * the empty message), written to digest (the digest size; it may be data
 * itself). Answers the digest length, or 0 (nothing written) for a null
 * digest, null data with a length, or an id that is not a digest id. */
uint8_t HashData(HashId id, const uint8_t* data, uint32_t length, uint8_t* digest);

/* The three sizes of the table (HASH_ALG_RAW: 64, 0, 0); each output may be
 * null. HASH_ERR_UNSUPPORTED for any other id. */
ClErrorCode HashGetSizesById(HashId id, uint32_t* block, uint32_t* state, uint32_t* digest);

/* The DER DigestInfo up to and including its OCTET STRING header: 18 bytes
 * for MD5, 15 for SHA-1, 19 for SHA-256, SHA-384, SHA-512, copied to out
 * (which must not be null: there is no length query). 0, nothing written,
 * for a null out and every other id, SM3 included. */
uint8_t DigestInfoPrefix(HashId id, uint8_t* out);

#endif
