// ANSI conversions of the earlier library: a size query needs a count of 0.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/base/code_page.h"

namespace {

TEST(EarlierText, SizeQueryNeedsCountZero)
{
    uint32_t count = 0;
    // A null buffer with a count of 0 asks for the size: three letters and the NUL make 4.
    ASSERT_EQ(StrAnsiToWide("abc", nullptr, &count), CL_OK);
    EXPECT_EQ(count, 4u);
    count = 5;
    // A null buffer with another count is not a query. It fails with the Windows error code, and
    // the count keeps its 5.
    EXPECT_EQ(StrAnsiToWide("abc", nullptr, &count), static_cast<ClErrorCode>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(count, 5u);
    wchar_t w[8];
    count = 8;
    ASSERT_EQ(StrAnsiToWide("abc", w, &count), CL_OK);
    EXPECT_EQ(count, 4u);
    EXPECT_STREQ(w, L"abc");
    // Room for 2 where 4 are needed is refused, not cut off.
    count = 2;
    EXPECT_EQ(StrAnsiToWide("abc", w, &count), static_cast<ClErrorCode>(ERROR_INSUFFICIENT_BUFFER));

    count = 0;
    ASSERT_EQ(StrWideToAnsi(L"xyz1", nullptr, &count), CL_OK);
    EXPECT_EQ(count, 5u);
    count = 3;
    // The same rule in the other direction: any count but 0 needs a buffer.
    EXPECT_EQ(StrWideToAnsi(L"xyz1", nullptr, &count), static_cast<ClErrorCode>(ERROR_INVALID_PARAMETER));
    char a[8];
    count = 8;
    ASSERT_EQ(StrWideToAnsi(L"xyz1", a, &count), CL_OK);
    EXPECT_STREQ(a, "xyz1");
    EXPECT_EQ(StrAnsiToWide("abc", w, nullptr), CL_ERR_INVALID_PARAM);
}

} // namespace
