#include "common/base/bounded_strings.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "common/base/bytes.h"

namespace {

template <typename C>
int CopyBounded(C* dst, uint32_t size, const C* src)
{
    if (!dst || size == 0 || !src)
        return 0;
    uint32_t i = 0;
    for (; i + 1 < size && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return src[i] == 0;
}

template <typename C>
uint32_t LengthBounded(const C* s, uint32_t count)
{
    if (!s)
        return 0;
    uint32_t n = 0;
    while (n < count && s[n])
        ++n;
    return n;
}

template <typename C>
int AppendBounded(C* dst, uint32_t size, const C* text)
{
    if (!dst || size == 0 || !text)
        return 0;
    if (!text[0])
        return 1;
    // Measured within the buffer: a destination without a terminator in its
    // size must not be read, let alone written, beyond it.
    uint32_t n = LengthBounded(dst, size);
    if (n >= size)
        return 0;
    return CopyBounded(dst + n, size - n, text);
}

// The formatter writes no terminator on an exact fit and answers -1 when the
// output was longer than the limit; both end with one written at size - 1.
template <typename C>
int PrintfBounded(C* dst, uint32_t size, const C* format, va_list args,
                  int (*formatter)(C*, size_t, const C*, va_list))
{
    if (!dst || size == 0 || size > 0x7FFFFFFFu || !format)
        return 0;
    int written = formatter(dst, size - 1, format, args);
    dst[size - 1] = 0;
    return written >= 0 && static_cast<uint32_t>(written) <= size - 1;
}

template <typename C>
C AsciiLower(C c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<C>(c + ('a' - 'A')) : c;
}

template <typename C>
C AsciiUpper(C c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<C>(c - ('a' - 'A')) : c;
}

template <typename C>
C* ChangeCase(C* s, uint32_t count, C (*change)(C))
{
    if (!s)
        return nullptr;
    for (uint32_t i = 0; i < count && s[i]; ++i)
        s[i] = change(s[i]);
    return s;
}

char LowerNarrow(char c)
{
    return static_cast<char>(tolower(static_cast<unsigned char>(c)));
}

char UpperNarrow(char c)
{
    return static_cast<char>(toupper(static_cast<unsigned char>(c)));
}

int CompareCounted(const void* data1, uint32_t length1, const void* data2, uint32_t length2,
                   bool noCase)
{
    if (!data1)
        length1 = 0;
    if (!data2)
        length2 = 0;
    if (length1 == 0)
        return length2 == 0 ? 0 : -1;
    if (length2 == 0)
        return 1;
    const uint8_t* a = static_cast<const uint8_t*>(data1);
    const uint8_t* b = static_cast<const uint8_t*>(data2);
    uint32_t n = length1 < length2 ? length1 : length2;
    for (uint32_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        if (noCase && AsciiUpper(a[i]) == AsciiUpper(b[i]))
            continue;
        return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    }
    int64_t d = static_cast<int64_t>(length1) - static_cast<int64_t>(length2);
    if (d > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    if (d < -0x7FFFFFFF)
        return -0x7FFFFFFF;
    return static_cast<int>(d);
}

} // namespace

int StrCopyA(char* dst, uint32_t size, const char* src) { return CopyBounded(dst, size, src); }
int StrCopyW(wchar_t* dst, uint32_t size, const wchar_t* src) { return CopyBounded(dst, size, src); }

int StrAppendA(char* dst, uint32_t size, const char* text) { return AppendBounded(dst, size, text); }
int StrAppendW(wchar_t* dst, uint32_t size, const wchar_t* text) { return AppendBounded(dst, size, text); }

int StrVPrintfA(char* dst, uint32_t size, const char* format, va_list args)
{
    return PrintfBounded(dst, size, format, args, _vsnprintf);
}

int StrVPrintfW(wchar_t* dst, uint32_t size, const wchar_t* format, va_list args)
{
    return PrintfBounded(dst, size, format, args, _vsnwprintf);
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

int StrCompareNoCaseA(const char* a, const char* b) { return _stricmp(a ? a : "", b ? b : ""); }
int StrCompareNoCaseW(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a ? a : L"", b ? b : L""); }

int StrCompareA(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    while (*p && *p == *q) {
        ++p;
        ++q;
    }
    return *p < *q ? -1 : (*p > *q ? 1 : 0);
}

int StrCompareW(const wchar_t* a, const wchar_t* b) { return wcscmp(a ? a : L"", b ? b : L""); }

int MemCompare(const void* data1, uint32_t length1, const void* data2, uint32_t length2)
{
    return CompareCounted(data1, length1, data2, length2, false);
}

int MemCompareNoCase(const void* data1, uint32_t length1, const void* data2, uint32_t length2)
{
    return CompareCounted(data1, length1, data2, length2, true);
}

char* StrToLowerA(char* s, uint32_t count) { return ChangeCase(s, count, LowerNarrow); }
char* StrToUpperA(char* s, uint32_t count) { return ChangeCase(s, count, UpperNarrow); }
// The run time's wide case functions may fold beyond ASCII; only A..Z change.
wchar_t* StrToLowerW(wchar_t* s, uint32_t count) { return ChangeCase(s, count, AsciiLower<wchar_t>); }
wchar_t* StrToUpperW(wchar_t* s, uint32_t count) { return ChangeCase(s, count, AsciiUpper<wchar_t>); }

uint32_t StrLengthA(const char* s) { return s ? static_cast<uint32_t>(strlen(s)) : 0; }
uint32_t StrLengthW(const wchar_t* s) { return s ? static_cast<uint32_t>(wcslen(s)) : 0; }
uint32_t StrLengthBoundedA(const char* s, uint32_t count) { return LengthBounded(s, count); }
uint32_t StrLengthBoundedW(const wchar_t* s, uint32_t count) { return LengthBounded(s, count); }

char* StrTokenize(char* text, const char* delimiters, char** cursor)
{
    if (!cursor || !delimiters || (!text && !*cursor))
        return nullptr;
    uint8_t set[32] = {0};
    for (const unsigned char* d = reinterpret_cast<const unsigned char*>(delimiters); *d; ++d)
        set[*d >> 3] |= static_cast<uint8_t>(1u << (*d & 7));
    set[0] |= 1; // the terminator ends every token
    auto isDelimiter = [&set](unsigned char c) { return (set[c >> 3] >> (c & 7)) & 1; };

    unsigned char* p = reinterpret_cast<unsigned char*>(text ? text : *cursor);
    while (*p && isDelimiter(*p))
        ++p;
    unsigned char* start = p;
    while (!isDelimiter(*p))
        ++p;
    if (*p) {
        *p = 0;
        *cursor = reinterpret_cast<char*>(p + 1);
    } else {
        *cursor = reinterpret_cast<char*>(p);
    }
    return p == start ? nullptr : reinterpret_cast<char*>(start);
}

ClErrorCode StrCopyTextOut(const char* text, char* out, uint32_t* outLen)
{
    if (!text || !outLen)
        return CL_ERR_INVALID_PARAM;
    return StrCopyOut(text, StrLengthA(text), out, outLen);
}

int StrMaskSlashesA(const char* src, char* dst, uint32_t size)
{
    int whole = StrCopyA(dst, size, src);
    if (dst && size && src)
        for (char* p = dst; *p; ++p)
            if (*p == '\\' || *p == '/')
                *p = 'A';
    return whole;
}
