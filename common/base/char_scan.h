/* Small character scans over NUL-terminated text. They return pointers into
 * the caller's text (null for a null text) or a length, and never fail. */
#ifndef COMMON_BASE_CHAR_SCAN_H
#define COMMON_BASE_CHAR_SCAN_H

#include <stdint.h>
#include <wchar.h>

/* The first character that is not a control or space character (1 to 32),
 * or the terminator. Bytes from 0x80 up are text, not space. */
const char* StrSkipSpaceA(const char* text);
const wchar_t* StrSkipSpaceW(const wchar_t* text);

/* The first character of text that occurs in set; null when there is none,
 * the text is empty or either is null. */
const char* StrFindAnyA(const char* text, const char* set);
const wchar_t* StrFindAnyW(const wchar_t* text, const wchar_t* set);

/* Characters before the first CR, LF or terminator (0 for null). */
uint32_t StrLineLengthA(const char* text);
uint32_t StrLineLengthW(const wchar_t* text);

#endif
