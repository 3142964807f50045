// test-prefixes: win64 win32
// test-depends: ver_table ver_notable ver_badtext ver_none
// File versions read from small libraries built with version resources.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "setup/osutil/file_version.h"

namespace {

std::wstring Fixture(const wchar_t* name)
{
    return std::wstring(L"T:\\tests\\setup\\version\\") + name;
}

TEST(FileVersion, ReadsTheFileVersionText)
{
    struct Case {
        const wchar_t* file;
        ClErrorCode rc;
        VersionParts version;
    } cases[] = {
        {L"ver_table.dll", 0, {1, 2, 3, 4}},        // the table's block, not the fixed 9.9.9.9
        {L"ver_notable.dll", 0, {2, 0, 65535, 7}},  // no table: 0409 / 04b0
        {L"ver_badtext.dll", CL_ERR_BAD_DATA, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        VersionParts v = {77, 77, 77, 77};
        EXPECT_EQ(GetFileVersionParts(Fixture(c.file).c_str(), &v), c.rc) << c.file;
        if (c.rc == 0) {
            EXPECT_EQ(CompareVersion(v, c.version), 0) << c.file << " " << v.major << "." << v.minor;
        } else {
            EXPECT_EQ(v.major, 77u);  // untouched on failure
        }
    }
}

TEST(FileVersion, FailuresAreReported)
{
    VersionParts v = {0, 0, 0, 0};
    ClErrorCode rc = GetFileVersionParts(Fixture(L"ver_none.dll").c_str(), &v);
    EXPECT_NE(rc, 0u);
    EXPECT_EQ(GetFileVersionParts(Fixture(L"missing.dll").c_str(), &v), (ClErrorCode)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileVersionParts(L"", &v), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(GetFileVersionParts(nullptr, &v), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(GetFileVersionParts(Fixture(L"ver_table.dll").c_str(), nullptr), CL_ERR_INVALID_PARAM);
}

}  // namespace
