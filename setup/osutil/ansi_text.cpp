/*
 * Converts in two passes, the first with no buffer to learn the count and the second into memory
 * of that size; a nonzero answer from a conversion means failure.
 */
#include "setup/osutil/ansi_text.h"

#include <stdint.h>

#include "common/base/code_page.h"
#include "common/base/memory.h"

wchar_t* AnsiToWideNew(const char* text)
{
    uint32_t count = 0;
    if (!text || !*text || StrAnsiToWide(text, nullptr, &count) || !count)
        return nullptr;
    wchar_t* out = nullptr;
    // The count is in characters here, so 6 become 12 bytes; WideToAnsiNew allocates its count
    // directly as bytes.
    if (MemAlloc(&out, nullptr, count * sizeof(wchar_t)))
        return nullptr;
    if (StrAnsiToWide(text, out, &count))
        MemFree(&out);
    return out;
}

char* WideToAnsiNew(const wchar_t* text)
{
    uint32_t count = 0;
    if (!text || !*text || StrWideToAnsi(text, nullptr, &count) || !count)
        return nullptr;
    char* out = nullptr;
    if (MemAlloc(&out, nullptr, count))
        return nullptr;
    if (StrWideToAnsi(text, out, &count))
        MemFree(&out);
    return out;
}
