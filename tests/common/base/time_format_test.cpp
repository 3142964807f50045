/*
 * Checks how a date and time is turned into text by a pattern, how large a buffer that takes, and
 * which inputs are refused. Format makes the usual pair of calls, a size query with a null buffer
 * and then the real one, and the tests compare its text and size. The buffer limits are tried by
 * direct calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/time_format.h"

namespace {
// Month, day, minute and second have one digit, so padded and unpadded tokens give different text,
// such as 03 and 3 for MM and M.
DateTime At(uint16_t hour, uint16_t minute = 7)
{
    DateTime t = {};
    t.year = 2024; t.month = 3; t.day = 5; t.dayOfWeek = 2;
    t.hour = hour; t.minute = minute; t.second = 9; t.millisecond = 45; t.microsecond = 678;
    return t;
}

/* Formats through the size query; returns the text and the needed size. */
std::string Format(const DateTime& t, const char* pattern, uint32_t* needed = nullptr)
{
    uint32_t n = 0;
    EXPECT_EQ(TimeFormat(&t, pattern, nullptr, &n), CL_OK) << pattern;
    std::vector<char> out(n, 'X');
    uint32_t m = n;
    EXPECT_EQ(TimeFormat(&t, pattern, out.data(), &m), CL_OK) << pattern;
    EXPECT_EQ(m, n);
    if (needed)
        *needed = n;
    return std::string(out.data());
}
}

TEST(TimeFormat, Patterns)
{
    // A run of letters is used up by the longer token first: YYYYYY is YYYY then YY, giving 2024
    // and 24, and a seventh Y is left as a literal.
    struct { uint16_t hour; const char* pattern; const char* text; } cases[] = {
        {14, "YYYY-MM-DD HH:mm:ss.SSS", "2024-03-05 14:07:09.045"},
        {14, "h:m tt", "2:7 PM"},
        {14, "h:m t", "2:7 P"},
        {14, "YY", "24"},
        {14, "Y", "Y"},
        {14, "YYY", "24Y"},
        {14, "YYYYYY", "202424"},
        {14, "YYYYYYY", "202424Y"},
        {14, "DD.MM.YYYY", "05.03.2024"},
        {14, "D/M", "5/3"},
        {14, "MMM", "033"},
        {14, "MD", "35"},          // in the fixed order: both expand
        {14, "DM", "5M"},          // M is earlier in the order: a literal this round
        {14, "ssmm", "09m7"},
        {14, "SS uuu SSSS", "SS 678 045S"},
        {14, "Hello", "14ello"},
        {14, "[x] %d %n %s", "[x] %d %n %9"},  // no printf format reaches the formatter
        {0, "hh tt", "12 AM"},
        {12, "hh tt", "12 PM"},
        {13, "hh h H", "01 1 13"},
        {11, "h t", "11 A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(At(c.hour), c.pattern), c.text) << c.pattern;
}

TEST(TimeFormat, NeededSizes)
{
    const DateTime t = At(14);
    uint32_t n = 0;
    EXPECT_EQ(Format(t, nullptr, &n), "2024-03-05 14:07:09");
    EXPECT_EQ(n, 20u);                                     // text + 1
    EXPECT_EQ(Format(t, "", &n), "2024-03-05 14:07:09");
    EXPECT_EQ(n, 20u);
    EXPECT_EQ(Format(t, "HH:mm", &n), "14:07");
    EXPECT_EQ(n, 7u);                                      // text + 2

    char out[8];
    memset(out, 'X', sizeof out);
    uint32_t m = 7;
    ASSERT_EQ(TimeFormat(&t, "HH:mm", out, &m), CL_OK);
    // The comparison covers all seven bytes, so both NULs behind the five characters are checked.
    EXPECT_EQ(std::string(out, 7), std::string("14:07\0\0", 7));
    EXPECT_EQ(out[7], 'X');
    // The text and one NUL would fit into 6 bytes, yet the call is refused: the stated need of 7
    // is what counts.
    m = 6;
    memset(out, 'X', sizeof out);
    EXPECT_EQ(TimeFormat(&t, "HH:mm", out, &m), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(m, 7u);
    EXPECT_EQ(out[0], 'X');
}

TEST(TimeFormat, Refusals)
{
    DateTime t = At(14);
    uint32_t n = 64;
    char out[64];
    EXPECT_EQ(TimeFormat(&t, "HH", out, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(TimeFormat(nullptr, "HH", out, &n), CL_ERR_INVALID_PARAM);
    // 30 February is refused although the pattern asks for the hour alone.
    t.day = 30;
    t.month = 2;
    EXPECT_EQ(TimeFormat(&t, "HH", out, &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(TimeFormat(&t, nullptr, out, &n), CL_ERR_INVALID_PARAM);
}
