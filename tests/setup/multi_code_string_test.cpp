// test-locales: zh_CN.UTF-8 hi_IN.UTF-8
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <string>

#include "setup/multi_code_string.h"

namespace {
// Exercises MultiCodeString, which holds one text three times: the wide master m_wide, m_ansi in
// the system's code page and m_coded in the code page m_codePage. The tests change a string
// through constructors, appends, assignments, replacements and code page switches, then check the
// text and pass it to Consistent, which converts the master again through Windows and compares the
// copies. Conversions that fail and strings passed to themselves get cases of their own. The last
// test covers the free conversion and replacement helpers.
const wchar_t kZhongWen[] = L"\x4E2D\x6587";
// This and the next two constants are the text of kZhongWen in code pages 65001, 936 and 950, used
// as inputs and as expected results.
const char kUtf8[] = "\xE4\xB8\xAD\xE6\x96\x87";
const char kGbk[] = "\xD6\xD0\xCE\xC4";
const char kBig5[] = "\xA4\xA4\xA4\xE5";

// Converts through Windows directly, so that expected values do not come from the class under
// test. The length -1 includes the terminating null, so buf is a complete string on success. An
// unknown code page or a text needing more than 256 bytes gives the failure text, which then shows
// up as a mismatch.
std::string Narrow(const wchar_t* w, UINT cp)
{
    char buf[256];
    int n = WideCharToMultiByte(cp, 0, w, -1, buf, sizeof buf, nullptr, nullptr);
    return n > 0 ? std::string(buf) : std::string("<conversion failed>");
}

// The invariant: all three copies null (code page 65001), or all three the
// same text, the narrow ones made from the master by Windows itself.
::testing::AssertionResult Consistent(const MultiCodeString& s)
{
    if (!s.m_wide && !s.m_ansi && !s.m_coded) {
        // An empty string has one permitted state, so a code page asked for at construction must
        // not survive in it.
        if (s.m_codePage != 65001)
            return ::testing::AssertionFailure() << "empty with code page " << s.m_codePage;
        return ::testing::AssertionSuccess();
    }
    if (!s.m_wide || !s.m_ansi || !s.m_coded)
        return ::testing::AssertionFailure() << "some copies null";
    if (Narrow(s.m_wide, CP_ACP) != s.m_ansi)
        return ::testing::AssertionFailure() << "m_ansi differs from the master";
    if (Narrow(s.m_wide, s.m_codePage) != s.m_coded)
        return ::testing::AssertionFailure() << "m_coded differs from the master";
    return ::testing::AssertionSuccess();
}

// Copies the text into a std::wstring so that comparisons look at characters and not at pointers.
std::wstring W(const MultiCodeString& s) { return s.GetWide(); }
} // namespace

TEST(MultiCodeString, EmptyStates)
{
    MultiCodeString s;
    EXPECT_TRUE(Consistent(s));
    EXPECT_EQ(nullptr, s.m_wide);
    // The member is null but the getter returns an empty text, so callers of GetWide need no null
    // check.
    EXPECT_STREQ(L"", s.GetWide());
    MultiCodeString fromNull(static_cast<const wchar_t*>(nullptr), 950);
    EXPECT_TRUE(Consistent(fromNull));
    // The arguments are the text, the code page it is in and the code page for m_coded. The
    // requested 950 is dropped because the text is empty.
    MultiCodeString fromEmpty("", 65001, 950);
    EXPECT_TRUE(Consistent(fromEmpty));
    EXPECT_EQ(65001, fromEmpty.m_codePage);
}

TEST(MultiCodeString, NullAndEmptyAppendsChangeNothing)
{
    MultiCodeString s(kZhongWen, 950);
    // Comparing this pointer later shows that the buffer was left in place, which comparing the
    // text alone could not.
    const wchar_t* master = s.m_wide;
    s.AppendWide(nullptr).AppendWide(L"").AppendAnsi(nullptr).AppendAnsi("");
    // Append normally takes over the other string's code page; an empty one must not, or 950 would
    // turn into 65001 here.
    s.Append(MultiCodeString());
    s.AppendBytes(nullptr, 65001, 65001).AppendUtf16(L"", 65001);
    EXPECT_EQ(950, s.m_codePage) << "code page kept";
    EXPECT_EQ(master, s.m_wide) << "nothing rebuilt";
    EXPECT_STREQ(kBig5, s.m_coded);
    EXPECT_TRUE(Consistent(s));
}

TEST(MultiCodeString, ConstructorsAndAppends)
{
    // Bytes in Big5 go in and UTF-8 comes out in m_coded, with the wide master in between.
    MultiCodeString fromBig5(kBig5, 950, 65001);
    EXPECT_EQ(std::wstring(kZhongWen), W(fromBig5));
    EXPECT_STREQ(kUtf8, fromBig5.m_coded);
    EXPECT_TRUE(Consistent(fromBig5));

    MultiCodeString toBig5(kUtf8, 65001, 950);
    EXPECT_STREQ(kBig5, toBig5.m_coded);
    EXPECT_EQ(950, toBig5.m_codePage);

    MultiCodeString copy(toBig5);
    EXPECT_EQ(950, copy.m_codePage) << "a copy keeps the other's code page";
    EXPECT_NE(copy.m_wide, toBig5.m_wide) << "a copy owns its own text";
    EXPECT_TRUE(Consistent(copy));

    // The copy was in 950 until now; AppendWide puts m_coded back into UTF-8.
    copy.AppendWide(L"!");
    EXPECT_EQ(std::wstring(kZhongWen) + L"!", W(copy));
    EXPECT_EQ(65001, copy.m_codePage) << "appends rebuild in UTF-8";
    EXPECT_TRUE(Consistent(copy));

    MultiCodeString path(L"C:\\dir", 65001);
    // AppendAnsi works in UTF-8, then Append switches to the 950 of its argument, so the last call
    // decides the code page.
    path.AppendAnsi("\\file").Append(MultiCodeString(L".txt", 950));
    EXPECT_EQ(std::wstring(L"C:\\dir\\file.txt"), W(path));
    EXPECT_EQ(950, path.m_codePage) << "Append takes the other's code page";
    EXPECT_TRUE(Consistent(path));

    // Source and target are the same buffers here, so the old text has to be read before it is
    // released.
    path.Append(path);
    EXPECT_EQ(std::wstring(L"C:\\dir\\file.txtC:\\dir\\file.txt"), W(path)) << "appending itself";
    EXPECT_TRUE(Consistent(path));
}

TEST(MultiCodeString, Numbers)
{
    struct Case { int32_t v; const char* text; };
    // The smallest value is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied.
    const Case cases[] = {{-5, "-5"}, {0, "0"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const Case& c : cases) {
        MultiCodeString s(c.v);
        EXPECT_STREQ(c.text, s.m_ansi);
        EXPECT_STREQ(c.text, s.m_coded);
        EXPECT_EQ(std::string(c.text), Narrow(s.GetWide(), CP_UTF8));
        EXPECT_EQ(65001, s.m_codePage);
    }
}

TEST(MultiCodeString, Assigns)
{
    MultiCodeString s(kZhongWen, 950);
    s.AssignWide(L"abc");
    EXPECT_EQ(std::wstring(L"abc"), W(s));
    EXPECT_EQ(65001, s.m_codePage);
    // The argument points into the string's own buffer, which must not be freed before it has been
    // copied. The ANSI call below has the same hazard.
    s.AssignWide(s.m_wide);
    EXPECT_EQ(std::wstring(L"abc"), W(s)) << "assigning its own master";
    s.AssignAnsi(s.m_ansi);
    EXPECT_EQ(std::wstring(L"abc"), W(s)) << "assigning its own ANSI copy";
    s.AssignAnsi(nullptr);
    EXPECT_TRUE(Consistent(s));
    EXPECT_EQ(nullptr, s.m_wide);

    MultiCodeString other(kZhongWen, 950);
    s.Assign(other);
    EXPECT_EQ(950, s.m_codePage);
    EXPECT_STREQ(kBig5, s.m_coded);
    s.Assign(s);
    EXPECT_STREQ(kBig5, s.m_coded) << "self-assignment keeps the text";
    // Assigning an empty string also resets the code page from 950 to 65001, as Consistent
    // requires.
    s.Assign(MultiCodeString());
    EXPECT_TRUE(Consistent(s));
    EXPECT_EQ(nullptr, s.m_wide);
}

TEST(MultiCodeString, AssignAnsiInTheSystemCodePage)
{
    // One row per ANSI code page, because the same bytes mean different text under another one.
    // The row is picked by GetACP at run time, and a system matching none of them skips the test.
    struct Case { UINT acp; const char* ansi; const wchar_t* wide; const char* utf8; };
    const Case cases[] = {
        {1252, "caf\xE9", L"caf\x00E9", "caf\xC3\xA9"},
        {936, kGbk, kZhongWen, kUtf8},
        {65001, kUtf8, kZhongWen, kUtf8}, // a locale whose ANSI code page is UTF-8
    };
    const Case* c = nullptr;
    for (const Case& k : cases)
        if (k.acp == GetACP())
            c = &k;
    if (!c)
        GTEST_SKIP() << "no case for ANSI code page " << GetACP();
    MultiCodeString s;
    s.AssignAnsi(c->ansi);
    EXPECT_EQ(std::wstring(c->wide), W(s));
    EXPECT_STREQ(c->utf8, s.m_coded) << "m_coded is UTF-8";
    EXPECT_STREQ(c->ansi, s.m_ansi) << "round trip to the same ANSI text";
    EXPECT_TRUE(Consistent(s));
}

TEST(MultiCodeString, LocaleRunsHaveTheirCodePage)
{
    // Confirms that a locale run really has the code page it is meant to test: 936 for zh_CN and
    // 65001 for hi_IN. Without this, AssignAnsiInTheSystemCodePage could pass on the wrong row
    // unnoticed. An unset LC_ALL counts as a plain run.
    const char* lc = getenv("LC_ALL");
    std::string locale = lc ? lc : "";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (locale.rfind("zh_CN", 0) == 0)
        EXPECT_EQ(936u, GetACP());
    else if (locale.rfind("hi_IN", 0) == 0)
        EXPECT_EQ(65001u, GetACP());
    else
        GTEST_SKIP() << "plain run";
}

TEST(MultiCodeString, SetCodePage)
{
    MultiCodeString empty;
    // An empty string has nothing to convert: the call returns 0 and the page stays at 65001.
    EXPECT_EQ(0, empty.SetCodePage(936));
    EXPECT_EQ(65001, empty.m_codePage);

    MultiCodeString s(kZhongWen);
    // Only m_coded depends on the chosen code page. The saved pointers show that the other two
    // buffers are not reallocated, and the saved text shows that m_ansi is not rewritten in place.
    char* ansi = s.m_ansi;
    wchar_t* wide = s.m_wide;
    std::string ansiText = s.m_ansi;
    EXPECT_EQ(1, s.SetCodePage(936));
    EXPECT_EQ(936, s.m_codePage);
    EXPECT_STREQ(kGbk, s.m_coded);
    EXPECT_EQ(ansi, s.m_ansi);
    EXPECT_EQ(wide, s.m_wide);
    EXPECT_EQ(ansiText, s.m_ansi);
    EXPECT_EQ(1, s.SetCodePage(936)) << "already in it";

    EXPECT_EQ(0, s.SetCodePage(12345)) << "no such code page";
    EXPECT_EQ(936, s.m_codePage);
    EXPECT_STREQ(kGbk, s.m_coded) << "old copy stays";
    EXPECT_TRUE(Consistent(s));
}

TEST(MultiCodeString, FailedConversions)
{
    // The wide text itself is fine, but m_coded cannot be made in page 12345. Keeping only some
    // copies would break the invariant, so the whole string becomes empty.
    MultiCodeString badTarget(L"abc", 12345);
    EXPECT_TRUE(Consistent(badTarget)) << "copies not built: empty";
    EXPECT_EQ(nullptr, badTarget.m_wide);

    MultiCodeString s(L"keep", 950);
    // Here the source page is the unknown one, so there is nothing to append and the old text and
    // its page stay.
    s.AppendBytes("abc", 12345, 65001);
    EXPECT_EQ(std::wstring(L"keep"), W(s)) << "a text that cannot be read changes nothing";
    EXPECT_EQ(950, s.m_codePage);
}

TEST(MultiCodeString, ReplaceAll)
{
    struct Case { const wchar_t* text; const wchar_t* what; const wchar_t* by; const wchar_t* out; };
    // Matches are taken from the left and do not overlap: in "aaa" the first two letters become
    // "b" and the third stays, giving "ba". A null replacement deletes like an empty one, while a
    // null or empty search text changes nothing.
    const Case cases[] = {
        {L"aXa", L"a", L"aa", L"aaXaa"}, // a by containing what is not searched again
        {L"aa", L"aa", L"X", L"X"},
        {L"aaa", L"aa", L"b", L"ba"},
        {L"abcabc", L"b", L"", L"acac"},
        {L"abc", L"b", nullptr, L"ac"},
        {L"abc", L"", L"x", L"abc"},
        {L"abc", nullptr, L"x", L"abc"},
        {L"abc", L"zz", L"x", L"abc"},
    };
    for (const Case& c : cases) {
        MultiCodeString s(c.text, 950);
        s.ReplaceAll(c.what, c.by);
        EXPECT_EQ(std::wstring(c.out), W(s)) << c.text;
        EXPECT_EQ(950, s.m_codePage) << "code page kept";
        EXPECT_TRUE(Consistent(s));
    }
    MultiCodeString gone(L"aa", 950);
    gone.ReplaceAll(L"a", L"");
    EXPECT_EQ(nullptr, gone.m_wide);
    EXPECT_EQ(65001, gone.m_codePage) << "an empty result is the empty string";
    MultiCodeString empty;
    empty.ReplaceAll(L"", L"x");
    EXPECT_EQ(nullptr, empty.m_wide);
}

TEST(MultiCodeString, ReplaceAllFormsWithEmptyReplacement)
{
    MultiCodeString ansi(L"a-b-c");
    ansi.ReplaceAll("-", "");
    // Unlike the wide form, where an empty replacement deletes the matches, the ANSI form leaves
    // the text unchanged.
    EXPECT_EQ(std::wstring(L"a-b-c"), W(ansi)) << "the ANSI form cannot read an empty by";
    ansi.ReplaceAll("-", "+");
    EXPECT_EQ(std::wstring(L"a+b+c"), W(ansi));

    MultiCodeString strings(L"a-b-c");
    strings.ReplaceAll(MultiCodeString(L"-"), MultiCodeString());
    EXPECT_EQ(std::wstring(L"abc"), W(strings));
    // The search text lives in the string being rewritten, so it must stay readable until the
    // replacement is done.
    strings.ReplaceAll(strings, MultiCodeString(L"x"));
    EXPECT_EQ(std::wstring(L"x"), W(strings)) << "what is the string itself";
}

TEST(MultiCodeString, AllocHelpers)
{
    // Starts as a non-null dummy so that the null checks prove a failing call clears the output.
    // It is never dereferenced.
    char* narrow = reinterpret_cast<char*>(1);
    // An empty text gives 0 and no buffer, just like a failed conversion, so callers cannot tell
    // the two apart by the result.
    EXPECT_EQ(0, WideToMultiByteAlloc(L"", 65001, &narrow));
    EXPECT_EQ(nullptr, narrow);
    EXPECT_EQ(0, WideToMultiByteAlloc(L"x", 12345, &narrow));
    EXPECT_EQ(nullptr, narrow);
    EXPECT_EQ(0, WideToMultiByteAlloc(L"x", 65001, nullptr));
    ASSERT_EQ(1, WideToMultiByteAlloc(kZhongWen, 65001, &narrow));
    EXPECT_STREQ(kUtf8, narrow);
    // On success the caller owns the array and frees it with delete[].
    delete[] narrow;

    wchar_t* wide = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(0, MultiByteToWideAlloc(nullptr, 65001, &wide));
    EXPECT_EQ(nullptr, wide);
    ASSERT_EQ(1, MultiByteToWideAlloc(kBig5, 950, &wide));
    EXPECT_EQ(std::wstring(kZhongWen), std::wstring(wide));
    delete[] wide;

    std::wstring t = L"abab";
    WStringReplaceAll(t, L"", L"x");
    EXPECT_EQ(L"abab", t) << "an empty what changes nothing (and ends)";
    // The replacement contains the search text, so the search has to go on after the inserted part
    // or it would never end. The two matches in "abab" each become "abab", which gives eight
    // characters.
    WStringReplaceAll(t, L"ab", L"abab");
    EXPECT_EQ(L"abababab", t);
}
