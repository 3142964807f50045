/*
 * Checks how kernel object names are built from a global flag, a kind and a caller's name. Tests
 * cover the exact text, the smallest buffer that fits, and the difference between a short buffer
 * and bad arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/base/object_names.h"

TEST(ObjectNames, PrefixKindAndNameWithoutSeparator)
{
    char out[260];
    struct Case {
        ClErrorCode (*build)(int, const char*, char*, uint32_t);
        const char* expected;
    } cases[] = {
        {ObjectNameMutex, "Global\\MutexName"},
        {ObjectNameEvent, "Global\\EventName"},
        {ObjectNameSharedMemory, "Global\\SHARE_MEMORY_F8C70D8E-E1F2-7f61-1BC2-63BA9189E651Name"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.build(1, "Name", out, sizeof out), CL_OK);
        EXPECT_STREQ(out, c.expected);
    }
    // The backslash belongs to the kind, and an empty name is allowed.
    ASSERT_EQ(ObjectName(1, "\\Kind", "", out, sizeof out), CL_OK);
    EXPECT_STREQ(out, "Global\\Kind");
}

TEST(ObjectNames, ANameThatDoesNotFitIsAnErrorNotACutName)
{
    /* Cut names would let two long names share one object. */
    const std::string name(40, 'n');
    const std::string full = "Global\\Mutex" + name;
    std::string out(full.size() + 1, 'x');
    // 12 prefix characters and 40 of name need 53 bytes with the terminator; the sizes tried below
    // start at 52.
    ASSERT_EQ(ObjectNameMutex(1, name.c_str(), &out[0], full.size() + 1), CL_OK);
    EXPECT_STREQ(out.c_str(), full.c_str());
    for (uint32_t size : {uint32_t(full.size()), 7u, 1u}) {
        std::string small(size, 'x');
        EXPECT_EQ(ObjectNameMutex(1, name.c_str(), &small[0], size), CL_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(small[0], '\0');
    }
}

TEST(ObjectNames, BadArgumentsChangeNothing)
{
    // Bad arguments leave the buffer as it was, whereas a buffer that is too small gets an empty
    // string.
    char out[16] = "keep";
    EXPECT_EQ(ObjectName(1, nullptr, "n", out, sizeof out), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(ObjectNameMutex(1, nullptr, out, sizeof out), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(ObjectNameMutex(1, "n", nullptr, 16), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(ObjectNameMutex(1, "n", out, 0), CL_ERR_INVALID_PARAM);
    EXPECT_STREQ(out, "keep");
}
