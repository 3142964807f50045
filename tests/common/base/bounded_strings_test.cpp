/*
 * Checks the bounded string functions on narrow and wide text: copy, append, format, compare, case
 * change, length, tokenizing, size query and slash masking. The copy, append and format tests walk
 * a table of sizes, and each row runs first on a narrow buffer and then on a wide one with the
 * same expected text. A result of 1 means the whole text fitted, 0 that it was cut or the call
 * refused. Cut text is still terminated inside `size`, and the element at index `size` must keep
 * its fill value. The tests share just the two fill constants, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "common/base/bounded_strings.h"

namespace {
// Buffers are prefilled and carry a guard element behind `size`, so a write
// past the bound or a missing terminator shows.
constexpr char kFill = '#';
constexpr wchar_t kFillW = L'#';
}

TEST(StrCopy, TruncationAndBounds)
{
    // `size` counts elements including the terminator and must stay below 8, because the checks
    // read the guard at index `size` of an 8-element buffer.
    struct Case { const char* src; uint32_t size; int ok; const char* out; };
    const Case cases[] = {
        {"abcd", 4, 0, "abc"},   // one short: cut and terminated
        {"abcd", 5, 1, "abcd"},  // exact fit
        {"abcd", 1, 0, ""},
        {"", 1, 1, ""},
    };
    for (const Case& c : cases) {
        char buf[8];
        memset(buf, kFill, sizeof buf);
        // With "abcd" and size 4, three characters and the terminator fill indexes 0 to 3, the
        // result is 0 and index 4 still holds '#'.
        EXPECT_EQ(c.ok, StrCopyA(buf, c.size, c.src)) << c.src << " size " << c.size;
        EXPECT_STREQ(c.out, buf);
        EXPECT_EQ(kFill, buf[c.size]) << "wrote past size";

        wchar_t w[8];
        wmemset(w, kFillW, 8);
        // Widening char by char is enough here because the table holds plain ASCII.
        std::wstring ws(c.src, c.src + strlen(c.src)), wout(c.out, c.out + strlen(c.out));
        EXPECT_EQ(c.ok, StrCopyW(w, c.size, ws.c_str()));
        EXPECT_EQ(wout, std::wstring(w));
        EXPECT_EQ(kFillW, w[c.size]);
    }
    char buf[4] = {kFill, kFill, kFill, kFill};
    // A null destination, a size of 0 and a null source are each refused with 0, the same value as
    // a cut copy, so callers cannot tell the two apart by the result.
    EXPECT_EQ(0, StrCopyA(nullptr, 4, "a"));
    EXPECT_EQ(0, StrCopyA(buf, 0, "a"));
    EXPECT_EQ(0, StrCopyA(buf, 4, nullptr));
    EXPECT_EQ(kFill, buf[0]) << "refused copy must write nothing";
}

TEST(StrAppend, TruncationAndBounds)
{
    struct Case { const char* start; uint32_t size; const char* text; int ok; const char* out; };
    const Case cases[] = {
        {"ab", 5, "cd", 1, "abcd"},   // exact fit
        {"ab", 4, "cd", 0, "abc"},    // one short
        {"abc", 4, "d", 0, "abc"},    // already size - 1 long
        {"abc", 4, "", 1, "abc"},     // empty text always fits
        {"", 3, "xy", 1, "xy"},
    };
    for (const Case& c : cases) {
        char buf[8];
        memset(buf, kFill, sizeof buf);
        // The start text is placed with its terminator before the append. It has to fit in `size`
        // elements, or it would overwrite the guard itself: "abc" with size 4 uses indexes 0 to 3.
        strcpy(buf, c.start);
        EXPECT_EQ(c.ok, StrAppendA(buf, c.size, c.text)) << c.start << "+" << c.text;
        EXPECT_STREQ(c.out, buf);
        EXPECT_EQ(kFill, buf[c.size]);

        wchar_t w[8];
        wmemset(w, kFillW, 8);
        std::wstring ws(c.start, c.start + strlen(c.start));
        wcscpy(w, ws.c_str());
        std::wstring wt(c.text, c.text + strlen(c.text)), wout(c.out, c.out + strlen(c.out));
        EXPECT_EQ(c.ok, StrAppendW(w, c.size, wt.c_str()));
        EXPECT_EQ(wout, std::wstring(w));
        EXPECT_EQ(kFillW, w[c.size]);
    }
}

TEST(StrAppend, UnterminatedDestinationIsNotReadPastItsSize)
{
    // Four bytes without a terminator, followed by text that an unbounded
    // measure would run into and append behind.
    char buf[12] = {'a', 'b', 'c', 'd', 'e', 'f', 0, kFill, kFill, kFill, kFill, 0};
    // No terminator lies in the first four bytes, so the append has no valid end to write at. It
    // returns 0 and leaves the buffer alone instead of finding the zero behind 'f'.
    EXPECT_EQ(0, StrAppendA(buf, 4, "x"));
    // Compares all 12 bytes, including the '#' bytes behind the inner zero, where a string
    // comparison would stop too early.
    EXPECT_EQ(0, memcmp(buf, "abcdef\0####", 12));
    wchar_t w[8] = {L'a', L'b', L'c', L'd', 0, kFillW, kFillW, 0};
    // The same rule for wide text: the terminator at index 4 lies outside size 3, so it does not
    // count.
    EXPECT_EQ(0, StrAppendW(w, 3, L"x"));
    EXPECT_EQ(std::wstring(L"abcd"), std::wstring(w));
    EXPECT_EQ(0, StrAppendA(nullptr, 4, "x"));
    EXPECT_EQ(0, StrAppendA(buf, 0, "x"));
    EXPECT_EQ(0, StrAppendA(buf, 12, nullptr));
}

TEST(StrPrintf, TruncationBothWidths)
{
    // Sizes stay below 10, the buffer length, so that index `size` is a readable guard. Size 1 has
    // room for the terminator alone and gives an empty string with result 0.
    struct Case { uint32_t size; int value; int ok; const char* out; };
    const Case cases[] = {
        {4, 123, 1, "123"},   // three characters in size 4: exact fit
        {4, 1234, 0, "123"},  // four characters: cut
        {5, 1234, 1, "1234"},
        {1, 7, 0, ""},
        {8, 5, 1, "5"},
    };
    for (const Case& c : cases) {
        char buf[10];
        memset(buf, kFill, sizeof buf);
        EXPECT_EQ(c.ok, StrPrintfA(buf, c.size, "%d", c.value)) << c.value << " in " << c.size;
        EXPECT_STREQ(c.out, buf);
        EXPECT_EQ(kFill, buf[c.size]);

        wchar_t w[10];
        wmemset(w, kFillW, 10);
        std::wstring wout(c.out, c.out + strlen(c.out));
        EXPECT_EQ(c.ok, StrPrintfW(w, c.size, L"%d", c.value));
        EXPECT_EQ(wout, std::wstring(w));
        EXPECT_EQ(kFillW, w[c.size]);
    }
    char buf[4] = {kFill, kFill, kFill, kFill};
    // A size with the top bit set is refused before anything is written. The buffer has just four
    // bytes, and the last check shows that the first is untouched.
    EXPECT_EQ(0, StrPrintfA(buf, 0x80000000u, "x"));
    EXPECT_EQ(0, StrPrintfA(buf, 4, nullptr));
    EXPECT_EQ(0, StrPrintfA(nullptr, 4, "x"));
    EXPECT_EQ(kFill, buf[0]);
}

TEST(StrPrintf, WideFormatTakesWideStrings)
{
    wchar_t w[32];
    // Follows the Microsoft meaning of the format letters: in a wide format %s takes wide text and
    // %S narrow text, while %ls is wide in either. Standard C would read %s as narrow here.
    ASSERT_EQ(1, StrPrintfW(w, 32, L"%s-%S-%ls", L"wide", "narrow", L"ls"));
    EXPECT_EQ(std::wstring(L"wide-narrow-ls"), std::wstring(w));
    char a[32];
    // In a narrow format the two letters swap roles, so %S takes the wide argument.
    ASSERT_EQ(1, StrPrintfA(a, 32, "%s-%S", "narrow", L"wide"));
    EXPECT_STREQ("narrow-wide", a);
}

TEST(StrCompare, NullSafeAndCase)
{
    // A null pointer compares like an empty string: equal to "" and to another null, and less than
    // "a".
    EXPECT_EQ(0, StrCompareA(nullptr, ""));
    EXPECT_EQ(0, StrCompareA(nullptr, nullptr));
    EXPECT_EQ(-1, StrCompareA(nullptr, "a"));
    // 0xE9 is 233 and 'e' is 101. Compared as signed chars, 0xE9 would be -23 and sort first.
    EXPECT_EQ(1, StrCompareA("\xE9", "e")) << "bytes compare unsigned";
    EXPECT_EQ(-1, StrCompareA("ab", "abc"));
    EXPECT_EQ(0, StrCompareNoCaseA("Hello World", "hELLO wORLD"));
    EXPECT_EQ(0, StrCompareNoCaseA(nullptr, ""));
    // Case is folded before ordering: 'a' comes before 'b'. The raw bytes 0x61 and 0x42 would give
    // the opposite sign.
    EXPECT_LT(StrCompareNoCaseA("a", "B"), 0);
    EXPECT_EQ(0, StrCompareNoCaseW(L"MiXeD", L"mixed"));
    EXPECT_EQ(0, StrCompareNoCaseW(L"", nullptr));
    EXPECT_EQ(0, StrCompareW(nullptr, L""));
    EXPECT_GT(StrCompareW(L"b", L"a"), 0);
}

TEST(MemCompare, Table)
{
    // The expected value is exact, not just a sign. It is the difference of the first unequal
    // bytes, or the length difference when the shorter block matches the start of the longer:
    // "abcd" against "ab" gives 4 - 2 = 2. A null block counts as length 0 whatever length is
    // passed with it, so null with length 5 equals "".
    struct Case { const char* a; uint32_t la; const char* b; uint32_t lb; bool noCase; int expect; };
    const Case cases[] = {
        {"ab", 2, "abc", 3, false, -1},    // length difference
        {"b", 1, "a", 1, false, 1},        // 0x62 - 0x61
        {"A", 1, "a", 1, true, 0},
        {"A", 1, "a", 1, false, 0x41 - 0x61},
        {"\xFF", 1, "\x01", 1, false, 0xFE}, // unsigned difference
        {nullptr, 5, "", 0, false, 0},     // both empty
        {nullptr, 0, "a", 1, false, -1},
        {"a", 1, nullptr, 3, false, 1},
        {"abcd", 4, "ab", 2, true, 2},
    };
    for (const Case& c : cases) {
        int got = c.noCase ? MemCompareNoCase(c.a, c.la, c.b, c.lb) : MemCompare(c.a, c.la, c.b, c.lb);
        EXPECT_EQ(c.expect, got) << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
    }
}

TEST(StrCase, AsciiOnlyAndCounted)
{
    char a[] = "AbC\xC9xYz";
    // The count is an upper limit. 100 is far more than the seven characters, so the conversion
    // has to stop at the terminator. The return value is the buffer that was passed in.
    EXPECT_EQ(a, StrToLowerA(a, 100));
    EXPECT_STREQ("abc\xC9xyz", a) << "bytes above 0x7F stay";
    // Count 2 raises just 'a' and 'b'. The next call with count 0 changes nothing, so the same
    // text is expected again.
    EXPECT_STREQ("ABc\xC9xyz", StrToUpperA(a, 2));
    EXPECT_STREQ("ABc\xC9xyz", StrToUpperA(a, 0));
    EXPECT_EQ(nullptr, StrToLowerA(nullptr, 3));

    // The literal is split because 'A' and 'b' are hex digits and would otherwise become part of
    // the \x0416 escape.
    wchar_t w[] = L"\x00C9\x0416" L"Ab";
    StrToLowerW(w, 10);
    EXPECT_EQ(std::wstring(L"\x00C9\x0416" L"ab"), std::wstring(w)) << "non-ASCII letters stay";
    StrToUpperW(w, 10);
    EXPECT_EQ(std::wstring(L"\x00C9\x0416" L"AB"), std::wstring(w));
}

TEST(StrLength, NullAndBounded)
{
    EXPECT_EQ(0u, StrLengthA(nullptr));
    EXPECT_EQ(3u, StrLengthA("abc"));
    EXPECT_EQ(0u, StrLengthW(nullptr));
    EXPECT_EQ(2u, StrLengthW(L"ab"));
    // The array has no terminator, so the bound alone must end the count at 3.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(3u, StrLengthBoundedA(unterminated, 3));
    EXPECT_EQ(2u, StrLengthBoundedA("ab", 10));
    // The bound also limits terminated text: "ab" with bound 1 has length 1.
    EXPECT_EQ(1u, StrLengthBoundedW(L"ab", 1));
    EXPECT_EQ(0u, StrLengthBoundedW(nullptr, 1));
}

TEST(StrTokenize, SkipsEmptyTokensAndEnds)
{
    // Has to be a writable array, since the tokenizer ends each token by putting a terminator into
    // the text. Indexes: 'a' is 1, 'b' is 4, the final zero is 6.
    char text[] = ",a,,b,";
    char* cursor = nullptr;
    char* t = StrTokenize(text, ",", &cursor);
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ("a", t);
    // Null text means continue from the cursor. The two commas between 'a' and 'b' give no empty
    // token.
    t = StrTokenize(nullptr, ",", &cursor);
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ("b", t);
    EXPECT_EQ(nullptr, StrTokenize(nullptr, ",", &cursor));
    EXPECT_EQ(text + 6, cursor) << "stays on the terminator";
    // Calling again after the end is allowed and returns null again, because the cursor still
    // points at the terminator.
    EXPECT_EQ(nullptr, StrTokenize(nullptr, ",", &cursor));

    char last[] = "1.2.840";
    cursor = nullptr;
    std::string joined;
    for (char* p = StrTokenize(last, ".", &cursor); p; p = StrTokenize(nullptr, ".", &cursor))
        joined += std::string(p) + "|";
    EXPECT_EQ("1|2|840|", joined);

    char only[] = ",,,";
    cursor = nullptr;
    EXPECT_EQ(nullptr, StrTokenize(only, ",", &cursor));
    // A missing delimiter set or a missing cursor gives null rather than a token.
    EXPECT_EQ(nullptr, StrTokenize(only, nullptr, &cursor));
    EXPECT_EQ(nullptr, StrTokenize(only, ",", nullptr));
    cursor = nullptr;
    // Null text with a null cursor has no position to continue from.
    EXPECT_EQ(nullptr, StrTokenize(nullptr, ",", &cursor));
}

TEST(StrCopyTextOut, SizeQuery)
{
    uint32_t n = 0;
    // A null output asks for the size: three characters and the terminator make 4.
    EXPECT_EQ(CL_OK, StrCopyTextOut("abc", nullptr, &n));
    EXPECT_EQ(4u, n);
    char buf[4];
    n = 3;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, StrCopyTextOut("abc", buf, &n));
    EXPECT_EQ(4u, n);
    // The failed call above has stored 4 in n, so the same variable can be passed straight to the
    // retry.
    EXPECT_EQ(CL_OK, StrCopyTextOut("abc", buf, &n));
    EXPECT_STREQ("abc", buf);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, StrCopyTextOut(nullptr, buf, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, StrCopyTextOut("abc", buf, nullptr));
}

TEST(StrMaskSlashes, BoundedCopy)
{
    char buf[16];
    memset(buf, kFill, sizeof buf);
    // A backslash and a forward slash both become 'A', one for one, so the length stays the same.
    EXPECT_EQ(1, StrMaskSlashesA("C:\\a/b", buf, sizeof buf));
    EXPECT_STREQ("C:AaAb", buf);
    memset(buf, kFill, sizeof buf);
    // Size 4 holds the two masked backslashes, 's' and the terminator. The rest is dropped and the
    // result is 0.
    EXPECT_EQ(0, StrMaskSlashesA("\\\\srv\\share", buf, 4));
    EXPECT_STREQ("AAs", buf);
    EXPECT_EQ(kFill, buf[4]);
    EXPECT_EQ(0, StrMaskSlashesA(nullptr, buf, 4));
    EXPECT_EQ(0, StrMaskSlashesA("x", nullptr, 4));
}
