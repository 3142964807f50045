/*
 * Checks the scanning helpers that skip leading blanks, find the first character of a set and
 * measure a line, with null and empty input among the cases.
 */
#include <gtest/gtest.h>

#include "common/base/char_scan.h"

TEST(StrSkipSpace, ControlAndSpaceOnly)
{
    const char* t = " \t\r\n\x01x";
    EXPECT_EQ(t + 5, StrSkipSpaceA(t));
    // 0xB0 is negative as a signed char and would pass a plain "not above space" test, so bytes
    // must be compared unsigned.
    const char* high = "\xB0\xA1 text"; // a double-byte character is text
    EXPECT_EQ(high, StrSkipSpaceA(high));
    const char* blank = "  ";
    EXPECT_EQ(blank + 2, StrSkipSpaceA(blank));
    EXPECT_EQ(nullptr, StrSkipSpaceA(nullptr));
    const wchar_t* w = L"  \x4E2D";
    EXPECT_EQ(w + 2, StrSkipSpaceW(w));
}

TEST(StrFindAny, FirstOfSet)
{
    const char* t = "abc;def,g";
    EXPECT_EQ(t + 3, StrFindAnyA(t, ",;"));
    EXPECT_EQ(nullptr, StrFindAnyA(t, "xyz"));
    EXPECT_EQ(nullptr, StrFindAnyA("", ","));
    EXPECT_EQ(nullptr, StrFindAnyA(nullptr, ","));
    const wchar_t* w = L"C:\\dir/file";
    EXPECT_EQ(w + 2, StrFindAnyW(w, L"/\\"));
}

TEST(StrLineLength, StopsAtLineEnd)
{
    EXPECT_EQ(3u, StrLineLengthA("abc\r\ndef"));
    EXPECT_EQ(2u, StrLineLengthA("ab\ncd"));
    EXPECT_EQ(4u, StrLineLengthA("abcd"));
    EXPECT_EQ(0u, StrLineLengthA(nullptr));
    EXPECT_EQ(1u, StrLineLengthW(L"a\rb"));
}
