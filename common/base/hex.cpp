/*
 * Turns bytes into hex text and back without reporting bad digits. The lenient reader maps each
 * character through HexDigitLenient, which builds on the strict HexNibbleValue.
 */
#include "common/base/hex.h"

#include "common/base/hex_digits.h"

void StrBytesToHexUnchecked(const void* data, uint32_t length, char* out)
{
    if (data && out)
        hex_digits::Write(static_cast<const uint8_t*>(data), length, out);
}

void StrBytesToHexTrimmed(const void* data, uint32_t length, char* out)
{
    if (!data || !out)
        return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Whole bytes are skipped, not digits: 00 0A gives "0A". With all zeros the length left is 0.
    uint32_t skip = 0;
    while (skip < length && p[skip] == 0)
        ++skip;
    hex_digits::Write(p + skip, length - skip, out);
}

uint32_t HexToBytesLenient(const char* text, uint8_t* out, uint32_t outSize)
{
    if (!text || !out)
        return 0;
    uint32_t length = 0;
    while (text[length])
        ++length;
    // Rounds up, so "ABC" needs 2 bytes and gives AB C0.
    uint32_t needed = length / 2 + length % 2;
    if (needed > outSize)
        return 0;
    for (uint32_t i = 0; i < needed; ++i) {
        int hi = HexDigitLenient(static_cast<unsigned char>(text[2 * i]));
        // The index test keeps an odd text's missing last digit from being read.
        int lo = 2 * i + 1 < length ? HexDigitLenient(static_cast<unsigned char>(text[2 * i + 1])) : 0;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return needed;
}

int HexNibbleValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int HexDigitLenient(int c)
{
    int v = HexNibbleValue(c);
    return v < 0 ? 0 : v;
}
