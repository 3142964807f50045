// Registry data from script text: numbers and hex bytes.
#include <gtest/gtest.h>

#include <string.h>

#include "setup/osutil/registry_text.h"

namespace {

// These tests pin how script text becomes registry data: single hex digits, whole 32-bit numbers
// and strings of hex bytes. They need no registry, just tables of inputs with the expected code
// and value. Outputs are filled with a marker beforehand, so a test can tell a value that was
// written from one that was left alone. The parsers differ in this: a bad digit sets its output to
// 0, while a refused number or byte string leaves the output as it was.
TEST(RegistryText, HexDigits)
{
    const char* good = "0123456789ABCDEFabcdef";
    // Pairs with good by index: ten digits, then 10 to 15 for the capitals and again for the small
    // letters.
    const uint8_t values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (size_t i = 0; i < strlen(good); ++i) {
        uint8_t v = 99;
        EXPECT_EQ(HexDigitValue(good[i], &v), 1) << good[i];
        EXPECT_EQ(v, values[i]) << good[i];
    }
    // Mostly the neighbours of the valid ranges: '/' and ':' enclose the digits, '@' and 'G' the
    // capitals, '`' and 'g' the small letters.
    for (char c : {'g', 'G', ' ', '/', ':', '@', '`', '\0', '\xB5'}) {
        uint8_t v = 99;
        EXPECT_EQ(HexDigitValue(c, &v), 0) << (int)c;
        EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(HexDigitValue('1', nullptr), 0);
}

TEST(RegistryText, NumbersAreWholeUnsigned32BitTexts)
{
    // Unsigned texts reach 4294967295, but negative ones stop at -2147483648 and wrap, so -1
    // becomes 0xFFFFFFFF. A leading zero does not mean octal: "010" is 10. A sign before a hex
    // number is refused.
    struct Case {
        const char* text;
        ClErrorCode rc;
        uint32_t value;
    } cases[] = {
        {"1", 0, 1},
        {"0x10", 0, 16},
        {"0X1f", 0, 31},
        {"0xFFFFFFFF", 0, 0xFFFFFFFFu},
        {"0x00000000FF", 0, 255},
        {"2147483648", 0, 0x80000000u},
        {"4294967295", 0, 0xFFFFFFFFu},
        {"  42\t", 0, 42},
        {"+7", 0, 7},
        {"010", 0, 10},
        {"-1", 0, 0xFFFFFFFFu},
        {"-2147483648", 0, 0x80000000u},
        {"4294967296", CL_ERR_INVALID_PARAM, 0},
        {"0x100000000", CL_ERR_INVALID_PARAM, 0},
        {"-2147483649", CL_ERR_INVALID_PARAM, 0},
        {"", CL_ERR_INVALID_PARAM, 0},
        {"   ", CL_ERR_INVALID_PARAM, 0},
        {"abc", CL_ERR_INVALID_PARAM, 0},
        {"12abc", CL_ERR_INVALID_PARAM, 0},
        {"0x", CL_ERR_INVALID_PARAM, 0},
        {"0xG", CL_ERR_INVALID_PARAM, 0},
        {"-0x10", CL_ERR_INVALID_PARAM, 0},
        {"1 2", CL_ERR_INVALID_PARAM, 0},
        {"-", CL_ERR_INVALID_PARAM, 0},
        {"1.5", CL_ERR_INVALID_PARAM, 0},
    };
    for (const Case& c : cases) {
        uint32_t v = 0x5A5A5A5A;
        EXPECT_EQ(RegDwordFromText(c.text, &v), c.rc) << c.text;
        EXPECT_EQ(v, c.rc ? 0x5A5A5A5Au : c.value) << c.text;
    }
    uint32_t v;
    EXPECT_EQ(RegDwordFromText(nullptr, &v), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RegDwordFromText("1", nullptr), CL_ERR_INVALID_PARAM);
}

TEST(RegistryText, HexBytes)
{
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(RegBinaryFromHex("00a5Ff", out, sizeof(out)), 0u);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0xA5);
    EXPECT_EQ(out[2], 0xFF);
    EXPECT_EQ(out[3], 0xEE);
    // No digits need no room, so a null buffer is accepted here; with "01" below it is refused.
    EXPECT_EQ(RegBinaryFromHex("", nullptr, 0), 0u);

    // "abc" and "1" have an odd count of digits. "12 4" has an even length and a valid first pair,
    // so it shows that the whole text is checked before the first byte is stored.
    for (const char* bad : {"abc", "0g", "12 4", "zz", "1"}) {
        uint8_t keep[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(RegBinaryFromHex(bad, keep, sizeof(keep)), CL_ERR_INVALID_PARAM) << bad;
        EXPECT_EQ(keep[0], 0xEE) << bad;  // refused before anything is written
    }
    // Ten digits make five bytes, one more than out holds.
    EXPECT_EQ(RegBinaryFromHex("0102030405", out, sizeof(out)), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RegBinaryFromHex("01", nullptr, 4), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RegBinaryFromHex(nullptr, out, 4), CL_ERR_INVALID_PARAM);
}

}  // namespace
