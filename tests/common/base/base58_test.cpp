/*
 * Checks the base58 encoder against known texts and against its size-query contract. Each vector
 * is encoded twice: first with no output buffer to learn the size, then into a buffer of exactly
 * that size. The size counts the terminating NUL throughout.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/base/base58.h"

namespace {
// Expects an even number of digits; a single digit left at the end is dropped.
std::vector<uint8_t> Hex(const std::string& s)
{
    std::vector<uint8_t> b;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return b;
}
}

// Published Bitcoin base58 encode vectors, and leading zero bytes.
TEST(Base58, Vectors)
{
    // Each leading zero byte becomes one '1' ahead of the encoded number: 000001 gives "11" for
    // its two zero bytes and "2" for the value 1, hence "112".
    struct { const char* hex; const char* text; } v[] = {
        {"61", "2g"},
        {"626262", "a3gV"},
        {"636363", "aPEr"},
        {"73696d706c792061206c6f6e6720737472696e67", "2cFupjhnEsSn59qHXstmK2ffpLv2"},
        {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
        {"516b6fcd0f", "ABnLTmg"},
        {"bf4f89001e670274dd", "3SEo3LWLoPntC"},
        {"572e4794", "3EFU7m"},
        {"ecac89cad93923c02321", "EJDM8drfXA6uyA"},
        {"10c8511e", "Rt5zm"},
        {"00000000000000000000", "1111111111"},
        {"000001", "112"},
        {"00", "1"},
        {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
         "JEKNVnkbo3jma5nREBBJCDoXFVeKkD56V3xKrvRmWxFG"},
    };
    for (const auto& c : v) {
        std::vector<uint8_t> d = Hex(c.hex);
        uint32_t n = 0;
        ASSERT_EQ(Base58Encode(d.data(), d.size(), nullptr, &n), CL_OK) << c.hex;
        EXPECT_EQ(n, strlen(c.text) + 1) << c.hex;
        // Filled with 'X' so that the text comparison also depends on the encoder writing its own
        // terminator.
        std::vector<char> out(n, 'X');
        ASSERT_EQ(Base58Encode(d.data(), d.size(), out.data(), &n), CL_OK) << c.hex;
        EXPECT_EQ(n, strlen(c.text) + 1);
        EXPECT_STREQ(out.data(), c.text);
    }
}

TEST(Base58, SizeQueryAndArguments)
{
    const uint8_t d[] = {0x00, 0x61};          // "12g"
    char out[8];
    memset(out, 'X', sizeof out);
    // One short of the 4 needed for "12g" and its NUL. The call must report 4 and leave the buffer
    // as it was.
    uint32_t n = 3;
    EXPECT_EQ(Base58Encode(d, 2, out, &n), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(out[0], 'X');
    n = 4;
    EXPECT_EQ(Base58Encode(d, 2, out, &n), CL_OK);
    EXPECT_STREQ(out, "12g");
    EXPECT_EQ(Base58Encode(nullptr, 2, out, &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Base58Encode(d, 0, out, &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Base58Encode(d, 2, out, nullptr), CL_ERR_INVALID_PARAM);
}
