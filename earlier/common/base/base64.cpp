/*
 * Turns bytes into padded, zero-terminated Base64 text and back. Both directions pack a group of
 * three bytes or four characters into one 24-bit value and cut it up again. Decoding checks the
 * whole text and works out the result's size before writing, so rejected text leaves the output
 * untouched. Failure and empty input both answer 0.
 */
#include "common/base/base64.h"

namespace {

const char kAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/* 0..63 for an alphabet character, 64 for "=", 0xFF for anything else. */
uint8_t ValueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return (uint8_t)(c - 'A');
    if (c >= 'a' && c <= 'z')
        return (uint8_t)(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return (uint8_t)(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return c == '=' ? 64 : 0xFF;
}

/* The number of bytes the text decodes to, or 0 when it is not strict
 * Base64. */
uint32_t Measure(const char* text, uint32_t length)
{
    if (length < 4 || length % 4)
        return 0;
    for (uint32_t i = 0; i < length; i++) {
        uint8_t v = ValueOf(text[i]);
        if (v == 0xFF)
            return 0;
        if (v == 64) {
            /* "=" only at the end: xx==, xxx= */
            uint32_t fromEnd = length - i;
            // "TQ==" passes, "T===" fails with its first "=" three from the end, and "TQ=x" fails
            // because its last character isn't "=".
            if (fromEnd > 2 || (fromEnd == 2 && text[length - 1] != '='))
                return 0;
        }
    }
    uint32_t pads = (text[length - 1] == '=') + (text[length - 2] == '=');
    return length / 4 * 3 - pads;
}

}  // namespace

uint32_t Base64Encode(const uint8_t* data, uint32_t length, char* output, uint32_t size)
{
    if (!data || length == 0 || !output || size == 0)
        return 0;
    // Computed in 64 bits so that a length near 2^32 can't wrap to a small size. One byte needs 5:
    // four characters and the final zero.
    uint64_t padded = 4 * (((uint64_t)length + 2) / 3) + 1;
    if (size < padded) {
        output[0] = 0;
        return 0;
    }
    uint32_t o = 0;
    for (uint32_t i = 0; i < length; i += 3) {
        uint32_t rest = length - i;
        // The single byte 0x4D gives 0x4D0000, whose top two sextets are 19 and 16, so the text is
        // "TQ==".
        uint32_t g = (uint32_t)data[i] << 16;
        if (rest > 1)
            g |= (uint32_t)data[i + 1] << 8;
        if (rest > 2)
            g |= data[i + 2];
        output[o++] = kAlphabet[(g >> 18) & 63];
        output[o++] = kAlphabet[(g >> 12) & 63];
        output[o++] = rest > 1 ? kAlphabet[(g >> 6) & 63] : '=';
        output[o++] = rest > 2 ? kAlphabet[g & 63] : '=';
    }
    output[o] = 0;
    return o;
}

uint32_t Base64Decode(const char* text, uint32_t length, uint8_t* output)
{
    if (!text || !output)
        return 0;
    uint32_t total = Measure(text, length);
    if (total == 0)
        return 0;
    uint32_t o = 0;
    for (uint32_t i = 0; i < length; i += 4) {
        uint32_t g = 0;
        for (uint32_t k = 0; k < 4; k++) {
            uint8_t v = ValueOf(text[i + k]);
            g = g << 6 | (v == 64 ? 0 : v);
        }
        // Stopping at total drops the filler bytes that padding stands for: "TQ==" has a total of
        // 1 and writes just 0x4D.
        for (uint32_t k = 0; k < 3 && o < total; k++)
            output[o++] = (uint8_t)(g >> (16 - 8 * k));
    }
    // The buffer needs one byte beyond the decoded length for this zero, which the answer doesn't
    // count.
    output[o] = 0;
    return o;
}
