/* Bounded string helpers for char (ANSI or UTF-8) and wide (UTF-16) text in
 * fixed-size buffers: copy, append and format that never write past the
 * buffer and always terminate it, null-safe compares, ASCII case changes,
 * lengths and a re-entrant tokenizer.
 *
 * Sizes count elements: bytes for char strings, 16-bit units for wide ones.
 * The BOOL-style functions answer 1 (TRUE) only when everything fit; 0
 * otherwise, and then the output, if written at all, is terminated. */
#ifndef COMMON_BASE_BOUNDED_STRINGS_H
#define COMMON_BASE_BOUNDED_STRINGS_H

#include <stdarg.h>
#include <stdint.h>
#include <wchar.h>

#include "common/base/error_codes.h"

/* Copies at most size - 1 elements and a terminator. 0 with nothing written
 * for a null destination, size 0 or a null source; 0 (terminated, cut) when
 * the source did not fit. */
int StrCopyA(char* dst, uint32_t size, const char* src);
int StrCopyW(wchar_t* dst, uint32_t size, const wchar_t* src);

/* Appends what fits behind the current text and terminates. An empty text
 * answers 1 and changes nothing. 0 with nothing written for a null
 * destination, size 0, a null text, or a destination with no terminator
 * within its size; 0 (terminated, cut) when the text did not fit. */
int StrAppendA(char* dst, uint32_t size, const char* text);
int StrAppendW(wchar_t* dst, uint32_t size, const wchar_t* text);

/* StrPrintfA/W, StrVPrintfA/W: formatting with the Microsoft run time's
 * rules. */
#include "common/base/string_format.h"

/* Compares; a null string reads as "". */
int StrCompareNoCaseA(const char* a, const char* b);   /* _stricmp: <0, 0, >0 */
int StrCompareNoCaseW(const wchar_t* a, const wchar_t* b); /* _wcsicmp */
int StrCompareA(const char* a, const char* b);         /* unsigned bytes: -1, 0, 1 */
int StrCompareW(const wchar_t* a, const wchar_t* b);   /* wcscmp: <0, 0, >0 */

/* Counted byte strings; a null pointer or length 0 is the empty string.
 * Empty sorts first; else the first differing pair answers byte1 - byte2
 * (unsigned), and equal prefixes answer length1 - length2 (its sign kept). */
int MemCompare(const void* data1, uint32_t length1, const void* data2, uint32_t length2);
/* As MemCompare, bytes that differ only in ASCII case being equal. */
int MemCompareNoCase(const void* data1, uint32_t length1, const void* data2, uint32_t length2);

/* Change the case of the first count elements, stopping at the terminator;
 * return the string (null for null). The char forms go byte by byte through
 * the run time's tolower/toupper, which in its default locale changes only
 * A..Z (so trail bytes of double-byte ANSI text in that range change too:
 * meant for ASCII names); the wide forms change only A..Z. */
char* StrToLowerA(char* s, uint32_t count);
wchar_t* StrToLowerW(wchar_t* s, uint32_t count);
char* StrToUpperA(char* s, uint32_t count);
wchar_t* StrToUpperW(wchar_t* s, uint32_t count);

/* Lengths in elements; 0 for null. The bounded forms look at no more than
 * count elements. */
uint32_t StrLengthA(const char* s);
uint32_t StrLengthW(const wchar_t* s);
uint32_t StrLengthBoundedA(const char* s, uint32_t count);
uint32_t StrLengthBoundedW(const wchar_t* s, uint32_t count);

/* Next token of text split at any byte of delimiters, or null when none is
 * left. The delimiter after the token is overwritten with NUL and *cursor
 * set behind it (to the terminator at the end). Start with the text; go on
 * with a null text and the same cursor. Null for a null cursor or
 * delimiters, or a null text with a null *cursor. */
char* StrTokenize(char* text, const char* delimiters, char** cursor);

/* The NUL-terminated text and its NUL under the size-query rule (see
 * common/base/bytes.h); CL_ERR_INVALID_PARAM for a null text or outLen. */
ClErrorCode StrCopyTextOut(const char* text, char* out, uint32_t* outLen);

/* Copies the text into dst (size bytes), every '\' and '/' replaced by 'A',
 * so a path can serve as part of a kernel object name. Same results as
 * StrCopyA. */
int StrMaskSlashesA(const char* src, char* dst, uint32_t size);

#endif
