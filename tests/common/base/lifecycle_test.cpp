// test-prefixes: win64 win32
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/base/atomics.h"
#include "common/base/lifecycle.h"
#include "common/base/memory.h"
#include "common/base/os_tick.h"

namespace {
// The fake hooks share these counters with every test of the fixture. g_failNext is the number of
// coming FakeCurveInit calls that are to fail, so 1 makes the next start fail and the one after it
// succeed.
int g_curveInits, g_curveFrees, g_failNext;
ClErrorCode FakeCurveInit()
{
    // Counted before the failure check, so a failed attempt counts too: one failure and one
    // success give 2.
    ++g_curveInits;
    if (g_failNext) {
        --g_failNext;
        return CL_ERR_NO_MEMORY;
    }
    return CL_OK;
}
void FakeCurveFree() { ++g_curveFrees; }

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts left over from earlier code are stopped first, under whatever hooks are then set.
        // The counters are zeroed only afterwards, so those stops don't show up in a test's
        // numbers.
        while (LibStartCount() > 0)
            LibCleanup();
        g_curveInits = g_curveFrees = g_failNext = 0;
        LibStartHooks h = {FakeCurveInit, FakeCurveFree};
        LibSetStartHooks(&h);
    }
    void TearDown() override
    {
        // The last stop must run while the fakes are still set, so that a start made with
        // FakeCurveInit is ended by FakeCurveFree.
        while (LibStartCount() > 0)
            LibCleanup();
        LibSetStartHooks(nullptr);
    }
};
}

TEST_F(Lifecycle, StartsAreCountedAndOnlyTheFirstAndLastDoWork)
{
    EXPECT_EQ(LibInit(), CL_OK);
    EXPECT_EQ(LibInit(), CL_OK);
    EXPECT_EQ(LibCleanup(), 0u);
    EXPECT_EQ(LibStartCount(), 1);          // the installer's own pattern
    EXPECT_EQ(g_curveInits, 1);
    EXPECT_EQ(g_curveFrees, 0);
    EXPECT_EQ(LibCleanup(), 0u);
    EXPECT_EQ(g_curveFrees, 1);
    EXPECT_EQ(LibCleanup(), 0xFFFFFFFFu);   // stopped: -1, nothing changes
    EXPECT_EQ(LibStartCount(), 0);
    EXPECT_EQ(g_curveFrees, 1);
    EXPECT_EQ(LibInit(), CL_OK);            // a new start does the first-time work again
    EXPECT_EQ(g_curveInits, 2);
}

TEST_F(Lifecycle, FailedCurveTableLeavesTheLibraryStoppedAndIsRetried)
{
    g_failNext = 1;
    EXPECT_EQ(LibInit(), CL_ERR_NO_MEMORY);
    EXPECT_EQ(LibStartCount(), 0);
    EXPECT_EQ(LibCleanup(), 0xFFFFFFFFu);
    EXPECT_EQ(LibInit(), CL_OK);
    EXPECT_EQ(g_curveInits, 2);
    EXPECT_EQ(LibStartCount(), 1);
}

TEST_F(Lifecycle, ConcurrentStartsAndStopsCountExactly)
{
    ASSERT_EQ(LibInit(), CL_OK);   // keep one start so the threads never hit a full stop race
    const int threads = 8, rounds = 200;
    std::vector<std::thread> pool;
    std::atomic<int> failures{0};
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                if (LibInit() != CL_OK) ++failures;
                // Only odd rounds stop again, so each thread makes 200 starts and 100 stops. Eight
                // threads leave 800 starts, and the one made up front brings the count to 801.
                if (i % 2) { if (LibCleanup() != 0) ++failures; }
            }
        });
    for (auto& th : pool) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(LibStartCount(), 1 + threads * rounds / 2);
    EXPECT_EQ(g_curveInits, 1);
}

TEST_F(Lifecycle, ConcurrentFullCyclesNeverDoubleTheFirstTimeWork)
{
    std::vector<std::thread> pool;
    for (int t = 0; t < 8; ++t)
        pool.emplace_back([] {
            // With no start held back, the count can fall to 0 and rise again at any moment. How
            // many first starts happen depends on scheduling, so the test compares inits with
            // frees instead of expecting a fixed number.
            for (int i = 0; i < 100; ++i) { LibInit(); LibCleanup(); }
        });
    for (auto& th : pool) th.join();
    EXPECT_EQ(LibStartCount(), 0);
    EXPECT_EQ(g_curveInits, g_curveFrees);  // every first start matched by a last stop
}

TEST(Version, NumberAndText)
{
    // One byte per part: 06, 04, 00 and 03 read as 6.4.0.3.
    EXPECT_EQ(LibGetVersion(), 0x06040003u);
    EXPECT_STREQ(LibGetVersionString(), "6.4.0.3");
}

TEST(TickFunction, ResolvedOnceAndNullWhenMissing)
{
    OsResetTickCount64Proc();
    OsTickCount64Fn fn = OsGetTickCount64Proc();
    ASSERT_NE(fn, nullptr);                  // every supported system has it
    EXPECT_GT(fn(), 0u);
    // Changing the look-up does not drop a pointer already found; only the reset makes the next
    // call search again.
    OsSetTickCount64Lookup(nullptr, "NoSuchExport");
    EXPECT_EQ(OsGetTickCount64Proc(), fn);   // already resolved: no new look-up
    OsResetTickCount64Proc();
    EXPECT_EQ(OsGetTickCount64Proc(), nullptr);
    EXPECT_EQ(OsGetTickCount64Proc(), nullptr);
    // Two nulls bring back the normal look-up. Without this and the reset, later tests in the same
    // process would still search for the missing export.
    OsSetTickCount64Lookup(nullptr, nullptr);
    OsResetTickCount64Proc();
    EXPECT_EQ(OsGetTickCount64Proc(), fn);
}

TEST(SpinLock, AcquireReleaseAndNulls)
{
    volatile long w = 0;
    EXPECT_EQ(SpinLockAcquire(nullptr), 0);
    EXPECT_EQ(SpinLockAcquire(&w), 1);
    EXPECT_EQ(w, 1);
    SpinLockRelease(&w);
    EXPECT_EQ(w, 0);
    SpinLockRelease(&w);                     // releasing a free lock leaves it 0
    EXPECT_EQ(w, 0);
    // Release only turns 1 into 0, so a word holding something else, here 5, keeps its value.
    w = 5;
    SpinLockRelease(&w);
    EXPECT_EQ(w, 5);
    SpinLockRelease(nullptr);
}

TEST(Atomics, CompareExchange)
{
    volatile long w = 3;
    // The expected value comes before the new one: 3 matches and becomes 7, then the second call
    // finds 7 instead of 3 and writes nothing. Later 7 + 5 - 2 gives 10.
    EXPECT_TRUE(AtomicCompareExchange(&w, 3, 7));
    EXPECT_FALSE(AtomicCompareExchange(&w, 3, 9));
    EXPECT_EQ(w, 7);
    EXPECT_FALSE(AtomicCompareExchange(nullptr, 0, 1));
    AtomicAdd(&w, 5);
    AtomicSubtract(&w, 2);
    EXPECT_EQ(w, 10);
    AtomicCompareStore(&w, 10, 1);
    EXPECT_EQ(w, 1);
}

TEST(Memory, AllocCopiesOrZeroesAndFreeClears)
{
    const char src[] = "abcdef";
    char* p = nullptr;
    // Six bytes leave out the terminator, so the copy is not a C string and must be compared by
    // length.
    ASSERT_EQ(MemAlloc(&p, src, 6), CL_OK);
    EXPECT_EQ(memcmp(p, src, 6), 0);
    MemFree(&p);
    EXPECT_EQ(p, nullptr);
    MemFree(&p);       // pointer to null
    MemFree(nullptr);  // null

    unsigned char* z = nullptr;
    ASSERT_EQ(MemAlloc(&z, nullptr, 64), CL_OK);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(z[i], 0) << i;
    MemFree(&z);

    void* e = nullptr;
    // A size of 0 still yields a real pointer, which has to be freed like any other.
    ASSERT_EQ(MemAlloc(&e, nullptr, 0), CL_OK);
    EXPECT_NE(e, nullptr);
    MemFree(&e);

    EXPECT_EQ(MemAlloc(nullptr, src, 6), CL_ERR_INVALID_PARAM);
    // Starts non-null so that the check below proves a failed allocation sets the pointer to null.
    void* huge = reinterpret_cast<void*>(1);
    EXPECT_EQ(MemAlloc(&huge, nullptr, 0xFFFFFFF0u), CL_ERR_NO_MEMORY);
    EXPECT_EQ(huge, nullptr);
}
