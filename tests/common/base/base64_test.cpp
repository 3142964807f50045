/*
 * Checks base64 encoding and decoding in the standard and URL alphabets, at two levels. The lower
 * calls take an alphabet or table explicitly and return a length, with 0 meaning failure; the
 * decode wrappers return a status and follow the size-query rule. Most tests go through two small
 * helpers that size the buffers, so the tests of exact capacities call the functions directly.
 * Strictness depends on both the mode and the table, which is why the decoder cases name both.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/base/base64.h"

namespace {
using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Gives the encoder exactly the room it asks for: four characters for each started group of three
// bytes, plus a NUL. Four bytes give 4 * ((4 + 2) / 3) + 1 = 9. The 'X' fill makes the terminator
// check below meaningful.
std::string Enc(const char* alphabet, uint32_t pad, const Bytes& d)
{
    std::vector<char> out(4 * ((d.size() + 2) / 3) + 1, 'X');
    uint32_t n = Base64EncodeWith(alphabet, pad, d.data(), d.size(), out.data(), out.size());
    EXPECT_EQ(out[n], 0);
    return std::string(out.data(), n);
}

/* The table decoder with a roomy output; false on failure. */
bool Dec(const std::string& text, const uint8_t* table, uint32_t mode, Bytes* out)
{
    // Decoded data is never longer than its text, so capacity cannot be the reason for a failure
    // here. On failure the length is 0 and the result ends up empty.
    out->assign(text.size() + 3, 0);
    uint32_t n = Base64DecodeWith(text.data(), text.size(), out->data(), out->size(), table, mode);
    out->resize(n);
    return n != 0;
}

// Bytes 0..255, encoded with `openssl base64 -A`.
const char kAllBytes[] =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";
}

TEST(Base64, Rfc4648VectorsBothAlphabetsWithAndWithoutPadding)
{
    struct { const char* plain; const char* padded; } v[] = {
        {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : v) {
        // For a text without '=', find answers npos and substr keeps all of it, so "Zm9v" is its
        // own bare form.
        std::string padded = c.padded, bare = padded.substr(0, padded.find('='));
        EXPECT_EQ(Enc(Base64StandardAlphabet, 1, B(c.plain)), padded) << c.plain;
        char out[16];
        EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(c.plain), strlen(c.plain), out, sizeof out),
                  padded.size());
        EXPECT_EQ(std::string(out), padded);
        // None of these vectors contains a character on which the alphabets differ, so the URL
        // encoder must give the same text as the standard one.
        EXPECT_EQ(Base64UrlEncode(reinterpret_cast<const uint8_t*>(c.plain), strlen(c.plain), 1, out, sizeof out),
                  padded.size());
        EXPECT_EQ(std::string(out), padded);
        // Only the flag's low byte counts.
        EXPECT_EQ(Base64UrlEncode(reinterpret_cast<const uint8_t*>(c.plain), strlen(c.plain), 0x100, out, sizeof out),
                  bare.size());
        EXPECT_EQ(std::string(out), bare);

        Bytes d;
        // Padded text with the standard table and bare text with the URL table are valid in both
        // modes; the combinations that depend on the mode are in DecoderModes.
        for (uint32_t mode : {BASE64_MODE_STRICT, BASE64_MODE_LENIENT}) {
            EXPECT_TRUE(Dec(padded, Base64StandardTable(), mode, &d));
            EXPECT_EQ(d, B(c.plain)) << padded;
            EXPECT_TRUE(Dec(bare, Base64UrlTable(), mode, &d));
            EXPECT_EQ(d, B(c.plain)) << bare;
        }
    }
    // Where the alphabets differ.
    const Bytes hi = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(Enc(Base64StandardAlphabet, 1, hi), "+/+/");
    EXPECT_EQ(Enc(Base64UrlAlphabet, 1, hi), "-_-_");
    Bytes d;
    EXPECT_FALSE(Dec("-_-_", Base64StandardTable(), BASE64_MODE_STRICT, &d));
    EXPECT_TRUE(Dec("-_-_", Base64UrlTable(), BASE64_MODE_STRICT, &d));
    EXPECT_EQ(d, hi);
}

TEST(Base64, AllByteValuesMatchOpenssl)
{
    // 256 is 85 groups of three and one byte over, so the text also ends in a partly filled,
    // padded group.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(Enc(Base64StandardAlphabet, 1, all), kAllBytes);
    Bytes d;
    ASSERT_TRUE(Dec(kAllBytes, Base64StandardTable(), BASE64_MODE_STRICT, &d));
    EXPECT_EQ(d, all);
}

TEST(Base64, EncoderNeedsThePaddedSizeEvenWithoutPadding)
{
    const Bytes d = B("f");        // padded size 4 + 1
    char out[8];
    // Without padding the text is only "Zg" and would fit in 3, yet a capacity of 4 is refused for
    // both settings and 5 is accepted.
    for (uint32_t pad : {1u, 0u}) {
        memset(out, 'X', sizeof out);
        EXPECT_EQ(Base64EncodeWith(Base64UrlAlphabet, pad, d.data(), 1, out, 4), 0u);
        EXPECT_EQ(out[0], 0);       // an empty text
        EXPECT_EQ(out[1], 'X');
        EXPECT_EQ(Base64EncodeWith(Base64UrlAlphabet, pad, d.data(), 1, out, 5), pad ? 4u : 2u);
    }
    // Refilled because bad arguments differ from a short buffer: they return 0 but leave the
    // output alone, where the short buffer gets an empty text.
    memset(out, 'X', sizeof out);
    EXPECT_EQ(Base64Encode(nullptr, 1, out, sizeof out), 0u);
    EXPECT_EQ(Base64Encode(d.data(), 0, out, sizeof out), 0u);
    EXPECT_EQ(Base64Encode(d.data(), 1, out, 0), 0u);
    EXPECT_EQ(Base64Encode(d.data(), 1, nullptr, 8), 0u);
    EXPECT_EQ(Base64EncodeWith(nullptr, 1, d.data(), 1, out, sizeof out), 0u);
    EXPECT_EQ(out[0], 'X');         // nothing written for these
}

TEST(Base64, DecoderModes)
{
    // A variable may carry this name because lookup before :: considers only namespaces, types and
    // templates, so std::string below still resolves.
    const uint8_t* std = Base64StandardTable();
    const uint8_t* url = Base64UrlTable();
    const uint32_t other = 2;       // strict for invalid bytes and data after '=', else lenient
    // A null expect means that the decoder must fail. The text is a std::string because some cases
    // hold NUL bytes that a C string would cut off.
    struct Case { const char* name; std::string text; const uint8_t* table; uint32_t mode; const char* expect; };
    // "Zg" in strict mode fails with the standard table but passes with the URL table, so the
    // table carries the padding rule. Five characters such as "Zm9vY" fail even in lenient mode,
    // since the last one brings 6 bits and cannot fill a byte. A length of 5 for "Zg==" takes in
    // the literal's own NUL: it is ignored at the end in the looser modes, but a NUL before the
    // padding is an invalid byte.
    const Case cases[] = {
        {"std strict needs its padding", "Zg", std, BASE64_MODE_STRICT, nullptr},
        {"std strict short padding", "Zg=", std, BASE64_MODE_STRICT, nullptr},
        {"url strict without padding", "Zg", url, BASE64_MODE_STRICT, "f"},
        {"std lenient without padding", "Zg", std, BASE64_MODE_LENIENT, "f"},
        {"strict space", "Zm9v YmFy", std, BASE64_MODE_STRICT, nullptr},
        {"strict line break", "Zm9v\r\nYmFy", std, BASE64_MODE_STRICT, nullptr},
        {"lenient white space", "Zm9v\r\n\tYmFy ", std, BASE64_MODE_LENIENT, "foobar"},
        {"lenient invalid bytes", "Zm9v*Ym.Fy!", std, BASE64_MODE_LENIENT, "foobar"},
        {"strict invalid byte", "Zm9v*YmFy", std, BASE64_MODE_STRICT, nullptr},
        {"strict data after pad", "Zm9v=YmFy", std, BASE64_MODE_STRICT, nullptr},
        {"lenient data after pad", "Zm9v=YmFy", std, BASE64_MODE_LENIENT, "foobar"},
        {"one value left over", "Zm9vY", std, BASE64_MODE_LENIENT, nullptr},
        {"lenient trailing NUL", std::string("Zg==", 5), std, BASE64_MODE_LENIENT, "f"},
        {"strict trailing NUL", std::string("Zg==", 5), std, BASE64_MODE_STRICT, nullptr},
        {"inner NUL is invalid", std::string("Zg\0==", 5), std, other, nullptr},
        {"other: white space", "Zm9v YmFy", std, other, "foobar"},
        {"other: trailing NUL", std::string("Zg==", 5), std, other, "f"},
        {"other: missing padding", "Zg", std, other, "f"},
        {"other: invalid", "Zm9v*YmFy", std, other, nullptr},
        {"other: data after pad", "Zm9v=YmFy", std, other, nullptr},
    };
    for (const auto& c : cases) {
        Bytes d;
        bool ok = Dec(c.text, c.table, c.mode, &d);
        EXPECT_EQ(ok, c.expect != nullptr) << c.name;
        // Checks expect again because the comparison would otherwise build a string from a null
        // pointer when a decode succeeds unexpectedly.
        if (ok && c.expect) { EXPECT_EQ(d, B(c.expect)) << c.name; }
    }
}

TEST(Base64, DecoderCapacityAndArguments)
{
    uint8_t out[8] = {0};
    const uint8_t* t = Base64StandardTable();
    // Exactly the decoded length is enough; unlike the encoder, the decoder needs no room for a
    // terminator.
    EXPECT_EQ(Base64DecodeWith("Zm9vYg==", 8, out, 4, t, BASE64_MODE_STRICT), 4u);
    EXPECT_EQ(Base64DecodeWith("Zm9vYg==", 8, out, 3, t, BASE64_MODE_STRICT), 0u);  // last byte does not fit
    EXPECT_EQ(Base64DecodeWith("Zm9v", 4, out, 2, t, BASE64_MODE_STRICT), 0u);
    EXPECT_EQ(Base64DecodeWith(nullptr, 4, out, 8, t, BASE64_MODE_STRICT), 0u);
    EXPECT_EQ(Base64DecodeWith("Zm9v", 0, out, 8, t, BASE64_MODE_STRICT), 0u);
    EXPECT_EQ(Base64DecodeWith("Zm9v", 4, nullptr, 8, t, BASE64_MODE_STRICT), 0u);
    EXPECT_EQ(Base64DecodeWith("Zm9v", 4, out, 8, nullptr, BASE64_MODE_STRICT), 0u);
}

TEST(Base64, DecodeFollowsTheSizeQueryRule)
{
    uint32_t n = 0;
    // With no output buffer the incoming size does not matter; 0 still gives CL_OK and the needed
    // length.
    EXPECT_EQ(Base64Decode("Zm9vYg==", 8, nullptr, &n), CL_OK);
    EXPECT_EQ(n, 4u);                          // the exact length, not 3 x 8 / 4
    uint8_t out[8];
    memset(out, 0xCC, sizeof out);
    n = 3;
    EXPECT_EQ(Base64Decode("Zm9vYg==", 8, out, &n), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(out[0], 0xCC);                   // nothing written
    // The size is both input and output, so it is set again before a call whose capacity matters.
    n = 4;
    EXPECT_EQ(Base64Decode("Zm9vYg==", 8, out, &n), CL_OK);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "foob");
    // The byte after the data keeps its fill, so no terminator is added.
    EXPECT_EQ(out[4], 0xCC);

    n = sizeof out;
    // The capacity is ample, so the error comes from the text: the standard wrapper insists on
    // padding, while the URL wrapper below accepts the same two characters.
    EXPECT_EQ(Base64Decode("Zg", 2, out, &n), CL_ERR_BAD_DATA);
    n = sizeof out;
    EXPECT_EQ(Base64UrlDecode("Zg", 2, out, &n), CL_OK);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(out[0], 'f');
    n = sizeof out;
    // Accepting missing padding does not make the URL wrapper lenient; a space is still bad data.
    EXPECT_EQ(Base64UrlDecode("Zm9v YmFy", 9, out, &n), CL_ERR_BAD_DATA);
    EXPECT_EQ(Base64Decode("Zg==", 4, out, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Base64Decode(nullptr, 4, out, &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Base64Decode("Zg==", 0, out, &n), CL_ERR_INVALID_PARAM);
}
