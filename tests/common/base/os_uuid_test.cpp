/*
 * Checks that a new UUID is written as 36 lower-case characters plus a nul, and that a buffer too
 * small for both is only cleared.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <rpc.h>

#include <cstring>
#include <string>

#include "common/base/os_uuid.h"

TEST(OsNewUuidString, NeedsRoomForTheTextAndItsNul)
{
    char buf[40];
    memset(buf, 'x', sizeof(buf));
    OsNewUuidString(buf, 36);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[36], 'x');                 // nothing beyond the given size
    OsNewUuidString(nullptr, 37);
}

TEST(OsNewUuidString, WritesANewLowerCaseUuid)
{
    char a[37], b[64];
    memset(b, 'x', sizeof(b));
    OsNewUuidString(a, sizeof(a));
    OsNewUuidString(b, sizeof(b));
    ASSERT_EQ(strlen(a), 36u);
    EXPECT_NE(std::string(a), std::string(b));
    // Index 36 is the text's own nul, so the check for clearing starts after it.
    for (int i = 37; i < 64; ++i)
        EXPECT_EQ(b[i], 0);                  // the whole buffer was cleared
    UUID parsed;
    EXPECT_EQ(UuidFromStringA(reinterpret_cast<RPC_CSTR>(a), &parsed), RPC_S_OK);
    // The parser accepts upper case too, so case is checked here. strchr would also match a nul,
    // but the length check above excludes one.
    for (int i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(a[i], '-');
        else
            EXPECT_TRUE(strchr("0123456789abcdef", a[i])) << a;
    }
}
