#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "common/base/os_process.h"

TEST(OsGetThreadId, IsTheCallingThreadsId)
{
    uint64_t mine = OsGetThreadId(), other = 0, otherWin = 0;
    std::thread t([&] {
        other = OsGetThreadId();
        otherWin = GetCurrentThreadId();
    });
    t.join();
    EXPECT_EQ(mine, static_cast<uint64_t>(GetCurrentThreadId()));
    EXPECT_EQ(other, otherWin);
    EXPECT_NE(mine, other);
}
