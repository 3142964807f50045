/* The library's random bytes. (Until the entropy pool is written these draw
 * straight from the system's generator.) */
#ifndef COMMON_CRYPTO_RAND_POOL_H
#define COMMON_CRYPTO_RAND_POOL_H

#include <stdint.h>
#include "common/base/error_codes.h"

/* Adds caller bytes to the pool. CL_ERR_INVALID_PARAM for null or length 0. */
ClErrorCode RandSeed(const void* bytes, uint32_t length);
/* Clears the buffer, then fills it. CL_ERR_INVALID_PARAM for null or length 0;
 * CL_ERR_RANDOM_FAILED when no random bytes can be had. */
ClErrorCode RandBytes(void* buf, uint32_t length);
/* As RandBytes, after mixing in a fresh seed of system values. */
ClErrorCode RandBytesSeeded(void* buf, uint32_t length);

#endif
