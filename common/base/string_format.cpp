/*
 * Front ends for char and wide formatting: the variadic forms collect their arguments into a
 * va_list and call the V forms, which give the shared bounded::Printf the matching run-time
 * formatter, so both widths follow the same path.
 */
#include "common/base/string_format.h"

#include <stdio.h>

#include "common/base/bounded_text.h"

int StrVPrintfA(char* dst, uint32_t size, const char* format, va_list args)
{
    return bounded::Printf(dst, size, format, args, _vsnprintf);
}

int StrVPrintfW(wchar_t* dst, uint32_t size, const wchar_t* format, va_list args)
{
    return bounded::Printf(dst, size, format, args, _vsnwprintf);
}

int StrPrintfA(char* dst, uint32_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int ok = StrVPrintfA(dst, size, format, args);
    va_end(args);
    return ok;
}

int StrPrintfW(wchar_t* dst, uint32_t size, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int ok = StrVPrintfW(dst, size, format, args);
    va_end(args);
    return ok;
}
