/*
 * Thin entry points for narrow and wide text over the bounded helpers and the C run time. The copy
 * and append pairs only add the size limit before both widths go to the same helpers.
 * StrMaskSlashesA builds on StrCopyA, and StrCopyTextOut measures its text before handing it to
 * the shared size-query routine.
 */
#include "common/base/bounded_strings.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "common/base/bounded_text.h"
#include "common/base/bytes.h"

namespace {
char LowerNarrow(char c)
{
    // tolower takes only EOF and unsigned char values, so a byte above 0x7F, negative where char
    // is signed, has to be cast first.
    return static_cast<char>(tolower(static_cast<unsigned char>(c)));
}
}

int StrCopyA(char* dst, uint32_t size, const char* src)
{
    // The limit is tested first, so a negative int converted to uint32_t is refused before dst is
    // touched.
    return size <= STR_MAX_COUNT && bounded::Copy(dst, size, src);
}

int StrCopyW(wchar_t* dst, uint32_t size, const wchar_t* src)
{
    return size <= STR_MAX_COUNT && bounded::Copy(dst, size, src);
}

int StrAppendA(char* dst, uint32_t size, const char* text)
{
    return size <= STR_MAX_COUNT && bounded::Append(dst, size, text);
}

int StrAppendW(wchar_t* dst, uint32_t size, const wchar_t* text)
{
    return size <= STR_MAX_COUNT && bounded::Append(dst, size, text);
}

int StrCompareNoCaseA(const char* a, const char* b) { return _stricmp(a ? a : "", b ? b : ""); }
int StrCompareNoCaseW(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a ? a : L"", b ? b : L""); }

char* StrToLowerA(char* s, uint32_t count) { return bounded::ChangeCase(s, count, LowerNarrow); }
wchar_t* StrToLowerW(wchar_t* s, uint32_t count)
{
    return bounded::ChangeCase(s, count, bounded::AsciiLower<wchar_t>);
}

uint32_t StrLengthW(const wchar_t* s) { return s ? static_cast<uint32_t>(wcslen(s)) : 0; }
uint32_t StrLengthBoundedA(const char* s, uint32_t count) { return bounded::Length(s, count); }
uint32_t StrLengthBoundedW(const wchar_t* s, uint32_t count) { return bounded::Length(s, count); }

char* StrTokenize(char* text, const char* delimiters)
{
    if (!delimiters)
        return nullptr;
    return strtok(text, delimiters);
}

ClErrorCode StrCopyTextOut(const char* text, char* out, uint32_t* outLen)
{
    if (!text || !outLen)
        return CL_ERR_INVALID_PARAM;
    return StrCopyOut(text, static_cast<uint32_t>(strlen(text)), out, outLen);
}

int StrMaskSlashesA(const char* src, char* dst, uint32_t size)
{
    int whole = StrCopyA(dst, size, src);
    // A cut copy is masked too. Where StrCopyA wrote nothing the loop is skipped, because dst need
    // not hold a terminated text then. "C:\a/b" becomes "C:AaAb".
    if (dst && size && size <= STR_MAX_COUNT && src)
        for (char* p = dst; *p; ++p)
            if (*p == '\\' || *p == '/')
                *p = 'A';
    return whole;
}
