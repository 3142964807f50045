/*
 * Checks the conversion of bytes to hex text and back, in ANSI and wide form, and the tests for
 * single digits. The strict converters take a count that holds the room on entry and the size
 * needed or produced on return, so the tests set it again wherever the room matters. Output
 * buffers are often prefilled with a marker, which shows how far a call wrote. The lenient forms
 * accept bad digits as 0 instead of failing.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/base/hex.h"

namespace {
using Bytes = std::vector<uint8_t>;
}

TEST(BytesToHex, UncheckedAndTrimmed)
{
    const uint8_t data[] = {0x00, 0x00, 0x1A, 0x2B, 0xff};
    char out[16];
    StrBytesToHexUnchecked(data, 5, out);
    EXPECT_STREQ("00001A2BFF", out);
    // Only four bytes are passed, so 0xFF is left out; the two leading zero bytes vanish from the
    // text. Input of zeros alone, as in the next call, leaves no digit at all.
    StrBytesToHexTrimmed(data, 4, out);
    EXPECT_STREQ("1A2B", out);
    StrBytesToHexTrimmed(data, 2, out);
    EXPECT_STREQ("", out);
}

TEST(BytesToHex, SizeRule)
{
    const uint8_t data[] = {0xDE, 0xAD, 0x01};
    char out[8];
    uint32_t n = 0;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, StrBytesToHex(data, 3, nullptr, &n)) << "null out, length in too small";
    EXPECT_EQ(7u, n);
    // n still holds the 7 stored by the refused call: 2 x 3 digits and the NUL. A caller can thus
    // ask for the size first and use the same variable for the real call.
    EXPECT_EQ(CL_OK, StrBytesToHex(data, 3, nullptr, &n)) << "null out, length in large enough";
    n = 6;
    memset(out, '#', sizeof out);
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, StrBytesToHex(data, 3, out, &n));
    EXPECT_EQ(7u, n);
    // The marker is still there: a refused conversion writes nothing, not even a NUL.
    EXPECT_EQ('#', out[0]);
    n = 7;
    EXPECT_EQ(CL_OK, StrBytesToHex(data, 3, out, &n));
    EXPECT_STREQ("DEAD01", out);
    EXPECT_EQ(7u, n);

    wchar_t w[8];
    // One more than needed; the call lowers it to the 7 characters used, NUL included.
    n = 8;
    EXPECT_EQ(CL_OK, StrBytesToHexW(data, 3, w, &n));
    EXPECT_EQ(std::wstring(L"DEAD01"), std::wstring(w));
    EXPECT_EQ(7u, n);

    EXPECT_EQ(CL_ERR_INVALID_PARAM, StrBytesToHex(nullptr, 3, out, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, StrBytesToHex(data, 0, out, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, StrBytesToHex(data, 3, out, nullptr));
    // In 32 bits the needed size would wrap to 1 and seem to fit. data has only 3 bytes, so the
    // refusal must come before any byte is read.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, StrBytesToHex(data, 0x80000000u, out, &n)) << "2 x length + 1 overflows";
}

TEST(HexToBytes, Table)
{
    // room goes in and count is expected back in the same variable. A len of -1 means text up to
    // its NUL, and bytes lists what must have been written at the front of the output.
    struct Case { const char* text; int32_t len; uint32_t room; ClErrorCode rc; uint32_t count; Bytes bytes; };
    const Case cases[] = {
        {"0aFf", -1, 4, CL_OK, 2, {0x0A, 0xFF}},
        {"0aFf99", 4, 4, CL_OK, 2, {0x0A, 0xFF}},          // counted text
        {"abc", -1, 4, CL_ERR_BAD_DATA, 0, {}},             // odd length, nothing written
        {"12g4", -1, 4, CL_ERR_BAD_DATA, 1, {0x12}},        // count = bytes before the bad digit
        {"1234", -1, 1, CL_ERR_BUFFER_TOO_SMALL, 2, {}},    // refused: room for one byte only
        {"", -1, 4, CL_ERR_INVALID_PARAM, 4, {}},
        {"12", 0, 4, CL_ERR_INVALID_PARAM, 4, {}},
        {"12", -2, 4, CL_ERR_INVALID_PARAM, 4, {}},
    };
    for (const Case& c : cases) {
        uint8_t out[4] = {0xCC, 0xCC, 0xCC, 0xCC};
        uint32_t count = c.room;
        EXPECT_EQ(c.rc, HexToBytes(c.text, c.len, out, &count)) << c.text;
        EXPECT_EQ(c.count, count) << c.text;
        // Past the expected bytes the 0xCC marker must remain, so writing too much fails as well.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(i < c.bytes.size() ? c.bytes[i] : 0xCC, out[i]) << c.text << " byte " << i;

        // Widening character by character works because the table's texts are plain ASCII.
        std::wstring w(c.text, c.text + strlen(c.text));
        uint8_t outW[4] = {0xCC, 0xCC, 0xCC, 0xCC};
        // The narrow call has overwritten the count, so the room is set again.
        count = c.room;
        EXPECT_EQ(c.rc, HexToBytesW(w.c_str(), c.len, outW, &count)) << c.text;
        EXPECT_EQ(0, memcmp(out, outW, 4));
    }
    uint32_t count = 99;
    // Without an output buffer the call only reports the size: 6 digits make 3 bytes.
    EXPECT_EQ(CL_OK, HexToBytes("a1b2c3", -1, nullptr, &count));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, HexToBytes(nullptr, -1, nullptr, &count));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, HexToBytes("12", -1, nullptr, nullptr));
    uint8_t b[2];
    count = 2;
    // The escape is the single character U+0661, an Arabic-Indic digit one, so the text has an
    // even length and can fail only on the digit itself.
    EXPECT_EQ(CL_ERR_BAD_DATA, HexToBytesW(L"1\x0661", -1, b, &count)) << "only ASCII digits";
}

TEST(HexToBytesLenient, PairsOddTailAndRoom)
{
    uint8_t out[4] = {0xCC, 0xCC, 0xCC, 0xCC};
    EXPECT_EQ(2u, HexToBytesLenient("1zA", out, 4));
    EXPECT_EQ(0x10, out[0]) << "a non-digit reads as 0";
    EXPECT_EQ(0xA0, out[1]) << "odd last character is the high half";
    EXPECT_EQ(0xCC, out[2]);
    EXPECT_EQ(0u, HexToBytesLenient("123456", out, 2)) << "does not fit: refused";
    EXPECT_EQ(0xCC, out[2]);
    EXPECT_EQ(0u, HexToBytesLenient("", out, 4));
    EXPECT_EQ(0u, HexToBytesLenient(nullptr, out, 4));
}

TEST(HexDigits, NibblesAndTests)
{
    EXPECT_EQ(0, HexNibbleValue('0'));
    EXPECT_EQ(15, HexNibbleValue('f'));
    EXPECT_EQ(11, HexNibbleValue('B'));
    // Masking to 8 bits accepts the mark for "no digit" whether it is returned as -1 or as 255.
    EXPECT_EQ(0xFF, HexNibbleValue('g') & 0xFF);
    EXPECT_EQ(0xFF, HexNibbleValue(0xE9) & 0xFF);
    EXPECT_EQ(0, HexDigitLenient('x'));
    EXPECT_EQ(12, HexDigitLenient('c'));

    EXPECT_EQ(1, StrIsHexA("0123456789abcdefABCDEF", -1));
    EXPECT_EQ(1, StrIsHexA("", -1));
    EXPECT_EQ(0, StrIsHexA("12 3", -1));
    // With a count of 2 the trailing "zz" is not looked at.
    EXPECT_EQ(1, StrIsHexA("12zz", 2));
    EXPECT_EQ(0, StrIsHexA("12", 0));
    EXPECT_EQ(0, StrIsHexA(nullptr, -1));
    EXPECT_EQ(1, StrIsHexW(L"Ff00", -1));
    EXPECT_EQ(0, StrIsHexW(L"F\x00C9", -1));
}
