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

/* Test hook for robustness runs. From the call on, every block MemAlloc
 * hands out is framed by guard bytes that MemFree checks, and live blocks
 * are counted. Call it before anything is allocated through MemAlloc (a
 * block from before would be taken for a framed one); it cannot be undone. */
void MemDebugEnable(void);

typedef struct MemDebugState {
    uint32_t liveBlocks; /* framed blocks allocated and not yet freed */
    uint32_t damaged;    /* frees that found a guard byte changed */
} MemDebugState;

/* The counters; both 0 while the hook is off. */
void MemDebugGetState(MemDebugState* state);

#endif
