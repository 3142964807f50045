/*
 * Turns script text into registry data without touching the registry. Both parsers take their hex
 * digits from HexDigitValue and reject the whole text on the first character that does not fit.
 * Output is written only after the complete text has been accepted, so a failed call leaves the
 * caller's data as it was.
 */
#include "setup/osutil/registry_text.h"

#include <string.h>

#include "common/base/hex.h"

namespace {
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
}

int HexDigitValue(char c, uint8_t* out)
{
    if (!out)
        return 0;
    int v = HexNibbleValue((unsigned char)c);
    *out = v < 0 ? 0 : (uint8_t)v;
    return v < 0 ? 0 : 1;
}

ClErrorCode RegDwordFromText(const char* text, uint32_t* value)
{
    if (!text || !value)
        return CL_ERR_INVALID_PARAM;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    bool hex = false;
    // The prefix is tested before the sign, so the two exclude each other: in "-0x10" the sign is
    // taken, the digits end after "0", and the "x" left over makes the text invalid.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        hex = true;
        p += 2;
    } else if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint64_t n = 0;
    // A negative number may reach 2147483648, one more than the largest positive signed value.
    uint64_t limit = negative ? 0x80000000ull : 0xFFFFFFFFull;
    const char* digits = p;
    for (;; ++p) {
        uint8_t d = 0;
        if (hex ? !HexDigitValue(*p, &d) : (*p < '0' || *p > '9'))
            break;
        n = n * (hex ? 16 : 10) + (hex ? d : (uint8_t)(*p - '0'));
        // Checked after every digit, so n is at most 0xFFFFFFFF before the next step and the
        // 64-bit product cannot overflow. Leading zeros do no harm, as the value is limited and
        // not the digit count.
        if (n > limit)
            return CL_ERR_INVALID_PARAM;
    }
    if (p == digits)
        return CL_ERR_INVALID_PARAM;
    while (IsBlank(*p))
        ++p;
    if (*p)
        return CL_ERR_INVALID_PARAM;
    *value = negative ? (uint32_t)(0u - (uint32_t)n) : (uint32_t)n;
    return CL_OK;
}

ClErrorCode RegBinaryFromHex(const char* text, uint8_t* out, uint32_t outSize)
{
    if (!text)
        return CL_ERR_INVALID_PARAM;
    size_t length = strlen(text);
    if (length % 2 || length / 2 > outSize || (length && !out))
        return CL_ERR_INVALID_PARAM;
    uint8_t hi = 0, lo = 0;
    // A separate pass over all digits, so a bad one near the end is found before the first byte is
    // written. The second pass can then ignore the results: "1F" gives 1 * 16 + 15 = 31.
    for (size_t i = 0; i < length; ++i)
        if (!HexDigitValue(text[i], &hi))
            return CL_ERR_INVALID_PARAM;
    for (size_t i = 0; i < length; i += 2) {
        HexDigitValue(text[i], &hi);
        HexDigitValue(text[i + 1], &lo);
        out[i / 2] = (uint8_t)(hi * 16 + lo);
    }
    return CL_OK;
}
