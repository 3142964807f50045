// test-depends: version_fixture
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/base/os_file_version.h"

namespace {
// The folder is joined without a separator, so QV_BUILD_DIR has to end with one.
std::string Fixture()
{
    char dir[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("QV_BUILD_DIR", dir, MAX_PATH);
    return std::string(dir, n) + "tests\\data\\version_fixture.dll";
}
}

TEST(OsGetFileVersionText, ReadsTheFixedBlockUnderTheSizeQueryRule)
{
    const std::string path = Fixture();
    uint32_t len = 0;
    // A null buffer only asks for the size, which includes the terminator: 15 characters give 16.
    ASSERT_EQ(OsGetFileVersionText(path.c_str(), nullptr, &len), CL_OK);
    EXPECT_EQ(len, sizeof("1.65535.3.40000"));
    // Eight bytes cannot hold 16: the text stays untouched and the length is set to the size
    // needed, so a caller can allocate and try again.
    char small[8] = "xxxxxxx";
    uint32_t smallLen = sizeof(small);
    EXPECT_EQ(OsGetFileVersionText(path.c_str(), small, &smallLen), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(smallLen, len);
    EXPECT_STREQ(small, "xxxxxxx");
    char text[32];
    uint32_t textLen = sizeof(text);
    ASSERT_EQ(OsGetFileVersionText(path.c_str(), text, &textLen), CL_OK);
    EXPECT_STREQ(text, "1.65535.3.40000");   // words above 32767 stay positive
    EXPECT_EQ(textLen, len);
}

TEST(OsGetFileVersionText, Failures)
{
    char text[32];
    uint32_t len = sizeof(text);
    EXPECT_EQ(OsGetFileVersionText(nullptr, text, &len), CL_ERR_INVALID_PARAM);
    // The length is required even when a buffer is given.
    EXPECT_EQ(OsGetFileVersionText(Fixture().c_str(), text, nullptr), CL_ERR_INVALID_PARAM);
    // A path that would have to be cut names another file: refused.
    std::string longPath = Fixture().substr(0, 3) + std::string(300, 'a') + ".dll";
    // 300 letters exceed MAX_PATH; the first three characters of the fixture's path keep the
    // drive.
    EXPECT_EQ(OsGetFileVersionText(longPath.c_str(), text, &len), CL_ERR_BAD_LENGTH);
    const ClErrorCode missing = OsGetFileVersionText("C:\\no_such_qv_file.dll", text, &len);
    EXPECT_NE(missing, CL_OK);
    EXPECT_NE(missing, 0xE0600005u);
    // A program without a version resource: the system's error, never 0.
    char self[MAX_PATH];
    // The test program serves as a file that exists but carries no version resource.
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    EXPECT_NE(OsGetFileVersionText(self, text, &len), CL_OK);
}
