/*
 * Checks the millisecond clock against two sources: the system's 64-bit tick, and the performance
 * counter when that tick function cannot be found.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "common/base/os_clock.h"
#include "common/base/os_tick.h"

namespace {
uint64_t CounterMilliseconds()
{
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    // Whole seconds and the rest are scaled separately to avoid overflow: 25,000,000 at 10,000,000
    // per second gives 2000 + 500.
    return static_cast<uint64_t>(c.QuadPart / f.QuadPart) * 1000 +
           static_cast<uint64_t>((c.QuadPart % f.QuadPart) * 1000 / f.QuadPart);
}
}

TEST(OsGetMilliseconds, IsTheSystemTick64)
{
    const uint64_t before = GetTickCount64();
    const uint64_t t = OsGetMilliseconds();
    const uint64_t after = GetTickCount64();
    EXPECT_LE(before, t);
    EXPECT_LE(t, after);
}

TEST(OsGetMilliseconds, FallsBackToThePerformanceCounter)
{
    OsSetTickCount64Lookup(nullptr, "NoSuchTickExport");
    OsResetTickCount64Proc();
    ASSERT_EQ(OsGetTickCount64Proc(), nullptr);
    const uint64_t before = CounterMilliseconds();
    const uint64_t t1 = OsGetMilliseconds();
    const uint64_t t2 = OsGetMilliseconds();
    const uint64_t after = CounterMilliseconds();
    // Restored before the checks, so later tests get the real tick.
    OsSetTickCount64Lookup(nullptr, nullptr);
    OsResetTickCount64Proc();
    EXPECT_LE(before, t1);
    EXPECT_LE(t1, t2);
    EXPECT_LE(t2, after);
}
