/*
 * Measures intervals with allocated records: TimerStart stamps one, TimerLap moves its lap mark to
 * now, and TimerStop reports the total and releases it through TimerFree. The clock pointer is
 * shared by all stopwatches, so swapping it while one runs mixes readings of two clocks.
 */
#include "common/base/stopwatch.h"

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/base/os_clock.h"

namespace {
StopwatchClockFn g_clock = OsGetMilliseconds;

bool Owned(const Stopwatch* w)
{
    return w && w->tag == STOPWATCH_TAG;
}

/* Reads the clock for w; false when it stands below the start or the last lap. */
bool Read(const Stopwatch* w, uint64_t* now)
{
    *now = g_clock();
    return *now >= w->start && *now >= w->lastLap;
}

int32_t Low32(uint64_t ms)
{
    // Differences from 2^31 ms, a little under 25 days, come out negative.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}
}

Stopwatch* TimerStart(void)
{
    Stopwatch* w = nullptr;
    if (MemAlloc(&w, nullptr, sizeof *w))
        return nullptr;
    // lastLap is not set here, so it relies on MemAlloc returning zeroed memory.
    w->tag = STOPWATCH_TAG;
    w->start = g_clock();
    return w;
}

int32_t TimerLap(Stopwatch* w)
{
    uint64_t now;
    if (!Owned(w) || !Read(w, &now))
        return -1;
    // Start 1000, last lap 1300 and now 1500 give 200.
    uint64_t since = w->lastLap ? w->lastLap : w->start;
    w->lastLap = now;
    return Low32(now - since);
}

int32_t TimerStop(Stopwatch** watch, int32_t* lap)
{
    uint64_t now;
    if (!watch || !Owned(*watch) || !Read(*watch, &now))
        return -1;
    Stopwatch* w = *watch;
    if (lap)
        *lap = Low32(now - (w->lastLap ? w->lastLap : w->start));
    int32_t total = Low32(now - w->start);
    TimerFree(watch);
    return total;
}

void TimerFree(Stopwatch** watch)
{
    if (!watch)
        return;
    if (Owned(*watch)) {
        MemFill(*watch, 0, sizeof **watch);
        MemFree(watch);
    }
    *watch = nullptr;
}

void TimerSetClock(StopwatchClockFn clock)
{
    g_clock = clock ? clock : OsGetMilliseconds;
}
