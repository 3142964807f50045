// test-prefixes: win64 win32
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string>

#include "common/base/date_time.h"

namespace {
// The weekday stands between day and hour in the argument list, with 0 for Sunday. Fields not
// passed, the reserved ones included, start at 0.
DateTime Dt(uint16_t y, uint16_t mo, uint16_t d, uint16_t dow, uint16_t h, uint16_t mi, uint16_t s,
            uint16_t ms = 0, uint16_t us = 0)
{
    DateTime t = {};
    t.year = y; t.month = mo; t.day = d; t.dayOfWeek = dow;
    t.hour = h; t.minute = mi; t.second = s; t.millisecond = ms; t.microsecond = us;
    return t;
}

// Prints the weekday and the reserved fields too. Comparing two of these strings therefore checks
// them along with the date, and a failure prints both times in readable form.
std::string Show(const DateTime& t)
{
    char s[80];
    snprintf(s, sizeof s, "%04u-%02u-%02u(%u) %02u:%02u:%02u.%03u.%03u r%u%u%u%u", t.year, t.month,
             t.day, t.dayOfWeek, t.hour, t.minute, t.second, t.millisecond, t.microsecond,
             t.reserved[0], t.reserved[1], t.reserved[2], t.reserved[3]);
    return s;
}

// 1970-01-01 in time-value units: 11644473600 seconds after 1601-01-01.
const uint64_t kUnixEpoch = 11644473600ull * 1000000;

/* The zone the harness chose for this run ("" when none). */
std::string Zone()
{
    char v[64];
    DWORD n = GetEnvironmentVariableA("TZ", v, sizeof v);
    // The call returns 0 when the variable is missing and the needed size when the buffer is too
    // small. Both cases give "".
    return n && n < sizeof v ? std::string(v) : std::string();
}
}

TEST(TimeIsValid, Table)
{
    // A valid time is answered with the pointer that was passed in, which the loop turns into a
    // bool. Second 60 is allowed as a leap second, 61 is not, and weekdays run from 0 to 6.
    struct { DateTime t; bool valid; const char* name; } cases[] = {
        {Dt(2000, 2, 29, 2, 0, 0, 0), true, "29 Feb 2000 (by 400)"},
        {Dt(2024, 2, 29, 4, 0, 0, 0), true, "29 Feb 2024"},
        {Dt(1900, 2, 29, 4, 0, 0, 0), false, "29 Feb 1900 (by 100)"},
        {Dt(2023, 2, 29, 3, 0, 0, 0), false, "29 Feb 2023"},
        {Dt(2023, 4, 31, 1, 0, 0, 0), false, "31 April"},
        {Dt(2023, 12, 31, 0, 23, 59, 60, 999, 999), true, "leap second, all maxima"},
        {Dt(1899, 12, 31, 0, 0, 0, 0), false, "year 1899"},
        {Dt(1900, 1, 1, 1, 0, 0, 0), true, "year 1900"},
        {Dt(2023, 0, 1, 0, 0, 0, 0), false, "month 0"},
        {Dt(2023, 13, 1, 0, 0, 0, 0), false, "month 13"},
        {Dt(2023, 1, 0, 0, 0, 0, 0), false, "day 0"},
        {Dt(2023, 1, 1, 7, 0, 0, 0), false, "day of week 7"},
        {Dt(2023, 1, 1, 0, 24, 0, 0), false, "hour 24"},
        {Dt(2023, 1, 1, 0, 0, 60, 0), false, "minute 60"},
        {Dt(2023, 1, 1, 0, 0, 0, 61), false, "second 61"},
        {Dt(2023, 1, 1, 0, 0, 0, 0, 1000), false, "millisecond 1000"},
        {Dt(2023, 1, 1, 0, 0, 0, 0, 0, 1000), false, "microsecond 1000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeIsValid(&c.t) == &c.t, c.valid) << c.name;
    EXPECT_EQ(TimeIsValid(nullptr), nullptr);
}

TEST(TimeMicros, KnownInstants)
{
    DateTime t;
    // Value 0 is the start of the Windows file time count.
    ASSERT_EQ(TimeFromMicros(0, &t), CL_OK);
    EXPECT_EQ(Show(t), Show(Dt(1601, 1, 1, 1, 0, 0, 0)));        // a Monday
    // The 123456 microseconds split into 123 in the millisecond field and 456 in the microsecond
    // field.
    ASSERT_EQ(TimeFromMicros(kUnixEpoch + 123456, &t), CL_OK);
    EXPECT_EQ(Show(t), Show(Dt(1970, 1, 1, 4, 0, 0, 0, 123, 456)));
    // 2024-03-05 14:07:09.045678 = 1709647629 s after 1970.
    const uint64_t v = kUnixEpoch + 1709647629ull * 1000000 + 45678;
    ASSERT_EQ(TimeFromMicros(v, &t), CL_OK);
    EXPECT_EQ(Show(t), Show(Dt(2024, 3, 5, 2, 14, 7, 9, 45, 678)));
    uint64_t back = 0;
    t.dayOfWeek = 6;                                              // not read
    // The weekday is wrong for this date, 6 instead of 2, and the conversion still succeeds with
    // the same value.
    ASSERT_EQ(TimeToMicros(&t, &back), CL_OK);
    EXPECT_EQ(back, v);

    // A file time counts steps of 100 ns, ten to a microsecond. The division drops the last digit,
    // so 123456789 comes back as 123456780.
    EXPECT_EQ(TimeFileTimeToMicros(123456789), 12345678u);
    EXPECT_EQ(TimeMicrosToFileTime(12345678), 123456780u);
}

TEST(TimeMicros, Failures)
{
    DateTime t;
    EXPECT_EQ(TimeFromMicros(0, nullptr), CL_ERR_INVALID_PARAM);
    // The largest signed 64-bit file time in microseconds. Scaled by ten it ends in 5800, below
    // the limit that ends in 5807. One microsecond more ends in 5810 and is refused.
    const uint64_t last = 0x7FFFFFFFFFFFFFFFull / 10;              // the last convertible file time
    EXPECT_EQ(TimeFromMicros(last, &t), CL_OK);
    EXPECT_EQ(t.year, 30828);
    EXPECT_EQ(TimeFromMicros(last + 1, &t), CL_ERR_BAD_DATA);
    EXPECT_EQ(TimeFromMicros(~0ull, &t), CL_ERR_BAD_DATA);         // would wrap when scaled

    uint64_t v = 0;
    DateTime leap = Dt(2016, 12, 31, 6, 23, 59, 60);
    // Two different failures: second 60 passes the field check but the system conversion rejects
    // it, giving bad data. 29 February 2023 below fails the field check and is an invalid
    // parameter.
    EXPECT_EQ(TimeToMicros(&leap, &v), CL_ERR_BAD_DATA);           // valid, but not for the system
    DateTime bad = Dt(2023, 2, 29, 0, 0, 0, 0);
    EXPECT_EQ(TimeToMicros(&bad, &v), CL_ERR_INVALID_PARAM);
    DateTime ok = Dt(2023, 2, 28, 0, 0, 0, 0);
    EXPECT_EQ(TimeToMicros(&ok, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(TimeToMicros(nullptr, &v), CL_ERR_INVALID_PARAM);
    // The four failed calls above have left the output value alone.
    EXPECT_EQ(v, 0u);

    EXPECT_EQ(TimeUtcToLocal(&bad), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(TimeUtcToLocal(nullptr), CL_ERR_INVALID_PARAM);
    // Kept to show that a failed conversion in place does not leave a half-changed time.
    DateTime leapCopy = leap;
    EXPECT_EQ(TimeUtcToLocal(&leap), CL_ERR_BAD_DATA);
    EXPECT_EQ(Show(leap), Show(leapCopy));                         // untouched
    EXPECT_EQ(TimeUtcToLocalMicros(nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(TimeLocalToUtcMicros(nullptr), CL_ERR_INVALID_PARAM);
    v = ~0ull;
    EXPECT_EQ(TimeUtcToLocalMicros(&v), CL_ERR_BAD_DATA);
    EXPECT_EQ(v, ~0ull);
}

TEST(TimeNow, MatchesTheSystemClock)
{
    SYSTEMTIME st;
    GetSystemTime(&st);
    FILETIME f;
    SystemTimeToFileTime(&st, &f);
    // Joins the two 32-bit halves and divides by ten to get from 100 ns steps to microseconds.
    const uint64_t sys = ((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10;
    const uint64_t now = TimeNowMicros();
    // Subtracts the smaller from the larger, because an unsigned difference the wrong way round
    // would wrap. A minute of slack covers the time between the two clock reads.
    EXPECT_LT(now > sys ? now - sys : sys - now, 60ull * 1000000);   // a scaling fault is years off

    DateTime utc, local;
    ASSERT_EQ(TimeGetUtcNow(&utc), CL_OK);
    EXPECT_TRUE(TimeIsValid(&utc));
    EXPECT_EQ(utc.reserved[0] | utc.reserved[1] | utc.reserved[2] | utc.reserved[3], 0);
    ASSERT_EQ(TimeGetLocalNow(&local), CL_OK);
    EXPECT_TRUE(TimeIsValid(&local));
    EXPECT_EQ(TimeGetUtcNow(nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(TimeGetLocalNow(nullptr), CL_ERR_INVALID_PARAM);
}

TEST(TimeLocal, MicrosRoundTripKeepsTheMicroseconds)
{
    // Noon UTC on 15 January and on 15 July 2024, so that a zone with summer time is tried with
    // both of its offsets.
    for (uint64_t v : {kUnixEpoch + 1705320000123456ull, kUnixEpoch + 1721044800000999ull}) {
        uint64_t x = v;
        ASSERT_EQ(TimeUtcToLocalMicros(&x), CL_OK);
        // A conversion through SYSTEMTIME, which stops at milliseconds, would lose these last
        // three digits: 456 and 999.
        EXPECT_EQ(x % 1000, v % 1000);
        ASSERT_EQ(TimeLocalToUtcMicros(&x), CL_OK);
        EXPECT_EQ(x, v);
    }
}

// Each date converts with its own offset: a July time read in January keeps
// summer time, and the other way round.
TEST(TimeLocal, EachDateTakesItsOwnOffset)
{
    // One instant per row, in UTC and as local time in both zones. Berlin is one hour ahead in
    // January and two in July, New York five and four behind. The last two rows cross midnight, so
    // day, weekday and even year must change as well.
    struct Row { DateTime utc, berlin, newYork; };
    const Row rows[] = {
        {Dt(2024, 1, 15, 1, 12, 0, 0, 250, 777), Dt(2024, 1, 15, 1, 13, 0, 0, 250, 777),
         Dt(2024, 1, 15, 1, 7, 0, 0, 250, 777)},
        {Dt(2024, 7, 15, 1, 12, 0, 0), Dt(2024, 7, 15, 1, 14, 0, 0), Dt(2024, 7, 15, 1, 8, 0, 0)},
        {Dt(2024, 7, 15, 1, 23, 30, 0), Dt(2024, 7, 16, 2, 1, 30, 0), Dt(2024, 7, 15, 1, 19, 30, 0)},
        {Dt(2024, 1, 1, 1, 3, 0, 0), Dt(2024, 1, 1, 1, 4, 0, 0), Dt(2023, 12, 31, 0, 22, 0, 0)},
    };
    const std::string zone = Zone();
    // Selects the column of expected values. With an unknown zone there is nothing to compare
    // against, so the test is skipped.
    int which;
    if (zone == "Europe/Berlin")
        which = 1;
    else if (zone == "America/New_York")
        which = 2;
    else if (zone == "UTC" || zone == "Etc/UTC")
        which = 0;
    else
        GTEST_SKIP() << "zone of this run not fixed by TZ; the Berlin and New York runs check it";

    for (const Row& r : rows) {
        const DateTime& expect = which == 1 ? r.berlin : which == 2 ? r.newYork : r.utc;
        DateTime t = r.utc;
        // Show prints the reserved fields, so a leftover 7 would make the comparison fail.
        t.reserved[0] = 7;                                         // cleared by the writer
        ASSERT_EQ(TimeUtcToLocal(&t), CL_OK) << Show(r.utc);
        EXPECT_EQ(Show(t), Show(expect)) << "from " << Show(r.utc);

        uint64_t utc = 0, local = 0, x;
        ASSERT_EQ(TimeToMicros(&r.utc, &utc), CL_OK);
        // Reads the expected local time as if it were UTC, which gives the value the microsecond
        // version must produce.
        ASSERT_EQ(TimeToMicros(&expect, &local), CL_OK);
        x = utc;
        ASSERT_EQ(TimeUtcToLocalMicros(&x), CL_OK);
        EXPECT_EQ(x, local) << Show(r.utc);
        // x still holds the local value, so this checks the way back to the original UTC instant.
        ASSERT_EQ(TimeLocalToUtcMicros(&x), CL_OK);
        EXPECT_EQ(x, utc) << Show(r.utc);
    }
}
