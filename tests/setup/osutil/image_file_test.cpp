// Bytes of the loaded image read back from the program's file: found for
// initialised data of the image, refused for the heap, a section's
// uninitialised tail and ranges outside what was opened.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <vector>

#include "setup/osutil/image_file.h"

namespace {
// Initialised, read-only data of this program's image, long enough to cross
// pages.
struct Pattern {
    uint8_t bytes[20000];
};
constexpr Pattern MakePattern()
{
    Pattern p{};
    for (int i = 0; i < 20000; ++i)
        p.bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    return p;
}
const Pattern kPattern = MakePattern();
uint8_t g_zeroes[20000];  // uninitialised data: no bytes in the file
}

TEST(ImageFileRange, ReadsInitialisedImageBytesFromTheFile)
{
    CImageFileRange range;
    ASSERT_TRUE(range.Open(kPattern.bytes, sizeof(kPattern.bytes)));
    EXPECT_TRUE(range.IsOpen());
    std::vector<uint8_t> got(sizeof(kPattern.bytes), 0xCC);
    ASSERT_TRUE(range.Read(0, got.data(), static_cast<uint32_t>(got.size())));
    EXPECT_EQ(memcmp(got.data(), kPattern.bytes, got.size()), 0);
    uint8_t piece[100];
    ASSERT_TRUE(range.Read(12345, piece, sizeof(piece)));
    EXPECT_EQ(memcmp(piece, kPattern.bytes + 12345, sizeof(piece)), 0);
    // Nothing beyond the opened range, and no wrap-around.
    EXPECT_FALSE(range.Read(19990, piece, 11));
    EXPECT_FALSE(range.Read(20001, piece, 0));
    EXPECT_FALSE(range.Read(0xFFFFFFF0u, piece, 0x20));
    EXPECT_FALSE(range.Read(0, nullptr, 1));
    range.Close();
    EXPECT_FALSE(range.IsOpen());
    EXPECT_FALSE(range.Read(0, piece, 1));
}

TEST(ImageFileRange, RefusesWhatTheFileDoesNotHold)
{
    CImageFileRange range;
    std::vector<uint8_t> heap(kPattern.bytes, kPattern.bytes + sizeof(kPattern.bytes));
    EXPECT_FALSE(range.Open(heap.data(), static_cast<uint32_t>(heap.size())));
    EXPECT_FALSE(range.IsOpen());
    EXPECT_FALSE(range.Open(g_zeroes, sizeof(g_zeroes)));
    EXPECT_FALSE(range.Open(nullptr, 10));
    EXPECT_FALSE(range.Open(kPattern.bytes, 0));
    // A range running past the end of its section's file bytes.
    EXPECT_FALSE(range.Open(kPattern.bytes, 0x7FFFFFFFu));
    EXPECT_FALSE(range.IsOpen());
}
