/* The size-query rule's first step for a result of a known size, as both
 * builds' key operations take it (common/base/bytes.h states the rule). */
#ifndef COMMON_CRYPTO_SIZE_QUERY_H
#define COMMON_CRYPTO_SIZE_QUERY_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* 1 when the call is answered before any work, with *answer set: a null
 * out (*outLength = needed, CL_OK), or *outLength below needed
 * (*outLength = needed, CL_ERR_BUFFER_TOO_SMALL). 0 when out has room, and
 * also for a null outLength, which means the caller guarantees room. */
int SizeQueryAnswered(const uint8_t* out, uint32_t* outLength, uint32_t needed, ClErrorCode* answer);

#endif
