/*
 * Compares the folder that OsGetExeFolderA reports with one cut from GetModuleFileNameW, then
 * tries a short buffer, a null buffer and a zero size.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <string>

#include "common/base/exe_folder.h"

namespace {
std::wstring ExePath()
{
    wchar_t p[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, p, MAX_PATH);
    return std::wstring(p, n);
}

std::string Ansi(const std::wstring& w)
{
    char a[1024];
    int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, a, sizeof a, nullptr, nullptr);
    return n > 0 ? std::string(a) : std::string();
}
} // namespace

TEST(OsGetExeFolderA, FolderWithBackslash)
{
    std::wstring exe = ExePath();
    // The + 1 keeps the last backslash: C:\t\x.exe gives C:\t\.
    std::string expect = Ansi(exe.substr(0, exe.rfind(L'\\') + 1));
    char out[600];
    ASSERT_EQ(CL_OK, OsGetExeFolderA(out, sizeof out));
    EXPECT_EQ(expect, std::string(out));
    EXPECT_EQ('\\', out[strlen(out) - 1]);

    // Prefilled with '#', so a zero in small[0] must have been written by the refused call.
    char small[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, OsGetExeFolderA(small, sizeof small));
    EXPECT_EQ(0, small[0]);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, OsGetExeFolderA(nullptr, 260));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, OsGetExeFolderA(out, 0));
}
