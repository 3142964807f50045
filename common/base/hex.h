/* Bytes as upper-case hex text and back, and hex digit tests.
 *
 * Hex text is written in upper case and read in either case. Text lengths of
 * -1 mean the text is NUL-terminated. */
#ifndef COMMON_BASE_HEX_H
#define COMMON_BASE_HEX_H

#include <stdint.h>
#include <wchar.h>

#include "common/base/error_codes.h"

/* Writes 2 x length hex characters and a NUL; the caller sizes out. Nothing
 * for a null data or out. */
void StrBytesToHexUnchecked(const void* data, uint32_t length, char* out);
/* The same after skipping leading zero bytes (all zeros: empty text). */
void StrBytesToHexTrimmed(const void* data, uint32_t length, char* out);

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

/* Bytes from pairs of characters of a NUL-terminated text, a character that
 * is not a hex digit counting as 0; an odd last character is the high half
 * of a last byte. Answers the number of bytes written; 0 (nothing written)
 * for a null text or out, or when they would not fit in outSize bytes. */
uint32_t HexToBytesLenient(const char* text, uint8_t* out, uint32_t outSize);

/* 0 to 15 for a hex digit, else -1 (low byte 0xFF). */
int HexNibbleValue(int c);
/* 0 to 15 for a hex digit, else 0. */
int HexDigitLenient(int c);

/* 1 when every one of length characters (-1: up to the NUL) is a hex digit;
 * an empty NUL-terminated text is 1. 0 for a null text or length 0. */
int StrIsHexA(const char* text, int32_t length);
int StrIsHexW(const wchar_t* text, int32_t length);

#endif
