/*
 * Each scan is written once as a template, and the exported A and W functions only choose the
 * character type. Text and set must end in a NUL, since no length is passed to bound the loops.
 */
#include "common/base/char_scan.h"

namespace {

// U is the unsigned form of C: as a signed char, byte 0xE4 would be -28 and count as space.
template <typename C, typename U>
const C* SkipSpace(const C* text)
{
    if (!text)
        return nullptr;
    // Compared unsigned: lead and trail bytes of multi-byte text are not space.
    while (*text && static_cast<U>(*text) <= 32)
        ++text;
    return text;
}

// Text order decides, not set order: "a=b;c" with the set ";=" stops at the '='.
template <typename C>
const C* FindAny(const C* text, const C* set)
{
    if (!text || !set)
        return nullptr;
    for (; *text; ++text)
        for (const C* s = set; *s; ++s)
            if (*s == *text)
                return text;
    return nullptr;
}

template <typename C>
uint32_t LineLength(const C* text)
{
    uint32_t n = 0;
    if (text)
        while (text[n] && text[n] != '\r' && text[n] != '\n')
            ++n;
    return n;
}

} // namespace

const char* StrSkipSpaceA(const char* text) { return SkipSpace<char, unsigned char>(text); }
const wchar_t* StrSkipSpaceW(const wchar_t* text) { return SkipSpace<wchar_t, wchar_t>(text); }
const char* StrFindAnyA(const char* text, const char* set) { return FindAny(text, set); }
const wchar_t* StrFindAnyW(const wchar_t* text, const wchar_t* set) { return FindAny(text, set); }
uint32_t StrLineLengthA(const char* text) { return LineLength(text); }
uint32_t StrLineLengthW(const wchar_t* text) { return LineLength(text); }
