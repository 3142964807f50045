/*
 * Checks a stopwatch record through start, lap, stop and free, including a clock that falls
 * behind, long durations, and foreign or null records. The fixture puts a fake clock in place, so
 * its tests move time by writing g_now and can expect exact numbers. The last test stands outside
 * the fixture and runs on the system clock, so it checks bounds only.
 */
#include <gtest/gtest.h>

#include "common/base/os_clock.h"
#include "common/base/stopwatch.h"

namespace {
uint64_t g_now;
uint64_t FakeClock() { return g_now; }

class Watch : public ::testing::Test {
protected:
    void SetUp() override { g_now = 1000; TimerSetClock(FakeClock); }
    // Null brings the system clock back, which WatchSystemClock needs when it runs later in the
    // same process.
    void TearDown() override { TimerSetClock(nullptr); }
};
}

TEST_F(Watch, LapsAndStop)
{
    Stopwatch* w = TimerStart();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tag, STOPWATCH_TAG);
    EXPECT_EQ(w->lastLap, 0u);
    g_now = 1250;
    EXPECT_EQ(TimerLap(w), 250);       // since the start
    g_now = 1300;
    EXPECT_EQ(TimerLap(w), 50);        // since the first lap
    g_now = 1400;
    int32_t lap = 0;
    EXPECT_EQ(TimerStop(&w, &lap), 400);
    EXPECT_EQ(lap, 100);
    EXPECT_EQ(w, nullptr);

    w = TimerStart();
    g_now = 1700;
    EXPECT_EQ(TimerStop(&w, &lap), 300);
    EXPECT_EQ(lap, 300);               // no lap: since the start
    w = TimerStart();
    EXPECT_EQ(TimerStop(&w, nullptr), 0);
}

TEST_F(Watch, ClockBehindKeepsTheRecord)
{
    Stopwatch* w = TimerStart();
    g_now = 999;
    EXPECT_EQ(TimerLap(w), -1);
    // 77 is no duration of this test, so finding it again shows that a failed stop leaves the lap
    // output alone.
    int32_t lap = 77;
    EXPECT_EQ(TimerStop(&w, &lap), -1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(lap, 77);
    g_now = 1100;
    EXPECT_EQ(TimerLap(w), 100);
    g_now = 1050;                      // behind the last lap, not the start
    EXPECT_EQ(TimerLap(w), -1);
    EXPECT_EQ(TimerStop(&w, &lap), -1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lastLap, 1100u);
    TimerFree(&w);
    EXPECT_EQ(w, nullptr);
}

TEST_F(Watch, DurationsAreTheLow32Bits)
{
    g_now = 0x10;
    Stopwatch* w = TimerStart();
    g_now = 0x10 + 0x100000005ull;
    EXPECT_EQ(TimerLap(w), 5);
    // 0x180000005 has now passed since the start. Its low 32 bits are 0x80000005, negative as an
    // int32_t, so a negative result does not by itself mean failure.
    g_now += 0x80000000ull;
    EXPECT_EQ(TimerStop(&w, nullptr), static_cast<int32_t>(0x80000005u));
}

TEST_F(Watch, ForeignAndNullRecords)
{
    Stopwatch other = {0x12345678u, 0, 1000, 0};
    Stopwatch* p = &other;
    EXPECT_EQ(TimerLap(p), -1);
    EXPECT_EQ(TimerStop(&p, nullptr), -1);
    EXPECT_EQ(p, &other);              // nothing freed
    TimerFree(&p);                     // not ours: left alone, pointer cleared
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(other.tag, 0x12345678u);
    EXPECT_EQ(other.start, 1000u);

    EXPECT_EQ(TimerLap(nullptr), -1);
    EXPECT_EQ(TimerStop(nullptr, nullptr), -1);
    // TimerFree cleared p above, so this passes a valid pointer to a null record.
    EXPECT_EQ(TimerStop(&p, nullptr), -1);
    TimerFree(nullptr);
}

TEST(WatchSystemClock, RunsOnTheSystemClock)
{
    uint64_t before = OsGetMilliseconds();
    Stopwatch* w = TimerStart();
    ASSERT_NE(w, nullptr);
    EXPECT_GE(w->start, before);
    EXPECT_LE(w->start, OsGetMilliseconds());
    EXPECT_GE(TimerLap(w), 0);
    int32_t lap = -5;
    EXPECT_GE(TimerStop(&w, &lap), 0);
    EXPECT_GE(lap, 0);
}
