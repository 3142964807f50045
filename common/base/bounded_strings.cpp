/*
 * Gives the bounded templates their char and wide forms and adds compares, a tokenizer and a path
 * masker. The templates do the bounds checks and termination, so the copy, append and case
 * functions here only choose the element type and the case rule. Counted compares meet in
 * CompareCounted, while the string compares replace null with an empty text first. No state is
 * kept between calls; StrTokenize stores its position in the caller's cursor.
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
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // and a plain char above 0x7F may be negative.
    return static_cast<char>(tolower(static_cast<unsigned char>(c)));
}

char UpperNarrow(char c)
{
    return static_cast<char>(toupper(static_cast<unsigned char>(c)));
}

int CompareCounted(const void* data1, uint32_t length1, const void* data2, uint32_t length2,
                   bool noCase)
{
    // A null pointer counts as empty whatever its length says, so the loop below never reads
    // through it.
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
        if (noCase && bounded::AsciiUpper(a[i]) == bounded::AsciiUpper(b[i]))
            continue;
        // The result uses the raw bytes even when case is ignored: 'a' against 'B' gives 97 - 66 =
        // 31. Folding decides which bytes are equal, not how unequal ones sort.
        return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    }
    // Two 32-bit lengths can differ by more than an int holds, so the difference is taken in 64
    // bits and clamped. Lengths 3000000000 and 1 with an equal first byte answer 0x7FFFFFFF.
    int64_t d = static_cast<int64_t>(length1) - static_cast<int64_t>(length2);
    if (d > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    if (d < -0x7FFFFFFF)
        return -0x7FFFFFFF;
    return static_cast<int>(d);
}

} // namespace

int StrCopyA(char* dst, uint32_t size, const char* src) { return bounded::Copy(dst, size, src); }
int StrCopyW(wchar_t* dst, uint32_t size, const wchar_t* src) { return bounded::Copy(dst, size, src); }

int StrAppendA(char* dst, uint32_t size, const char* text) { return bounded::Append(dst, size, text); }
int StrAppendW(wchar_t* dst, uint32_t size, const wchar_t* text) { return bounded::Append(dst, size, text); }

int StrCompareNoCaseA(const char* a, const char* b) { return _stricmp(a ? a : "", b ? b : ""); }
int StrCompareNoCaseW(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a ? a : L"", b ? b : L""); }

int StrCompareA(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    // Testing *p is enough: if b ends first, its NUL differs from *p and stops the loop too.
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

char* StrToLowerA(char* s, uint32_t count) { return bounded::ChangeCase(s, count, LowerNarrow); }
char* StrToUpperA(char* s, uint32_t count) { return bounded::ChangeCase(s, count, UpperNarrow); }
// The run time's wide case functions may fold beyond ASCII; only A..Z change.
wchar_t* StrToLowerW(wchar_t* s, uint32_t count) { return bounded::ChangeCase(s, count, bounded::AsciiLower<wchar_t>); }
wchar_t* StrToUpperW(wchar_t* s, uint32_t count) { return bounded::ChangeCase(s, count, bounded::AsciiUpper<wchar_t>); }

uint32_t StrLengthA(const char* s) { return s ? static_cast<uint32_t>(strlen(s)) : 0; }
uint32_t StrLengthW(const wchar_t* s) { return s ? static_cast<uint32_t>(wcslen(s)) : 0; }
uint32_t StrLengthBoundedA(const char* s, uint32_t count) { return bounded::Length(s, count); }
uint32_t StrLengthBoundedW(const wchar_t* s, uint32_t count) { return bounded::Length(s, count); }

char* StrTokenize(char* text, const char* delimiters, char** cursor)
{
    if (!cursor || !delimiters || (!text && !*cursor))
        return nullptr;
    // One bit for each of the 256 byte values. A comma is 44, so it sets bit 4 of set[5].
    uint8_t set[32] = {0};
    for (const unsigned char* d = reinterpret_cast<const unsigned char*>(delimiters); *d; ++d)
        set[*d >> 3] |= static_cast<uint8_t>(1u << (*d & 7));
    set[0] |= 1; // the terminator ends every token
    auto isDelimiter = [&set](unsigned char c) { return (set[c >> 3] >> (c & 7)) & 1; };

    unsigned char* p = reinterpret_cast<unsigned char*>(text ? text : *cursor);
    // NUL counts as a delimiter, so without the *p test this loop would run past the end of the
    // text.
    while (*p && isDelimiter(*p))
        ++p;
    unsigned char* start = p;
    while (!isDelimiter(*p))
        ++p;
    // Step behind a delimiter but stay on the terminator, so that further calls keep answering
    // null. Runs of delimiters give no empty tokens: ",a,,b" split at "," yields "a", "b", then
    // null.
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
    // With any of these missing StrCopyA wrote nothing, and dst may have no terminator to stop the
    // loop. A cut copy is terminated, so it is masked as well.
    if (dst && size && src)
        for (char* p = dst; *p; ++p)
            if (*p == '\\' || *p == '/')
                *p = 'A';
    return whole;
}
