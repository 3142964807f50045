// Once-only start and stop of the earlier library, and the crypto mutex
// that all big-number work runs under.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/base/lifecycle.h"
#include "compat/miracl/miracl.h"

namespace {

TEST(EarlierLifecycle, StartsOnceAndStopsAtTheFirstCleanup)
{
    ASSERT_EQ(LibIsStarted(), 0);
    EXPECT_EQ(LibCryptoLock(), CL_ERR_NOT_INITIALIZED);
    EXPECT_EQ(LibCleanup(), 0u);          // nothing to stop: 0, nothing done

    struct Step {
        uint32_t (*call)();
        int startedAfter;
    } steps[] = {
        {[]() -> uint32_t { return LibInit(); }, 1},
        {[]() -> uint32_t { return LibInit(); }, 1},
        {[]() -> uint32_t { return LibCleanup(); }, 0},   // the first stop stops it
        {[]() -> uint32_t { return LibCleanup(); }, 0},
        {[]() -> uint32_t { return LibInit(); }, 1},      // and it starts again
        {[]() -> uint32_t { return LibCleanup(); }, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(s.call(), 0u) << "step " << i;
        EXPECT_EQ(LibIsStarted(), s.startedAfter) << "step " << i;
        EXPECT_EQ(get_mip() != nullptr, s.startedAfter == 1) << "step " << i;
        EXPECT_EQ(LibCryptoLock() == CL_OK, s.startedAfter == 1) << "step " << i;
        if (s.startedAfter)
            LibCryptoUnlock(CL_OK);
        ++i;
    }
    // Outside a start there is no instance: big-number calls are refused.
    EXPECT_EQ(mirvar(7), nullptr);
    EXPECT_EQ(mr_error(), CL_ERR_NOT_INITIALIZED);
}

TEST(EarlierLifecycle, StartSetsUpTheNumbers)
{
    ASSERT_EQ(LibInit(), CL_OK);
    miracl* mip = get_mip();
    ASSERT_NE(mip, nullptr);
    EXPECT_EQ(mip->IOBASE, 16);
    EXPECT_EQ(mip->digits, 512);
    EXPECT_EQ(mip->base, 256);
    ASSERT_EQ(LibCryptoLock(), CL_OK);
    big x = mirvar(3);
    ASSERT_NE(x, nullptr);
    multiply(x, x, x);
    EXPECT_EQ(size(x), 9);
    mirkill(x);
    EXPECT_EQ(LibCryptoUnlock(CL_OK), CL_OK);
    LibCleanup();
}

// A failure the layer records during an operation becomes its result, and
// the next operation starts clean.
TEST(EarlierLifecycle, UnlockAnswersTheRecordedFailure)
{
    ASSERT_EQ(LibInit(), CL_OK);
    ASSERT_EQ(LibCryptoLock(), CL_OK);
    big x = mirvar(1), z = mirvar(0);
    divide(x, z, z);
    mirkill(x);
    mirkill(z);
    EXPECT_EQ(LibCryptoUnlock(CL_OK), CL_ERR_FAILED);
    ASSERT_EQ(LibCryptoLock(), CL_OK);
    EXPECT_EQ(LibCryptoUnlock(CL_OK), CL_OK);
    ASSERT_EQ(LibCryptoLock(), CL_OK);
    mr_fail_allocation_after(0);
    EXPECT_EQ(mirvar(1), nullptr);
    EXPECT_EQ(LibCryptoUnlock(CL_ERR_BAD_DATA), CL_ERR_BAD_DATA);   // the operation's own code wins
    LibCleanup();
}

TEST(EarlierLifecycle, CryptoMutexSerialisesThreads)
{
    ASSERT_EQ(LibInit(), CL_OK);
    std::atomic<int> inside{0}, most{0}, done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (LibCryptoLock() != CL_OK)
                    return;
                const int now = ++inside;
                if (now > most)
                    most = now;
                big x = mirvar(i);
                incr(x, 1, x);
                mirkill(x);
                Sleep(0);
                --inside;
                if (LibCryptoUnlock(CL_OK) == CL_OK)
                    ++done;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(done.load(), 300);
    LibCleanup();
}

} // namespace
