/* Formatting into fixed-size buffers, for char (ANSI or UTF-8) and wide
 * (UTF-16) text, shared by both libraries' string helpers (reached through
 * bounded_strings.h). Sizes count elements; the functions answer 1 (TRUE)
 * only when everything fit. */
#ifndef COMMON_BASE_STRING_FORMAT_H
#define COMMON_BASE_STRING_FORMAT_H

#include <stdarg.h>
#include <stdint.h>
#include <wchar.h>

/* Formats with the Microsoft run time's rules (_vsnprintf / _vsnwprintf: %s
 * is wide in the wide forms) into at most size - 1 elements and terminates.
 * 0 when the output was cut (wide forms too); 0 with nothing written for a
 * null destination, size 0, a size above 0x7FFFFFFF or a null format. */
#if defined(__GNUC__) && defined(_WIN32)
#define STR_PRINTF_CHECK(f, a) __attribute__((format(ms_printf, f, a)))
#else
#define STR_PRINTF_CHECK(f, a)
#endif
int StrPrintfA(char* dst, uint32_t size, const char* format, ...) STR_PRINTF_CHECK(3, 4);
int StrPrintfW(wchar_t* dst, uint32_t size, const wchar_t* format, ...);
int StrVPrintfA(char* dst, uint32_t size, const char* format, va_list args);
int StrVPrintfW(wchar_t* dst, uint32_t size, const wchar_t* format, va_list args);

#endif
