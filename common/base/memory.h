/* The allocator pair through which the library hands memory to callers.
 * Memory that a library function allocates for its caller is released with
 * MemFree unless that function's header names a release function of its own. */
#ifndef COMMON_BASE_MEMORY_H
#define COMMON_BASE_MEMORY_H

#include <stdint.h>
#include "common/base/error_codes.h"

/* Allocates size bytes and stores the pointer in *out (out is the address of
 * a pointer variable). The block is a copy of source when source is given,
 * else zero-filled. Size 0 gives a valid empty block.
 * CL_ERR_INVALID_PARAM for a null out; CL_ERR_NO_MEMORY (and *out null) when
 * the allocation fails. */
ClErrorCode MemAlloc(void* out, const void* source, uint32_t size);

/* Frees *pp when pp and *pp are set and clears *pp (pp is the address of a
 * pointer variable). Null-safe. */
void MemFree(void* pp);

#endif
