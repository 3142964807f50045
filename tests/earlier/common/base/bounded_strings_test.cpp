// Bounded strings of the earlier library: the count limit, cut wide
// formatting, and the run time's tokenizer.
#include <gtest/gtest.h>

#include <string.h>
#include <wchar.h>

#include <string>
#include <thread>

#include "common/base/bounded_strings.h"

namespace {

// The limit is checked before the buffer is touched: after six calls with a count of 0x80000000
// both buffers still read "keep", although "x" would have fitted.
TEST(EarlierStrings, CountsAboveTheLimitWriteNothing)
{
    char a[8] = "keep";
    wchar_t w[8] = L"keep";
    const uint32_t over = 0x80000000u;
    EXPECT_EQ(StrCopyA(a, over, "x"), 0);
    EXPECT_EQ(StrAppendA(a, over, "x"), 0);
    EXPECT_EQ(StrPrintfA(a, over, "%d", 1), 0);
    EXPECT_EQ(StrCopyW(w, over, L"x"), 0);
    EXPECT_EQ(StrAppendW(w, over, L"x"), 0);
    EXPECT_EQ(StrPrintfW(w, over, L"%d", 1), 0);
    EXPECT_STREQ(a, "keep");
    EXPECT_STREQ(w, L"keep");
    EXPECT_EQ(StrCopyA(a, 0, "x"), 0);
    EXPECT_EQ(StrAppendA(a, 0, "x"), 0);
    // The limit itself is taken (the texts are short).
    EXPECT_EQ(StrCopyA(a, 0x7FFFFFFFu, "ab"), 1);
    // The count is only an upper bound. "abcd" and its terminator take five of the eight bytes,
    // and padding up to the count would overrun the array.
    EXPECT_EQ(StrAppendA(a, 0x7FFFFFFFu, "cd"), 1);
    EXPECT_STREQ(a, "abcd");
}

// Sizes count characters with the terminator included, so 12345 printed into size 4 leaves "123"
// and returns 0, while size 5 takes "abcd" whole and returns 1.
TEST(EarlierStrings, CopyAppendAndFormatTable)
{
    struct Case {
        const char* what;
        int (*call)(wchar_t* out, uint32_t size);
        uint32_t size;
        int ok;
        const wchar_t* text;
    } cases[] = {
        {"printf cut", [](wchar_t* o, uint32_t s) { return StrPrintfW(o, s, L"%d", 12345); }, 4, 0, L"123"},
        {"printf fits", [](wchar_t* o, uint32_t s) { return StrPrintfW(o, s, L"%d", 123); }, 4, 1, L"123"},
        {"copy cut", [](wchar_t* o, uint32_t s) { return StrCopyW(o, s, L"abcd"); }, 4, 0, L"abc"},
        {"copy fits", [](wchar_t* o, uint32_t s) { return StrCopyW(o, s, L"abcd"); }, 5, 1, L"abcd"},
        {"append cut", [](wchar_t* o, uint32_t s) { StrCopyW(o, s, L"ab"); return StrAppendW(o, s, L"cd"); }, 4, 0, L"abc"},
        {"append empty to full", [](wchar_t* o, uint32_t s) { StrCopyW(o, s, L"abc"); return StrAppendW(o, s, L""); }, 4, 1, L"abc"},
    };
    for (const Case& c : cases) {
        wchar_t out[16];
        // With no null in the buffer beforehand, the comparison passes only if the call wrote the
        // terminator itself, also when it cut the text.
        wmemset(out, L'#', 16);
        EXPECT_EQ(c.call(out, c.size), c.ok) << c.what;
        EXPECT_STREQ(out, c.text) << c.what;
    }
    // A destination without a terminator within its size is not touched.
    char raw[4] = {'a', 'b', 'c', 'd'};
    // All four bytes are in use, so there is no end to append at. The check uses memcmp because
    // raw is not a terminated string.
    EXPECT_EQ(StrAppendA(raw, 4, "x"), 0);
    EXPECT_EQ(memcmp(raw, "abcd", 4), 0);
}

TEST(EarlierStrings, TokenizerKeepsItsPlacePerThread)
{
    // Leading, doubled and trailing separators give no empty tokens: this text yields "a", "b" and
    // then null.
    char text[] = ",a,,b,";
    EXPECT_STREQ(StrTokenize(text, ","), "a");
    // Another thread's tokens do not move this thread's position.
    std::thread other([] {
        char mine[] = "x y z";
        EXPECT_STREQ(StrTokenize(mine, " "), "x");
        EXPECT_STREQ(StrTokenize(nullptr, " "), "y");
    });
    // Joining here places the other thread's calls between this thread's first and second token,
    // where a shared position would show.
    other.join();
    EXPECT_STREQ(StrTokenize(nullptr, ","), "b");
    EXPECT_EQ(StrTokenize(nullptr, ","), nullptr);
    EXPECT_EQ(StrTokenize(text, nullptr), nullptr);
    char many[] = "k1=v1;k2=v2";
    // Each character of the set separates on its own, and passing a new text drops the old
    // position.
    EXPECT_STREQ(StrTokenize(many, "=;"), "k1");
    EXPECT_STREQ(StrTokenize(nullptr, "=;"), "v1");
    EXPECT_STREQ(StrTokenize(nullptr, "=;"), "k2");
}

TEST(EarlierStrings, CaseAndLengths)
{
    char a[] = "ABC-xyz";
    // The count stops the change after two characters, so the C stays upper case.
    EXPECT_STREQ(StrToLowerA(a, 2), "abC-xyz");
    wchar_t w[] = L"\u00C4BC";
    // A count beyond the text stops at its terminator, and the letter outside ASCII keeps its
    // case.
    EXPECT_STREQ(StrToLowerW(w, 10), L"\u00C4bc");
    EXPECT_EQ(StrCompareNoCaseA("Hello", "hELLO"), 0);
    EXPECT_EQ(StrCompareNoCaseW(nullptr, L""), 0);
    EXPECT_EQ(StrLengthW(L"four"), 4u);
    EXPECT_EQ(StrLengthBoundedA("four", 2), 2u);
}

} // namespace
