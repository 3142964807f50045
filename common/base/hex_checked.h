/* Checked conversions between bytes and hex text, and hex tests (see
 * hex.h for the text rules). */
#ifndef COMMON_BASE_HEX_CHECKED_H
#define COMMON_BASE_HEX_CHECKED_H

#include <stdint.h>
#include <wchar.h>

#include "common/base/error_codes.h"

/* Hex text and terminator; needed n = 2 x length + 1 elements. Null out:
 * *outLen = n, and CL_ERR_BUFFER_TOO_SMALL when the *outLen passed in was
 * below n, else 0. Out shorter than n: *outLen = n, CL_ERR_BUFFER_TOO_SMALL.
 * Else written, *outLen = n, 0. CL_ERR_INVALID_PARAM for null data, length 0,
 * a length whose text would not fit 32 bits, or a null outLen. */
ClErrorCode StrBytesToHex(const void* data, uint32_t length, char* out, uint32_t* outLen);
ClErrorCode StrBytesToHexW(const void* data, uint32_t length, wchar_t* out, uint32_t* outLen);

/* Reads textLen characters (-1: up to the NUL) of hex into bytes.
 * *count is in/out: in, the room of out in bytes; out, the bytes written.
 * Null out: *count = textLen / 2, 0. Room below textLen / 2:
 * *count = textLen / 2, CL_ERR_BUFFER_TOO_SMALL, nothing written.
 * CL_ERR_BAD_DATA for an odd length (*count = 0, nothing written) or a
 * character that is not a hex digit (*count = bytes written so far).
 * CL_ERR_INVALID_PARAM for a null text, a length of 0 or below -1, an empty
 * NUL-terminated text, or a null count. */
ClErrorCode HexToBytes(const char* text, int32_t textLen, uint8_t* out, uint32_t* count);
ClErrorCode HexToBytesW(const wchar_t* text, int32_t textLen, uint8_t* out, uint32_t* count);

/* 1 when every one of length characters (-1: up to the NUL) is a hex digit;
 * an empty NUL-terminated text is 1. 0 for a null text or length 0. */
int StrIsHexA(const char* text, int32_t length);
int StrIsHexW(const wchar_t* text, int32_t length);

#endif
