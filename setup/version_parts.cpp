/*
 * Turns version texts of four numbers into two 32-bit halves or four separate parts, and compares
 * versions as single 64-bit numbers. The order of the halves matters: the low one (build and
 * revision) comes first in the array that ParseVersionText fills.
 */
#include "setup/version_parts.h"

#include <wchar.h>
#include <stdlib.h>

#include <string>

namespace {

// Digits of one part, cut to 16 bits; runs beyond the range of a long
// saturate (wcstol), so they give 65535.
uint32_t PartValue(const std::wstring& digits)
{
    if (digits.empty())
        return 0;
    // Larger numbers wrap instead of failing: 70000 gives 4464.
    long v = wcstol(digits.c_str(), NULL, 10);
    return (uint32_t)v & 0xFFFF;
}

}  // namespace

int ParseVersionText(const wchar_t* text, uint32_t out[2])
{
    if (!text || !out)
        return 0;
    std::wstring copy;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L' ')
            continue;
        copy.push_back(*p == L',' ? L'.' : *p);
    }
    if (copy.empty())
        return 0;

    uint32_t parts[4] = {0, 0, 0, 0};
    std::wstring digits;
    int dots = 0;
    size_t lastDot = (size_t)-1;
    for (size_t i = 0; i < copy.size(); ++i) {
        wchar_t c = copy[i];
        if (c >= L'0' && c <= L'9') {
            digits.push_back(c);
        } else if (c == L'.') {
            // Refuses a dot at either end or right after another, so no part is empty.
            if (i == 0 || i + 1 == copy.size() || (lastDot != (size_t)-1 && lastDot + 1 == i))
                return 0;
            // Also keeps the index below within parts.
            if (++dots > 3)
                return 0;
            parts[dots - 1] = PartValue(digits);
            digits.clear();
            lastDot = i;
        } else {
            return 0;
        }
    }
    if (dots != 3)
        return 0;
    // No dot follows the last part, so it is stored here.
    parts[3] = PartValue(digits);
    out[0] = (parts[2] << 16) | parts[3];
    out[1] = (parts[0] << 16) | parts[1];
    return 1;
}

void UnpackVersion(uint32_t low, uint32_t high, VersionParts* out)
{
    if (!out)
        return;
    out->major = high >> 16;
    out->minor = high & 0xFFFF;
    out->build = low >> 16;
    out->revision = low & 0xFFFF;
}

uint64_t PackVersion(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision)
{
    // The cast makes the whole sum 64 bits wide. Parts must stay below 65536, or they carry over:
    // 0.0.0.65536 equals 0.0.1.0.
    return (((uint64_t)major * 65536 + minor) * 65536 + build) * 65536 + revision;
}

int CompareVersion(VersionParts a, VersionParts b)
{
    uint64_t x = PackVersion(a.major, a.minor, a.build, a.revision);
    uint64_t y = PackVersion(b.major, b.minor, b.build, b.revision);
    if (x > y)
        return 1;
    if (x < y)
        return -1;
    return 0;
}

// Returns 0 for success, the reverse of ParseVersionText, and zeroes the parts on failure.
int VersionTextToParts(const wchar_t* text, VersionParts* out)
{
    uint32_t packed[2];
    if (ParseVersionText(text, packed)) {
        UnpackVersion(packed[0], packed[1], out);
        return 0;
    }
    if (out)
        out->major = out->minor = out->build = out->revision = 0;
    return -1;
}
