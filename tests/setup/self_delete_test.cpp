// Self-deletion of a program file and the administrator check.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>

#include "setup/osutil/admin_check.h"
#include "setup/osutil/self_delete.h"

namespace {
// Started as a copy of this program with this switch, the process asks for
// its own deletion and ends at once, before any test runs.
struct SelfDeleteChild {
    SelfDeleteChild()
    {
        if (!wcsstr(GetCommandLineW(), L"--self-delete-child"))
            return;
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        ExitProcess(StartSelfDeletion(self) == 0 ? 0 : 3);
    }
} g_child;

std::wstring TempPath(const std::wstring& name)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    return std::wstring(base) + name;
}
}

TEST(SelfDelete, CommandLineQuotesThePathAndRefusesWhatCmdWouldExpand)
{
    std::wstring c = SelfDeleteCommandLine(L"C:\\windows\\system32\\cmd.exe", L"C:\\Program Files\\A B\\Uninstall.exe");
    EXPECT_EQ(c.rfind(L"\"C:\\windows\\system32\\cmd.exe\" /d /c ", 0), 0u);
    EXPECT_NE(c.find(L"del /f /q \"C:\\Program Files\\A B\\Uninstall.exe\""), std::wstring::npos);
    EXPECT_TRUE(SelfDeleteCommandLine(L"cmd.exe", L"C:\\100%\\u.exe").empty());
    EXPECT_TRUE(SelfDeleteCommandLine(L"cmd.exe", L"C:\\a\"b\\u.exe").empty());
    EXPECT_EQ(StartSelfDeletion(nullptr), 0xE0600007u);
}

TEST(SelfDelete, AProgramInAFolderWithBlanksIsGoneSoonAfterItEnds)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir = TempPath(L"self delete " + std::to_wstring(GetCurrentProcessId()));
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring copy = dir + L"\\Uninstall copy.exe";
    std::wstring bystander = dir + L"\\Uninstall.exe";  // a near name that must stay
    ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(self, bystander.c_str(), FALSE));

    std::wstring cmd = L"\"" + copy + L"\" --self-delete-child";
    // The deleting interpreter outlives the child for a while: give the
    // child no output of ours to hand down, so the test run is not held.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si = {sizeof si};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(nul);
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);

    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {  // up to 30 s; normally about one
        gone = GetFileAttributesW(copy.c_str()) == INVALID_FILE_ATTRIBUTES;
        if (!gone) Sleep(100);
    }
    EXPECT_TRUE(gone);
    EXPECT_NE(GetFileAttributesW(bystander.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(bystander.c_str());
    RemoveDirectoryW(dir.c_str());
}

// A file still held is tried again each second; once it is gone the chain
// ends, so a file made again at that path (a new installation's
// uninstaller) stays.
TEST(SelfDelete, TheDeletionWaitsForAHeldFileAndEndsOnceItIsGone)
{
    std::wstring dir = TempPath(L"self delete held " + std::to_wstring(GetCurrentProcessId()));
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring path = dir + L"\\Uninstall.exe";
    auto make = [&](const char* text) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        return ok;
    };
    auto exists = [&] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
    ASSERT_TRUE(make("old"));
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_EQ(StartSelfDeletion(path.c_str()), 0u);
    Sleep(2500);  // two tries meet the held file
    EXPECT_TRUE(exists());
    CloseHandle(held);
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {  // up to 30 s; normally about one
        gone = !exists();
        if (!gone) Sleep(100);
    }
    ASSERT_TRUE(gone);
    // Made again a while later, as a reinstallation would: the interpreter
    // (at idle priority on a busy machine) has passed its check by then.
    Sleep(1500);
    ASSERT_TRUE(make("new"));
    Sleep(3500);  // three more steps, had the chain gone on
    EXPECT_TRUE(exists()) << "a file made again after the deletion stays";
    MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    DeleteFileW(path.c_str());
    RemoveDirectoryW(dir.c_str());
}

TEST(AdminCheck, AdministratorAndNoImpersonationLeft)
{
    EXPECT_TRUE(IsProcessAdmin());  // Wine's token is always an administrator's
    HANDLE t = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
}
