// System DLLs outside the known DLLs come from the system folder by full
// path, also while this thread has WOW64 redirection off (the file actions
// compare versions that way); bad names and missing functions fail clearly.
// test-prefixes: win64 win32
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <string>

#include "common/system_dll/system_dll.h"

namespace {

// On 64-bit Windows the first call names the folder of the 32-bit system DLLs. On 32-bit Windows
// it answers 0 and the plain system folder is used.
std::wstring SystemFolder()
{
    wchar_t path[MAX_PATH];
    UINT n = GetSystemWow64DirectoryW(path, MAX_PATH);
    if (n == 0)
        n = GetSystemDirectoryW(path, MAX_PATH);
    return std::wstring(path, n);
}

// Cuts before the last backslash, so the result compares directly with SystemFolder, which has no
// trailing one either. A failed name lookup leaves the empty string.
std::wstring FolderOf(HMODULE m)
{
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(m, path, MAX_PATH);
    std::wstring s = path;
    return s.substr(0, s.rfind(L'\\'));
}

TEST(SysDll, LoadsFromTheSystemFolderWithRedirectionOff)
{
    typedef BOOL(WINAPI * Disable)(PVOID*);
    typedef BOOL(WINAPI * Revert)(PVOID);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    // Looked up at run time: if the function is absent the pointer is null, off stays FALSE and
    // nothing is reverted later.
    Disable disable = reinterpret_cast<Disable>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"));
    Revert revert = reinterpret_cast<Revert>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection"));
    PVOID old = nullptr;
    BOOL off = disable && disable(&old);

    // The first call of a listed function loads its DLL now.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(kernel, self, MAX_PATH);
    DWORD handle = 0;
    EXPECT_GT(GetFileVersionInfoSizeW(self, &handle), 0u);
    static SysDllSlot slot;
    HMODULE m = SysDllModule(L"wtsapi32.dll", &slot);
    if (off)
        revert(old);
    // Redirection is restored before this check, because a failing ASSERT leaves the test at once
    // and the thread would keep redirection off.
    ASSERT_TRUE(m);
    EXPECT_EQ(_wcsicmp(FolderOf(m).c_str(), SystemFolder().c_str()), 0) << FolderOf(m);
    EXPECT_EQ(_wcsicmp(FolderOf(GetModuleHandleW(L"version.dll")).c_str(), SystemFolder().c_str()), 0);
    EXPECT_EQ(SysDllModule(L"wtsapi32.dll", &slot), m);  // cached
}

TEST(SysDll, RefusesPathsAndAnswersMissingOnes)
{
    static SysDllSlot a, b, c, missing;
    // The empty name uses slot b and the four names with a separator or drive colon share a. Each
    // must report the invalid parameter anew, whatever the slot saw before.
    for (const wchar_t* bad : {L"", L"C:\\x\\version.dll", L"..\\version.dll", L"sub/version.dll", L"c:version.dll"}) {
        SysDllSlot* slot = bad[0] ? &a : &b;
        EXPECT_EQ(SysDllModule(bad, slot), nullptr) << bad;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << bad;
    }
    EXPECT_EQ(SysDllModule(nullptr, &c), nullptr);
    EXPECT_EQ(SysDllModule(L"no_such_system.dll", &missing), nullptr);
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(SysDllModule(L"no_such_system.dll", &missing), nullptr);  // not tried again

    static SysDllSlot psapi;
    static SysProcSlot none, one;
    // Both lookups share the module slot but have their own function slots, so the failed search
    // in none cannot answer for the one that succeeds.
    EXPECT_EQ(SysDllProc(L"psapi.dll", &psapi, "NoSuchFunction", &none), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    void* p = SysDllProc(L"psapi.dll", &psapi, "EnumProcesses", &one);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(SysDllProc(L"psapi.dll", &psapi, "EnumProcesses", &one), p);
}

TEST(SysDll, ListedFunctionsWork)
{
    DWORD ids[1024], used = 0;
    ASSERT_TRUE(EnumProcesses(ids, sizeof(ids), &used));
    EXPECT_GT(used, 0u);
    // The count is in bytes, not processes: 50 processes would give 200.
    EXPECT_EQ(used % sizeof(DWORD), 0u);
}

}
