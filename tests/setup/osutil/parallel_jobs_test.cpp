// test-prefixes: win64 win32
// Jobs on a few threads: each runs once, the reported failure is that of
// the lowest failed index, and the helper threads see the files the caller
// sees (its WOW64 redirection state).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "common/base/os_wow64.h"
#include "setup/osutil/parallel_jobs.h"
#include "tests/common/base/system32_marker.h"

namespace {
bool IsWow64()
{
    BOOL wow = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow) && wow;
}

struct Threads {
    explicit Threads(unsigned n) { SetParallelJobThreads(n); }
    ~Threads() { SetParallelJobThreads(0); }
};
}

TEST(ParallelJobs, EveryJobRunsOnceOnSeveralThreads)
{
    Threads use(8);
    const size_t count = 2000;
    std::vector<std::atomic<int>> runs(count);
    std::set<DWORD> threads;
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    EXPECT_EQ(RunParallelJobs(count, [&](size_t i) -> uint32_t {
        runs[i].fetch_add(1);
        EnterCriticalSection(&lock);
        threads.insert(GetCurrentThreadId());
        LeaveCriticalSection(&lock);
        if (i % 20 == 0)
            Sleep(1);  // let the helpers take their share
        return 0;
    }), 0u);
    DeleteCriticalSection(&lock);
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(runs[i].load(), 1) << i;
    EXPECT_GT(threads.size(), 1u);
    EXPECT_LE(threads.size(), 8u);
    EXPECT_EQ(RunParallelJobs(0, [](size_t) -> uint32_t { return 5; }), 0u);
}

TEST(ParallelJobs, OneThreadIsAPlainLoopThatStopsAtTheFirstFailure)
{
    Threads use(1);
    std::vector<size_t> order;
    DWORD self = GetCurrentThreadId();
    bool sameThread = true;
    EXPECT_EQ(RunParallelJobs(10, [&](size_t i) -> uint32_t {
        order.push_back(i);
        sameThread = sameThread && GetCurrentThreadId() == self;
        return i == 4 ? 87u : 0u;
    }), 87u);
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(sameThread);
}

TEST(ParallelJobs, TheLowestFailedIndexIsReportedAndEveryJobBelowItRan)
{
    Threads use(8);
    const size_t count = 500;
    std::vector<std::atomic<int>> runs(count);
    // Job 5 fails late, job 20 at once: the answer is still job 5's, as a
    // loop over the jobs in order would have met it first.
    uint32_t r = RunParallelJobs(count, [&](size_t i) -> uint32_t {
        runs[i].fetch_add(1);
        if (i == 5) {
            Sleep(200);
            return 111;
        }
        return i == 20 ? 222u : 0u;
    });
    EXPECT_EQ(r, 111u);
    for (size_t i = 0; i <= 5; ++i)
        EXPECT_EQ(runs[i].load(), 1) << i;
    for (size_t i = 0; i < count; ++i)
        EXPECT_LE(runs[i].load(), 1) << i;
}

// A marker in the real (64-bit) System32 is seen by a 32-bit program only
// while its thread's redirection is off.
TEST(ParallelJobs, HelpersShareTheCallersRedirection)
{
    if (!IsWow64())
        GTEST_SKIP() << "32-bit Windows has no redirection";
    System32Marker marker(L"qv_jobs_marker_");
    ASSERT_TRUE(marker.Made());

    Threads use(6);
    auto seen = [&](int* visible, int* hidden) {
        std::atomic<int> v(0), n(0);
        RunParallelJobs(300, [&](size_t) -> uint32_t {
            (marker.Visible() ? v : n).fetch_add(1);
            Sleep(0);
            return 0;
        });
        *visible = v.load();
        *hidden = n.load();
    };
    int visible = 0, hidden = 0;
    seen(&visible, &hidden);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(hidden, 300);
    OsSetFsRedirection(1);
    seen(&visible, &hidden);
    EXPECT_EQ(visible, 300);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(OsFsRedirectionIsOff(), 1);  // the caller's own switch is untouched
    OsSetFsRedirection(0);
    EXPECT_EQ(OsFsRedirectionIsOff(), 0);
}
