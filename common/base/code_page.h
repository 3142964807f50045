/* Character-set conversion: ANSI (the system code page) to UTF-16 and back,
 * and text between the supported code pages through UTF-16.
 *
 * Supported code pages and their names: 0 (CP_ACP, the system ANSI code
 * page) "", 54936 "GB18030", 950 "CP950", 65001 "UTF-8". Any other is
 * CL_ERR_INVALID_PARAM. Every output carries its terminator. */
#ifndef COMMON_BASE_CODE_PAGE_H
#define COMMON_BASE_CODE_PAGE_H

#include <stdint.h>
#include <wchar.h>

#include "common/base/error_codes.h"

/* ANSI text to UTF-16 with its terminator; *count in/out in characters.
 * Null out: *count = needed, 0 (the earlier build: only when *count is 0,
 * see code_page_rules.h). Success: *count = characters written.
 * Failure, a short out included: the Windows error code, *count unchanged.
 * CL_ERR_INVALID_PARAM for a null text or count. */
ClErrorCode StrAnsiToWide(const char* text, wchar_t* out, uint32_t* count);
/* The reverse; *count in bytes. */
ClErrorCode StrWideToAnsi(const wchar_t* text, char* out, uint32_t* count);

/* The name of a supported code page, or null. */
const char* CodePageName(uint32_t codePage);

/* UTF-16 text in the code page, with its NUL; *length in/out in bytes.
 * *length is 0 unless the call succeeds or reports the needed size.
 * Null out: *length = bytes needed, 0. Short out: *length = bytes needed,
 * CL_ERR_BUFFER_TOO_SMALL, nothing written. Text the code page cannot take, or a code page
 * the system lacks: CL_ERR_BAD_DATA. CL_ERR_INVALID_PARAM for an unsupported
 * code page, a null or empty text, a null length or one above 0x7FFFFFFF. */
ClErrorCode CodePageFromWide(const wchar_t* text, uint32_t codePage, char* out, uint32_t* length);
/* A NUL-terminated text in the code page to UTF-16; the same rules with
 * *count in characters. */
ClErrorCode CodePageToWide(const char* text, uint32_t codePage, wchar_t* out, uint32_t* count);

/* Conversion between two code pages (a module of its own, which the
 * earlier build leaves out). */
#include "common/base/code_page_convert.h"

#endif
