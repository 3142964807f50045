/* The steps of HMAC (RFC 2104) that the newer and the earlier HMAC modules
 * share, over the digest functions of the hash.h and hash_object.h they are
 * built with: the prepared key, the pads, the two keyed digests and the
 * keyed object, its final steps and HmacFree (hmac.h), which is defined
 * here for both. The modules keep their own argument checks, sizes and
 * results.
 *
 * Secrets: the prepared key, the pads and the inner digest are wiped before
 * each function returns. */
#ifndef COMMON_CRYPTO_HMAC_CORE_H
#define COMMON_CRYPTO_HMAC_CORE_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash.h"
#include "common/crypto/hash_object.h"
#include "common/crypto/hmac.h"

/* The HMAC of message under key, the id's block and digest sizes given, in
 * result (HASH_MAX_DIGEST_SIZE bytes; digest of them written on success).
 * message may be null with length 0. failCode answers a key longer than
 * the block whose digest the id does not compute; else the hash steps'
 * results. */
ClErrorCode HmacComputeCore(HashId id, const uint8_t* key, uint32_t keyLength, uint32_t block, uint32_t digest,
                            ClErrorCode failCode, const uint8_t* message, uint32_t messageLength,
                            uint8_t* result);

/* A new keyed object in *out (set on success only; see HmacCreate of
 * hmac.h): both hash contexts started from initialState, fed the inner and
 * the outer pad. failCode as for HmacComputeCore; else CL_ERR_NO_MEMORY and
 * the hash steps' results. The caller has checked its arguments. */
ClErrorCode HmacCreateKeyed(HashId id, const uint8_t* initialState, const uint8_t* key, uint32_t keyLength,
                            ClErrorCode failCode, HmacContext** out);

/* The object's final steps: the inner digest, fed to the outer context,
 * whose digest (digest bytes) goes to result. The inner digest is wiped;
 * the hash steps' results. */
ClErrorCode HmacFinishCore(HmacContext* hmac, uint32_t digest, uint8_t* result);

#endif
