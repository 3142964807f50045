// test-prefixes: win64 win32
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/base/error_codes.h"
#include "setup/osutil/system_programs.h"

namespace {

// Asks Windows directly, so the tests compare against an answer that does not come from the code
// under test. A failing IsWow64Process counts as not WOW64.
bool Wow64()
{
    BOOL w = FALSE;
    return IsWow64Process(GetCurrentProcess(), &w) && w;
}

std::wstring WindowsDir()
{
    wchar_t w[MAX_PATH];
    GetSystemWindowsDirectoryW(w, MAX_PATH);
    return w;
}

TEST(SystemPrograms, Wow64MatchesTheSystem)
{
    EXPECT_EQ(IsProcessWow64(), Wow64() ? 1 : 0);
}

TEST(SystemPrograms, FolderFollowsBitnessAndTheProgramIsThere)
{
    wchar_t out[MAX_PATH];
    ASSERT_EQ(GetSystemProgramPath(L"taskkill.exe", 0, out, MAX_PATH), 0u);
    // A 32-bit process on 64-bit Windows finds programs of its own bitness in SysWOW64; any other
    // process finds them in System32.
    std::wstring expected = WindowsDir() + (Wow64() ? L"\\SysWOW64\\taskkill.exe" : L"\\System32\\taskkill.exe");
    EXPECT_EQ(_wcsicmp(out, expected.c_str()), 0);
    EXPECT_NE(GetFileAttributesW(out), INVALID_FILE_ATTRIBUTES);

    uint32_t r = GetSystemProgramPath(L"regsvr32.exe", 1, out, MAX_PATH);
    if (Wow64()) {
        ASSERT_EQ(r, 0u);
        // Only the text is compared here: file system redirection would send a 32-bit process that
        // opens this System32 path to SysWOW64.
        EXPECT_EQ(_wcsicmp(out, (WindowsDir() + L"\\System32\\regsvr32.exe").c_str()), 0);
    } else {
        EXPECT_EQ(r, CL_ERR_NOT_SUPPORTED) << "32-bit Windows has no 64-bit programs";
        EXPECT_EQ(out[0], 0);
    }
}

TEST(SystemPrograms, BadArgumentsAndShortBuffer)
{
    // Starts non-empty, so the last check proves that the short-buffer call cleared it. A path
    // such as C:\Windows\System32\a.exe cannot fit in 8 characters.
    wchar_t out[8] = L"x";
    EXPECT_EQ(GetSystemProgramPath(nullptr, 0, out, 8), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(GetSystemProgramPath(L"", 0, out, 8), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(GetSystemProgramPath(L"a.exe", 0, nullptr, 8), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(GetSystemProgramPath(L"a.exe", 0, out, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(GetSystemProgramPath(L"a.exe", 0, out, 8), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(out[0], 0);
}

} // namespace
