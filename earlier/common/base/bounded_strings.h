/* Bounded string helpers of the earlier library for char (ANSI or UTF-8)
 * and wide (UTF-16) text in fixed-size buffers: copy, append and format
 * that never write past the buffer and always terminate it, case-blind
 * compares, lower-casing, lengths and the C run time's tokenizer.
 *
 * Sizes count elements: bytes for char strings, 16-bit units for wide ones,
 * at most 0x7FFFFFFF. The BOOL-style functions answer 1 (TRUE) only when
 * everything fit; 0 otherwise, and then the output, if written at all, is
 * terminated. */
#ifndef COMMON_BASE_BOUNDED_STRINGS_H
#define COMMON_BASE_BOUNDED_STRINGS_H

#include <stdarg.h>
#include <stdint.h>
#include <wchar.h>

#include "common/base/error_codes.h"

#define STR_MAX_COUNT 0x7FFFFFFFu   /* largest size the helpers take */

/* Copies at most size - 1 elements and a terminator. 0 with nothing written
 * for a null destination, size 0 or above STR_MAX_COUNT, or a null source;
 * 0 (terminated, cut) when the source did not fit. */
int StrCopyA(char* dst, uint32_t size, const char* src);
int StrCopyW(wchar_t* dst, uint32_t size, const wchar_t* src);

/* Appends what fits behind the current text and terminates. An empty text
 * answers 1 and changes nothing. 0 with nothing written for a null
 * destination, size 0 or above STR_MAX_COUNT, a null text, or a destination
 * with no terminator within its size; 0 (terminated, cut) when the text did
 * not fit. */
int StrAppendA(char* dst, uint32_t size, const char* text);
int StrAppendW(wchar_t* dst, uint32_t size, const wchar_t* text);

/* StrPrintfA/W, StrVPrintfA/W: formatting with the Microsoft run time's
 * rules. */
#include "common/base/string_format.h"

/* _stricmp / _wcsicmp: <0, 0, >0; a null string reads as "". */
int StrCompareNoCaseA(const char* a, const char* b);
int StrCompareNoCaseW(const wchar_t* a, const wchar_t* b);

/* Lower-case the first count elements, stopping at the terminator; return
 * the string (null for null). Only A..Z change (the char form byte by byte
 * through the run time's tolower in its default locale). */
char* StrToLowerA(char* s, uint32_t count);
wchar_t* StrToLowerW(wchar_t* s, uint32_t count);

/* Lengths in elements; 0 for null. The bounded forms look at no more than
 * count elements. (Kept for the engine and the shared modules.) */
uint32_t StrLengthW(const wchar_t* s);
uint32_t StrLengthBoundedA(const char* s, uint32_t count);
uint32_t StrLengthBoundedW(const wchar_t* s, uint32_t count);

/* The C run time's strtok: the next token of text split at any byte of
 * delimiters, the delimiter after it overwritten with NUL; a null text goes
 * on with the string of the previous call. The position is the run time's,
 * one per thread. Null when no token is left. */
char* StrTokenize(char* text, const char* delimiters);

/* The NUL-terminated text and its NUL under the size-query rule (see
 * common/base/bytes.h); CL_ERR_INVALID_PARAM for a null text or outLen. */
ClErrorCode StrCopyTextOut(const char* text, char* out, uint32_t* outLen);

/* Copies the text into dst (size bytes), every '\' and '/' replaced by 'A',
 * so a path can serve as part of a kernel object name. Same results as
 * StrCopyA. */
int StrMaskSlashesA(const char* src, char* dst, uint32_t size);

#endif
