/* Registry data written as script text: REG_DWORD numbers and REG_BINARY
 * hex text. Texts are the script's ANSI text. */
#ifndef SETUP_OSUTIL_REGISTRY_TEXT_H
#define SETUP_OSUTIL_REGISTRY_TEXT_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* TRUE (1) and the digit's value for "0"-"9", "A"-"F" and "a"-"f"; else
 * FALSE (0) with *out = 0. A null out: FALSE. */
int HexDigitValue(char c, uint8_t* out);

/* A 32-bit number: decimal (0 to 4294967295) or hex after "0x" or "0X" (at
 * most eight significant digits), with blanks allowed around it. A decimal
 * may carry a sign; a negative one (down to -2147483648) is stored as its
 * two's complement, as scripts written for a signed reading expect. Text
 * that is not wholly such a number ("", "abc", "12abc", "0x", a number out
 * of range) is CL_ERR_INVALID_PARAM with *value untouched, so a typing
 * error never writes 0. */
ClErrorCode RegDwordFromText(const char* text, uint32_t* value);

/* Hex text, two characters a byte (first character x 16 + second), into
 * out, which holds outSize bytes. An odd number of characters, a character
 * that is not a hex digit, or out shorter than length / 2 is
 * CL_ERR_INVALID_PARAM, checked before anything is written. The empty text
 * gives 0 bytes. */
ClErrorCode RegBinaryFromHex(const char* text, uint8_t* out, uint32_t outSize);

#endif
