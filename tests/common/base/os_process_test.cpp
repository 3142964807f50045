/*
 * Checks the thread ID, the service test and the console user test. The decision functions take
 * all facts as arguments, so tables can cover systems and users that the test machine doesn't
 * have. The last test then compares the functions that ask the system with Windows' own answers.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "common/base/os_process.h"
#include "common/base/os_version.h"

TEST(OsGetThreadId, IsTheCallingThreadsId)
{
    uint64_t mine = OsGetThreadId(), other = 0, otherWin = 0;
    std::thread t([&] {
        other = OsGetThreadId();
        otherWin = GetCurrentThreadId();
    });
    // Joined first, because the thread writes both values through references.
    t.join();
    EXPECT_EQ(mine, static_cast<uint64_t>(GetCurrentThreadId()));
    EXPECT_EQ(other, otherWin);
    EXPECT_NE(mine, other);
}

TEST(OsServiceStateFrom, Table)
{
    // Session 0 settles it from Vista on, whatever the name. Otherwise the whole name is compared
    // without regard to case, and a null name leaves the answer unknown while an empty one means
    // no.
    const struct { uint32_t session, version; const char* user; int expect; } cases[] = {
        {0, OS_VERSION_VISTA, "alice", OS_SERVICE_YES},     // session 0 decides from Vista on
        {0, OS_VERSION_10, nullptr, OS_SERVICE_YES},
        {0, OS_VERSION_UNKNOWN, "alice", OS_SERVICE_YES},   // an unknown version counts as newer
        {0, OS_VERSION_XP, "alice", OS_SERVICE_NO},         // XP runs users in session 0
        {0, OS_VERSION_XP, nullptr, OS_SERVICE_UNKNOWN},
        {1, OS_VERSION_7, "SYSTEM", OS_SERVICE_YES},
        {1, OS_VERSION_7, "local service", OS_SERVICE_YES},
        {1, OS_VERSION_7, "Network Service", OS_SERVICE_YES},
        {1, OS_VERSION_7, "SYSTEMS", OS_SERVICE_NO},
        {1, OS_VERSION_7, "", OS_SERVICE_NO},
        {1, OS_VERSION_7, nullptr, OS_SERVICE_UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OsServiceStateFrom(c.session, c.version, c.user), c.expect)
            << c.session << " " << c.version << " " << (c.user ? c.user : "(null)");
}

TEST(OsConsoleUserFrom, Table)
{
    // A service always passes, and so does a missing or empty name on either side. Only two
    // different names give 0, and an unknown service state is treated like no service.
    const struct { int service; const char* process; const char* console; int expect; } cases[] = {
        {OS_SERVICE_NO, "alice", "bob", 0},
        {OS_SERVICE_NO, "alice", "ALICE", 1},
        {OS_SERVICE_YES, "alice", "bob", 1},
        {OS_SERVICE_UNKNOWN, "alice", "bob", 0},
        {OS_SERVICE_NO, "alice", nullptr, 1},
        {OS_SERVICE_NO, "alice", "", 1},
        {OS_SERVICE_NO, nullptr, "bob", 1},
        {OS_SERVICE_NO, "", "bob", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OsConsoleUserFrom(c.service, c.process, c.console), c.expect)
            << (c.process ? c.process : "(null)") << " / " << (c.console ? c.console : "(null)");
}

// Under Wine the program runs as the desktop's own user in session 1.
TEST(OsProcessFacts, OfThisProcess)
{
    char expect[256];
    DWORD n = sizeof(expect);
    ASSERT_TRUE(GetUserNameA(expect, &n));
    const char* name = OsGetProcessUserName();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, expect);
    // Compares the pointers, not the text: the second call must return the same buffer.
    EXPECT_EQ(OsGetProcessUserName(), name);   // learned once, kept
    // Null does not give the unknown state here, unlike in OsServiceStateFrom; a name that is
    // passed in decides instead.
    EXPECT_EQ(OsIsServiceProcess(nullptr), OS_SERVICE_NO);
    EXPECT_EQ(OsIsServiceProcess("system"), OS_SERVICE_YES);
    EXPECT_EQ(OsIsRemoteSession(), GetSystemMetrics(SM_REMOTESESSION) != 0);
    EXPECT_EQ(OsIsConsoleUser(), 1);
    EXPECT_EQ(OsIsConsoleUser(), 1);
}
