/*
 * Converts bytes to hex text and back and tests text for hex digits, one template serving each
 * narrow and wide pair. The caller's count is read as capacity and then replaced by the needed or
 * written amount, so one call can ask for the size and the next do the work.
 */
#include "common/base/hex_checked.h"

#include "common/base/hex.h"
#include "common/base/hex_digits.h"

namespace {

template <typename C>
ClErrorCode BytesToHex(const void* data, uint32_t length, C* out, uint32_t* outLen)
{
    // The upper bound keeps 2 * length + 1 within 32 bits: 0x7FFFFFFE gives 0xFFFFFFFD.
    if (!data || length == 0 || length > 0x7FFFFFFEu || !outLen)
        return CL_ERR_INVALID_PARAM;
    uint32_t needed = 2 * length + 1;
    // The capacity must be read before the same variable receives the need; 3 bytes need 7
    // elements.
    uint32_t have = *outLen;
    *outLen = needed;
    if (have < needed)
        return CL_ERR_BUFFER_TOO_SMALL;
    if (out)
        hex_digits::Write(static_cast<const uint8_t*>(data), length, out);
    return CL_OK;
}

template <typename C>
bool MeasureText(const C* text, int32_t textLen, uint32_t* length)
{
    if (!text || textLen == 0 || textLen < -1)
        return false;
    uint32_t n = 0;
    // An empty terminated text passes with length 0, which HexToBytesT then refuses.
    if (textLen == -1)
        while (text[n])
            ++n;
    else
        n = static_cast<uint32_t>(textLen);
    *length = n;
    return true;
}

template <typename C>
ClErrorCode HexToBytesT(const C* text, int32_t textLen, uint8_t* out, uint32_t* count)
{
    uint32_t length = 0;
    if (!count || !MeasureText(text, textLen, &length) || length == 0)
        return CL_ERR_INVALID_PARAM;
    if (length % 2) {
        *count = 0;
        return CL_ERR_BAD_DATA;
    }
    uint32_t needed = length / 2;
    uint32_t room = *count;
    // A size query looks at no digits, so "ZZ" answers 1 here and fails only when decoded.
    if (!out) {
        *count = needed;
        return CL_OK;
    }
    if (room < needed) {
        *count = needed;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    *count = 0;
    // The count grows with each stored byte, so after a bad pair it tells how much of out is
    // valid: "4AG1" stores 0x4A and leaves 1.
    for (uint32_t i = 0; i < needed; ++i) {
        int hi = HexNibbleValue(text[2 * i]);
        int lo = HexNibbleValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return CL_ERR_BAD_DATA;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
        ++*count;
    }
    return CL_OK;
}

template <typename C>
int IsHex(const C* text, int32_t length)
{
    if (!text || length == 0 || length < -1)
        return 0;
    // Parity is not tested: "ABC" passes here though HexToBytes refuses it.
    for (uint32_t i = 0; length == -1 ? text[i] != 0 : i < static_cast<uint32_t>(length); ++i)
        if (HexNibbleValue(text[i]) < 0)
            return 0;
    return 1;
}

} // namespace

ClErrorCode StrBytesToHex(const void* data, uint32_t length, char* out, uint32_t* outLen)
{
    return BytesToHex(data, length, out, outLen);
}

ClErrorCode StrBytesToHexW(const void* data, uint32_t length, wchar_t* out, uint32_t* outLen)
{
    return BytesToHex(data, length, out, outLen);
}

ClErrorCode HexToBytes(const char* text, int32_t textLen, uint8_t* out, uint32_t* count)
{
    return HexToBytesT(text, textLen, out, count);
}

ClErrorCode HexToBytesW(const wchar_t* text, int32_t textLen, uint8_t* out, uint32_t* count)
{
    return HexToBytesT(text, textLen, out, count);
}

int StrIsHexA(const char* text, int32_t length) { return IsHex(text, length); }
int StrIsHexW(const wchar_t* text, int32_t length) { return IsHex(text, length); }
