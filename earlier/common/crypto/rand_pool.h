/* The earlier library's random bytes: it has no entropy pool, every draw
 * comes straight from the system's generator (RtlGenRandom), and the
 * big-number layer's draws for keys and nonces come from here too. */
#ifndef COMMON_CRYPTO_RAND_POOL_H
#define COMMON_CRYPTO_RAND_POOL_H

#include <stdint.h>
#include "common/base/error_codes.h"

/* Accepts caller bytes (there is no pool to add them to).
 * CL_ERR_INVALID_PARAM for null or length 0. */
ClErrorCode RandSeed(const void* bytes, uint32_t length);
/* The same, for bytes that earn no entropy credit in the newer pool (the
 * shared byte helpers stir pool output back in through it). */
ClErrorCode RandMix(const void* bytes, uint32_t length);
/* Clears the buffer, then fills it. CL_ERR_INVALID_PARAM for null or
 * length 0; CL_ERR_RANDOM_FAILED (buffer cleared) when no random bytes can
 * be had. */
ClErrorCode RandBytes(void* buf, uint32_t length);
/* The same as RandBytes. */
ClErrorCode RandBytesSeeded(void* buf, uint32_t length);

/* Test seam: take the bytes from this function instead (for known-answer
 * tests that fix a key or a nonce); null restores the system's generator. */
typedef ClErrorCode (*RandSourceFn)(void* buf, uint32_t length);
void RandSetSource(RandSourceFn source);

#endif
