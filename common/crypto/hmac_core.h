/* The steps of HMAC (RFC 2104) that the newer and the earlier HMAC modules
 * share, over the digest functions of the hash.h and hash_object.h they are
 * built with: the prepared key, the pads and the two keyed digests. The
 * modules keep their own argument checks, sizes and results.
 *
 * Secrets: the prepared key, the pads and the inner digest are wiped before
 * each function returns. */
#ifndef COMMON_CRYPTO_HMAC_CORE_H
#define COMMON_CRYPTO_HMAC_CORE_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash.h"
#include "common/crypto/hash_object.h"

/* The HMAC of message under key, the id's block and digest sizes given, in
 * result (HASH_MAX_DIGEST_SIZE bytes; digest of them written on success).
 * message may be null with length 0. failCode answers a key longer than
 * the block whose digest the id does not compute; else the hash steps'
 * results. */
ClErrorCode HmacComputeCore(HashId id, const uint8_t* key, uint32_t keyLength, uint32_t block, uint32_t digest,
                            ClErrorCode failCode, const uint8_t* message, uint32_t messageLength,
                            uint8_t* result);

/* Keys two fresh contexts of id: inner fed the inner pad, outer the outer
 * pad (the block size read from inner). failCode as for HmacComputeCore. */
ClErrorCode HmacKeyContexts(HashId id, const uint8_t* key, uint32_t keyLength, ClErrorCode failCode,
                            HashContext* inner, HashContext* outer);

#endif
