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

/* Bytes from pairs of characters of a NUL-terminated text, a character that
 * is not a hex digit counting as 0; an odd last character is the high half
 * of a last byte. Answers the number of bytes written; 0 (nothing written)
 * for a null text or out, or when they would not fit in outSize bytes. */
uint32_t HexToBytesLenient(const char* text, uint8_t* out, uint32_t outSize);

/* 0 to 15 for a hex digit, else -1 (low byte 0xFF). */
int HexNibbleValue(int c);
/* 0 to 15 for a hex digit, else 0. */
int HexDigitLenient(int c);

/* The checked conversions and tests (a module of their own, which the
 * earlier build leaves out). */
#include "common/base/hex_checked.h"

#endif
