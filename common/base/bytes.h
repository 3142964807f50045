/* Byte helpers: checked copies into caller buffers, fills that are not
 * optimised away, reversal, XOR/NOT and random fills.
 *
 * Size-query rule (functions with a length in and out): a null output makes
 * the function store the needed size and answer 0; a short output makes it
 * store the needed size and answer CL_ERR_BUFFER_TOO_SMALL without writing;
 * otherwise the data is written and the length set to what was written. */
#ifndef COMMON_BASE_BYTES_H
#define COMMON_BASE_BYTES_H

#include <stdint.h>
#include "common/base/error_codes.h"

/* Source length 0: 0, nothing done. Null destination: CL_ERR_INVALID_PARAM.
 * Null source: destination cleared, CL_ERR_BAD_DATA. Destination shorter than
 * the source: destination cleared, CL_ERR_BAD_LENGTH. Else the bytes are moved
 * (overlap allowed) and the answer is 0. */
ClErrorCode MemCopyChecked(void* dst, uint32_t dstLen, const void* src, uint32_t srcLen);
/* TRUE (1) when MemCopyChecked answers 0. */
int MemCopy(void* dst, uint32_t dstLen, const void* src, uint32_t srcLen);
/* As MemCopy with lengths in 16-bit characters. */
int MemCopyW(wchar_t* dst, uint32_t dstLen, const wchar_t* src, uint32_t srcLen);
/* Source length 0: TRUE. Both pointers set and room enough: moved, TRUE.
 * Else FALSE with the destination untouched. */
int MemCopyIfFits(void* dst, uint32_t dstLen, const void* src, uint32_t srcLen);
int MemCopyIfFitsW(wchar_t* dst, uint32_t dstLen, const wchar_t* src, uint32_t srcLen);

/* Text of length chars plus a NUL, under the size-query rule (needed =
 * length + 1). A null outLen is CL_ERR_INVALID_PARAM. */
ClErrorCode StrCopyOut(const char* text, uint32_t length, char* out, uint32_t* outLen);
/* length bytes under the size-query rule. */
ClErrorCode MemCopyOut(const void* data, uint32_t length, void* out, uint32_t* outLen);
/* count elements under the size-query rule counted in elements. */
ClErrorCode MemCopyOutElements(const void* data, uint32_t count, void* out,
                               uint32_t* outCount, uint32_t elementSize);

/* Sets every byte behind a compiler barrier (the bytes count as read
 * afterwards), so the fill cannot be optimised away. Returns 0. */
int MemFill(void* buf, uint8_t value, uint32_t length);
/* Zeroes the buffer the same way (for secrets). */
void MemWipe(void* buf, uint32_t length);

void MemReverse(void* buf, uint32_t length);
/* Writes src reversed into dst; returns length. */
uint32_t MemReverseCopy(const void* src, void* dst, uint32_t length);
/* Reverses the bytes inside each unit (unit = low 16 bits of unitSize);
 * nothing for a null buffer, unit 0, length 0 or a length that is not a
 * multiple of the unit. */
void MemReverseUnits(void* buf, uint32_t unitSize, uint32_t length);
/* dst[i] ^= src[i]. */
void MemXor(const void* src, void* dst, uint32_t length);
void MemNot(void* buf, uint32_t length);
/* 0 when every byte equals value, else -1. */
int MemIsFilled(const void* buf, uint8_t value, uint32_t length);

/* Random bytes from the library's pool (RandBytesSeeded).
 * CL_ERR_INVALID_PARAM (nothing done) for null or length 0;
 * CL_ERR_RANDOM_FAILED when the pool is not ready: the bytes are then not
 * random and must not be used. */
ClErrorCode RandFill(void* buf, uint32_t length);
/* Random bytes none of which is zero; results as RandFill (on failure the
 * buffer may hold zeros). */
ClErrorCode RandFillNonZero(void* buf, uint32_t length);
/* With n = low byte of length (1 to 255): 1..n in a random order.
 * CL_ERR_INVALID_PARAM (nothing written) for null or n = 0;
 * CL_ERR_RANDOM_FAILED when the pool is not ready: the buffer then holds
 * 1..n in an order that is not random. */
ClErrorCode RandPermutation(uint8_t* buf, uint32_t length);

#endif
