// test-locales: zh_CN.UTF-8 zh_TW.UTF-8 hi_IN.UTF-8
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <string>

#include "common/base/code_page.h"

// The ANSI cases run in the program's own locale: the plain run (code page
// 1252) and the zh_CN (936), zh_TW (950) and hi_IN runs (a locale without an
// ANSI code page of its own, so the ANSI code page is UTF-8) each check theirs.

namespace {
const wchar_t kZhongWen[] = L"\x4E2D\x6587"; // the two characters for "Chinese"
// The same two characters in three encodings: three bytes each in UTF-8, two each in GBK and Big5.
const char kUtf8[] = "\xE4\xB8\xAD\xE6\x96\x87";
const char kGbk[] = "\xD6\xD0\xCE\xC4";
const char kBig5[] = "\xA4\xA4\xA4\xE5";

// Converts in two calls: a null output asks for the size, then the text is written into a string
// of exactly that size. If the query fails, its code stays in `rc` and the result is empty.
// Otherwise `rc` is that of the second call.
std::string Narrow(const wchar_t* text, uint32_t cp, ClErrorCode* rc)
{
    uint32_t n = 0;
    *rc = CodePageFromWide(text, cp, nullptr, &n);
    if (*rc)
        return std::string();
    // The filler makes a byte that the conversion left unwritten show up in the comparison.
    std::string out(n, '\xCC');
    *rc = CodePageFromWide(text, cp, &out[0], &n);
    EXPECT_EQ(out.size(), n);
    // n includes the terminator, which is dropped here. The test for 0 keeps n - 1 from wrapping
    // to a huge length.
    return out.substr(0, n ? n - 1 : 0);
}

// The same two steps in the other direction, with n counting wide characters instead of bytes.
std::wstring Wide(const char* text, uint32_t cp, ClErrorCode* rc)
{
    uint32_t n = 0;
    *rc = CodePageToWide(text, cp, nullptr, &n);
    if (*rc)
        return std::wstring();
    std::wstring out(n, L'\xCCCC');
    *rc = CodePageToWide(text, cp, &out[0], &n);
    EXPECT_EQ(out.size(), n);
    return out.substr(0, n ? n - 1 : 0);
}

// Goes from bytes to bytes. n counts output bytes in the target code page, so it can differ from
// the input length: six UTF-8 bytes become four in Big5.
std::string Convert(const char* text, uint32_t from, uint32_t to, ClErrorCode* rc)
{
    uint32_t n = 0;
    *rc = CodePageConvert(text, from, to, nullptr, &n);
    if (*rc)
        return std::string();
    std::string out(n, '\xCC');
    *rc = CodePageConvert(text, from, to, &out[0], &n);
    return out.substr(0, n ? n - 1 : 0);
}
} // namespace

TEST(CodePage, Names)
{
    EXPECT_STREQ("", CodePageName(0));
    EXPECT_STREQ("GB18030", CodePageName(54936));
    EXPECT_STREQ("CP950", CodePageName(950));
    EXPECT_STREQ("UTF-8", CodePageName(65001));
    // 936 and 1252 have no entry, and the refusal test shows the conversions reject them as well.
    // Code page 0 does have an entry, with an empty name.
    EXPECT_EQ(nullptr, CodePageName(936));
    EXPECT_EQ(nullptr, CodePageName(1252));
}

TEST(CodePage, RoundTripsUtf8AndBig5)
{
    struct Case { uint32_t cp; const char* bytes; };
    const Case cases[] = {{65001, kUtf8}, {950, kBig5}};
    for (const Case& c : cases) {
        ClErrorCode rc;
        EXPECT_EQ(c.bytes, Narrow(kZhongWen, c.cp, &rc)) << c.cp;
        EXPECT_EQ(CL_OK, rc);
        EXPECT_EQ(std::wstring(kZhongWen), Wide(c.bytes, c.cp, &rc)) << c.cp;
        EXPECT_EQ(CL_OK, rc);
    }
    ClErrorCode rc;
    EXPECT_EQ(kBig5, Convert(kUtf8, 65001, 950, &rc));
    EXPECT_EQ(CL_OK, rc);
    EXPECT_EQ(kUtf8, Convert(kBig5, 950, 65001, &rc));
    EXPECT_EQ(CL_OK, rc);
}

TEST(CodePage, Gb18030WhereTheSystemHasIt)
{
    ClErrorCode rc;
    // Which half of the test runs depends on whether the system has the code page installed.
    if (IsValidCodePage(54936)) {
        // GB18030 keeps the two-byte GBK codes, so the GBK bytes are the expected output.
        EXPECT_EQ(kGbk, Narrow(kZhongWen, 54936, &rc));
        EXPECT_EQ(CL_OK, rc);
        EXPECT_EQ(kUtf8, Convert(kGbk, 54936, 65001, &rc));
        return;
    }
    // Wine 8 lacks the code page: a clear failure, no output.
    uint32_t n = 77;
    char out[16];
    // n goes in as 77, so the 0 afterwards must have been written by the failing call.
    EXPECT_EQ(CL_ERR_BAD_DATA, CodePageFromWide(kZhongWen, 54936, out, &n));
    EXPECT_EQ(0u, n);
    n = 16;
    EXPECT_EQ(CL_ERR_BAD_DATA, CodePageConvert(kUtf8, 65001, 54936, out, &n));
    EXPECT_EQ(0u, n);
}

TEST(CodePage, SizeRules)
{
    uint32_t n = 0;
    ASSERT_EQ(CL_OK, CodePageFromWide(kZhongWen, 65001, nullptr, &n));
    EXPECT_EQ(7u, n) << "six bytes and the NUL";
    char out[8];
    memset(out, '#', sizeof out);
    // Six bytes would hold the text but not its terminator, so this counts as too short, and n
    // comes back as 7.
    n = 6;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, CodePageFromWide(kZhongWen, 65001, out, &n));
    EXPECT_EQ(7u, n);
    EXPECT_EQ('#', out[0]) << "a short output is not written";
    n = 0;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, CodePageFromWide(kZhongWen, 65001, out, &n))
        << "room 0 with an output is short, not a size query";
    EXPECT_EQ(7u, n);

    // Two characters and the terminator, so three elements are an exact fit and two are one short.
    wchar_t w[3];
    n = 2;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, CodePageToWide(kUtf8, 65001, w, &n));
    EXPECT_EQ(3u, n);
    n = 3;
    EXPECT_EQ(CL_OK, CodePageToWide(kUtf8, 65001, w, &n));
    EXPECT_EQ(std::wstring(kZhongWen), std::wstring(w));

    n = 3;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, CodePageConvert(kUtf8, 65001, 950, out, &n));
    // Two Big5 characters of two bytes each and the terminator.
    EXPECT_EQ(5u, n);
}

TEST(CodePage, Refusals)
{
    uint32_t n = 8;
    char out[8];
    wchar_t w[8];
    struct Case { const char* what; ClErrorCode rc; };
    // The conversions run while this table is being built, before the loop looks at them. They
    // share n, out and w, so just the return codes can be compared, not what the calls left
    // behind.
    const Case cases[] = {
        {"from wide 936", CodePageFromWide(kZhongWen, 936, out, &n)},
        {"from wide empty", CodePageFromWide(L"", 65001, out, &n)},
        {"from wide null", CodePageFromWide(nullptr, 65001, out, &n)},
        {"from wide null length", CodePageFromWide(kZhongWen, 65001, out, nullptr)},
        {"to wide 1252", CodePageToWide("a", 1252, w, &n)},
        {"to wide empty", CodePageToWide("", 65001, w, &n)},
        {"convert to 936", CodePageConvert(kUtf8, 65001, 936, out, &n)},
        {"convert from 936", CodePageConvert(kGbk, 936, 65001, out, &n)},
        {"convert empty", CodePageConvert("", 65001, 950, out, &n)},
        {"convert null length", CodePageConvert(kUtf8, 65001, 950, out, nullptr)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CL_ERR_INVALID_PARAM, c.rc) << c.what;
    // One more than a signed 32-bit int can hold. Such a size is refused even though the arguments
    // are otherwise valid.
    uint32_t big = 0x80000000u;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, CodePageFromWide(kZhongWen, 65001, out, &big));
}

TEST(CodePage, SameCodePageCopiesBytesUnchanged)
{
    // The literal is split because 'a', 'b' and 'c' are hex digits and would extend the \xFE
    // escape. The first two bytes cannot occur in UTF-8, so a decode and encode would not give
    // them back.
    const char notUtf8[] = "\xFF\xFE" "abc";
    uint32_t n = 0;
    ASSERT_EQ(CL_OK, CodePageConvert(notUtf8, 65001, 65001, nullptr, &n));
    // Two raw bytes, three letters and the terminator make 6.
    ASSERT_EQ(sizeof notUtf8, n);
    char out[sizeof notUtf8];
    ASSERT_EQ(CL_OK, CodePageConvert(notUtf8, 65001, 65001, out, &n));
    EXPECT_EQ(0, memcmp(notUtf8, out, sizeof notUtf8));
}

TEST(AnsiText, SizeQueryAndShortOutput)
{
    uint32_t n = 0;
    EXPECT_EQ(CL_OK, StrAnsiToWide("abc", nullptr, &n));
    EXPECT_EQ(4u, n) << "needed count includes the terminator";
    wchar_t w[4];
    n = 2;
    // These two functions report a short output with the Windows error code and leave the count
    // alone. The CodePage functions return CL_ERR_BUFFER_TOO_SMALL and store the needed count, so
    // a retry loop written for one kind does not work with the other.
    EXPECT_EQ(static_cast<ClErrorCode>(ERROR_INSUFFICIENT_BUFFER), StrAnsiToWide("abc", w, &n));
    EXPECT_EQ(2u, n) << "count unchanged on failure";
    // A count of 0 with an output is a short buffer. It is the null output that makes a call a
    // size query.
    n = 0;
    EXPECT_EQ(static_cast<ClErrorCode>(ERROR_INSUFFICIENT_BUFFER), StrAnsiToWide("abc", w, &n));
    // Has to be set again by hand, since the failed calls did not store the needed size.
    n = 4;
    EXPECT_EQ(CL_OK, StrAnsiToWide("abc", w, &n));
    EXPECT_EQ(std::wstring(L"abc"), std::wstring(w));
    EXPECT_EQ(4u, n);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, StrAnsiToWide("abc", w, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, StrAnsiToWide(nullptr, w, &n));

    n = 0;
    EXPECT_EQ(CL_OK, StrWideToAnsi(L"abc", nullptr, &n));
    EXPECT_EQ(4u, n);
    char a[4];
    n = 3;
    EXPECT_EQ(static_cast<ClErrorCode>(ERROR_INSUFFICIENT_BUFFER), StrWideToAnsi(L"abc", a, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, StrWideToAnsi(L"abc", a, nullptr));
}

TEST(AnsiText, RoundTripInTheSystemCodePage)
{
    struct Case { UINT acp; const char* ansi; const wchar_t* wide; };
    const Case cases[] = {
        {1252, "caf\xE9", L"caf\x00E9"},
        {936, kGbk, kZhongWen},
        {950, kBig5, kZhongWen},
        {65001, kUtf8, kZhongWen},
    };
    // Picks the row for the code page of this run. One run therefore checks one row, and the
    // locale runs together cover the others.
    const UINT acp = GetACP();
    const Case* c = nullptr;
    for (const Case& k : cases)
        if (k.acp == acp)
            c = &k;
    if (!c)
        GTEST_SKIP() << "no case for ANSI code page " << acp;

    wchar_t w[8];
    uint32_t n = 8;
    ASSERT_EQ(CL_OK, StrAnsiToWide(c->ansi, w, &n));
    EXPECT_EQ(std::wstring(c->wide), std::wstring(w));
    char a[16];
    // Goes in as the room in bytes and comes back as the bytes written with the terminator: 5 for
    // the 1252 row.
    n = sizeof a;
    ASSERT_EQ(CL_OK, StrWideToAnsi(w, a, &n));
    EXPECT_STREQ(c->ansi, a);
    EXPECT_EQ(strlen(c->ansi) + 1, n);

    // Code page 0 of the conversion table is the same system code page.
    ClErrorCode rc;
    EXPECT_EQ(std::wstring(c->wide), Wide(c->ansi, 0, &rc));
    // Goes from the system code page to UTF-8 and back, which must give the original bytes again.
    std::string utf8 = Convert(c->ansi, 0, 65001, &rc);
    EXPECT_EQ(CL_OK, rc);
    EXPECT_EQ(c->ansi, Convert(utf8.c_str(), 65001, 0, &rc));
}

TEST(AnsiText, LocaleRunsHaveTheirCodePage)
{
    // Guards the locale runs themselves: without it a run that silently kept
    // code page 1252 would skip the Chinese cases and still pass.
    const char* lc = getenv("LC_ALL");
    std::string locale = lc ? lc : "";
    // rfind with position 0 tests for a prefix, so "zh_CN.UTF-8" matches whatever encoding follows
    // the name.
    if (locale.rfind("zh_CN", 0) == 0)
        EXPECT_EQ(936u, GetACP());
    else if (locale.rfind("zh_TW", 0) == 0)
        EXPECT_EQ(950u, GetACP());
    else if (locale.rfind("hi_IN", 0) == 0)
        EXPECT_EQ(65001u, GetACP());
    else
        GTEST_SKIP() << "plain run";
}
