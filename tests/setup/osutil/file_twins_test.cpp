// test-prefixes: win64 win32
// The ANSI twins of the file helpers.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/base/error_codes.h"
#include "setup/osutil/file_twins.h"
#include "tests/setup/osutil/file_fixtures.h"

namespace {

// Converts through the ANSI code page. A character that page cannot write sets lost, and the whole
// text then comes back empty instead of holding a replacement character, which would name a
// different file.
std::string Ansi(const std::wstring& w)
{
    char buf[MAX_PATH * 2] = {0};
    BOOL lost = FALSE;
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, buf, sizeof buf, nullptr, &lost);
    return lost ? std::string() : std::string(buf);
}

TEST(FileTwins, CallTheHelpersWithTheConvertedTexts)
{
    TempFolder t(L"twins");
    // A non-ASCII name where the ANSI code page can write it.
    std::wstring name = GetACP() == 936 ? L"\u6587\u4EF6" : L"plain";
    std::wstring dir = t / (name + L"\\sub\\");
    // The twins refuse an empty text with CL_ERR_NO_MEMORY, as the next test shows, so a name lost
    // in conversion has to stop the test here.
    ASSERT_FALSE(Ansi(dir).empty());
    EXPECT_EQ(CreateDirTreeA(Ansi(dir).c_str()), 0u);
    EXPECT_EQ(IsDirectoryPathA(Ansi(dir).c_str()), 1);

    std::wstring src = t / L"src.txt", dst = t / (name + L"\\sub\\" + name + L".txt");
    ASSERT_TRUE(Put(src, "s"));
    // Starts at 7 so that the 0 expected below must have been written by the call.
    int deferred = 7;
    EXPECT_EQ(CopyFileReplacingA(Ansi(src).c_str(), Ansi(dst).c_str(), 0, &deferred), 0u);
    EXPECT_EQ(deferred, 0);
    EXPECT_EQ(Text(dst), "s");

    std::wstring copy = t / L"copy";
    ASSERT_TRUE(CreateDirectoryW(copy.c_str(), nullptr));
    // The contents of the source folder land directly in copy: the file is found at copy\sub, with
    // no level for the source folder's own name.
    EXPECT_EQ(CopyDirTreeA(Ansi(t / name).c_str(), Ansi(copy).c_str()), 0u);
    EXPECT_EQ(Text(copy + L"\\sub\\" + name + L".txt"), "s");

    EXPECT_EQ(DeleteFileOrDeferA(Ansi(dst).c_str(), &deferred), 0u);
    EXPECT_FALSE(Exists(dst));
    EXPECT_EQ(DeleteDirTreeA(Ansi(t / name).c_str(), &deferred), 0u);
    EXPECT_FALSE(Exists(t / name));
    EXPECT_EQ(IsDirectoryPathA(Ansi(t / name).c_str()), 0);
}

TEST(FileTwins, TextsThatCannotBeConvertedCallNothing)
{
    // The 7 must turn into 0 although the delete is refused: the output is reset on this failure
    // path too.
    int deferred = 7;
    EXPECT_EQ(CreateDirTreeA(""), CL_ERR_NO_MEMORY);
    EXPECT_EQ(CreateDirTreeA(nullptr), CL_ERR_NO_MEMORY);
    EXPECT_EQ(DeleteFileOrDeferA("", &deferred), CL_ERR_NO_MEMORY);
    EXPECT_EQ(deferred, 0);
    EXPECT_EQ(DeleteDirTreeA(nullptr, nullptr), CL_ERR_NO_MEMORY);
    EXPECT_EQ(CopyFileReplacingA("C:\\a", "", 0, nullptr), CL_ERR_NO_MEMORY);
    EXPECT_EQ(CopyFileReplacingA(nullptr, "C:\\a", 0, nullptr), CL_ERR_NO_MEMORY);
    EXPECT_EQ(CopyDirTreeA("C:\\a", nullptr), CL_ERR_NO_MEMORY);
    // This twin returns a yes or no instead of an error code, so a null path is simply no
    // directory.
    EXPECT_EQ(IsDirectoryPathA(nullptr), 0);
    // Converted, the UTF-16 helper's own answers come back.
    EXPECT_EQ(CopyFileReplacingA("Q:\\missing", "Q:\\b", 0, nullptr), (uint32_t)ERROR_FILE_NOT_FOUND);
}

}  // namespace
