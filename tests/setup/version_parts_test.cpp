// Version texts, packing and comparison.
#include <gtest/gtest.h>

#include "setup/version_parts.h"

namespace {

VersionParts V(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    VersionParts v = {a, b, c, d};
    return v;
}

TEST(VersionParts, ParseTable)
{
    struct Case {
        const wchar_t* text;
        int ok;
        uint32_t low, high;
    } cases[] = {
        {L"1.2.3.4", 1, 0x00030004, 0x00010002},
        {L"1,2.3,4", 1, 0x00030004, 0x00010002},
        {L" 1 . 2 . 3 . 4 ", 1, 0x00030004, 0x00010002},
        {L"65537.0.0.1", 1, 0x00000001, 0x00010000},
        {L"0.0.0.0", 1, 0, 0},
        {L"4294901761.0.0.0", 1, 0, 0xFFFF0000},  // saturated, then cut to 16 bits
        {L"65535.65535.65535.65535", 1, 0xFFFFFFFF, 0xFFFFFFFF},
        {L"1.2.3", 0, 0, 0},
        {L"1.2.3.4.5", 0, 0, 0},
        {L".1.2.3", 0, 0, 0},
        {L"1.2.3.", 0, 0, 0},
        {L"1..2.3", 0, 0, 0},
        {L"1.2.3.4a", 0, 0, 0},
        {L"-1.2.3.4", 0, 0, 0},
        {L"", 0, 0, 0},
        {L"   ", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Recognisable fill values, so that a write made before a refusal shows up.
        uint32_t out[2] = {0xAAAA, 0xBBBB};
        EXPECT_EQ(ParseVersionText(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out[0], c.low) << c.text;
            EXPECT_EQ(out[1], c.high) << c.text;
        } else {
            EXPECT_EQ(out[0], 0xAAAAu) << c.text;  // untouched on refusal
        }
    }
    uint32_t out[2];
    EXPECT_EQ(ParseVersionText(nullptr, out), 0);
    EXPECT_EQ(ParseVersionText(L"1.2.3.4", nullptr), 0);
}

TEST(VersionParts, CompareTable)
{
    // Parts compare as numbers, not as text, so 1.2 sorts below 1.10. In the spill row, 65536 in
    // the second part carries into the first and equals 1.0.0.0.
    struct Case {
        VersionParts a, b;
        int expected;
    } cases[] = {
        {V(1, 2, 3, 4), V(1, 2, 3, 4), 0},
        {V(1, 2, 3, 4), V(1, 10, 0, 0), -1},
        {V(2, 0, 0, 0), V(1, 65535, 65535, 65535), 1},
        {V(0, 65536, 0, 0), V(1, 0, 0, 0), 0},  // unmasked parts spill over
        {V(0, 0, 0, 1), V(0, 0, 0, 0), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersion(c.a, c.b), c.expected);
    EXPECT_EQ(PackVersion(1, 2, 3, 4), 0x0001000200030004ull);
}

TEST(VersionParts, TextToParts)
{
    VersionParts v = V(9, 9, 9, 9);
    EXPECT_EQ(VersionTextToParts(L"6.3.0.5", &v), 0);
    EXPECT_EQ(CompareVersion(v, V(6, 3, 0, 5)), 0);
    EXPECT_EQ(VersionTextToParts(L"6.3", &v), -1);
    EXPECT_EQ(CompareVersion(v, V(0, 0, 0, 0)), 0);
    // The low word comes first, in the order of ParseVersionText's out[0] and out[1].
    UnpackVersion(0x00030004, 0x00010002, &v);
    EXPECT_EQ(CompareVersion(v, V(1, 2, 3, 4)), 0);
    UnpackVersion(1, 2, nullptr);  // ignored
}

}  // namespace
