// The installer's exit codes, from real installers of small packages: a
// silent run reports its outcome and never waits on a message box; Cancel
// ends an interactive run with the cancelled code. And a package's
// uninstallation leaves no COM registration behind in either view.
// test-prefixes: win64 win32
// test-depends: QvExit_ok QvExit_filefail QvExit_unknown QvExit_refused QvExit_noadmin QvExit_register
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/exit_codes.h"
#include "app/resource.h"
#include "tests/app/installer_process.h"

namespace {

const wchar_t kWork[] = L"C:\\qv_exit";
const wchar_t kStarted[] = L"C:\\qv_exit\\started.txt";
const wchar_t kGate[] = L"C:\\qv_exit\\gate.txt";
const wchar_t kDone[] = L"C:\\qv_exit\\done.txt";
const wchar_t kCopied[] = L"C:\\qv_exit\\out\\data.txt";

bool Exists(const wchar_t* p) { return GetFileAttributesW(p) != INVALID_FILE_ATTRIBUTES; }
void Touch(const wchar_t* p)
{
    HANDLE h = CreateFileW(p, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}
bool WaitForFile(const wchar_t* p)
{
    for (int i = 0; i < 3000 && !Exists(p); ++i)
        Sleep(20);
    return Exists(p);
}

std::wstring Exe(const wchar_t* variant) { return std::wstring(L"T:\\tests\\app\\exit\\QvExit_") + variant + L".exe"; }

class ExitCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryW(kWork, nullptr);
        for (const wchar_t* f : {kStarted, kGate, kDone, kCopied})
            DeleteFileW(f);
    }
    void TearDown() override
    {
        for (const wchar_t* f : {kStarted, kGate, kDone, kCopied})
            DeleteFileW(f);
    }
    // A silent run to its end (an upper bound: a box left open would hold
    // it); no window of it is left.
    DWORD Silent(const wchar_t* variant)
    {
        InstallerProcess setup(Exe(variant), L"/S");
        EXPECT_TRUE(setup.ok) << variant;
        DWORD code = 0xFFFF;
        EXPECT_TRUE(setup.Ended(&code, 60000)) << variant << ": still running (a message box?)";
        return code;
    }
};

TEST_F(ExitCode, SilentSuccessIsZeroAndInstalls)
{
    Touch(kGate);
    EXPECT_EQ(Silent(L"ok"), static_cast<DWORD>(SETUP_EXIT_OK));
    EXPECT_TRUE(Exists(kDone));
    EXPECT_TRUE(Exists(kCopied));
}

TEST_F(ExitCode, SilentFailuresReportTheFailedRun)
{
    struct Case { const wchar_t* variant; DWORD code; } cases[] = {
        {L"filefail", SETUP_EXIT_FAILED},  // an action's failure ends the run
        {L"unknown", SETUP_EXIT_FAILED},   // an element no action knows
        {L"refused", SETUP_EXIT_FAILED},   // the package reader refuses the payload
        {L"noadmin", SETUP_EXIT_NOT_ADMIN},  // no box: the code says it
    };
    for (const Case& c : cases)
        EXPECT_EQ(Silent(c.variant), c.code) << c.variant;
    EXPECT_FALSE(Exists(kStarted));  // the refused and the unstarted ran nothing
}

TEST_F(ExitCode, SilentCopiesBesideARunningOneEndWithTheInstanceCode)
{
    InstallerProcess first(Exe(L"ok"), L"/S");
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(WaitForFile(kStarted));  // the first holds the lock, waiting at the gate
    {
        InstallerProcess second(Exe(L"ok"), L"/S");
        InstallerProcess third(Exe(L"ok"), L"/S");
        ASSERT_TRUE(second.ok && third.ok);
        DWORD code2 = 0xFFFF, code3 = 0xFFFF;
        EXPECT_TRUE(second.Ended(&code2, 30000));
        EXPECT_TRUE(third.Ended(&code3, 30000));
        EXPECT_EQ(code2, static_cast<DWORD>(SETUP_EXIT_OTHER_INSTANCE));
        EXPECT_EQ(code3, static_cast<DWORD>(SETUP_EXIT_OTHER_INSTANCE));
        EXPECT_TRUE(second.Windows().empty());
        EXPECT_TRUE(third.Windows().empty());
    }
    Touch(kGate);
    DWORD code = 0xFFFF;
    ASSERT_TRUE(first.Ended(&code));
    EXPECT_EQ(code, static_cast<DWORD>(SETUP_EXIT_OK));
}

HWND DialogOf(const InstallerProcess& setup)
{
    for (int i = 0; i < 3000 && setup.Running(); ++i) {
        for (HWND h : setup.Windows())
            if (GetDlgItem(h, IDC_STATUS_TEXT) && IsWindowVisible(h))
                return h;
        Sleep(20);
    }
    return nullptr;
}

TEST_F(ExitCode, CancelEndsAnInteractiveRunWithTheCancelledCode)
{
    {
        // Before the run.
        InstallerProcess setup(Exe(L"ok"), L"");
        HWND dialog = DialogOf(setup);
        ASSERT_TRUE(dialog);
        PostMessageW(GetDlgItem(dialog, IDC_BTN_CANCEL), BM_CLICK, 0, 0);
        DWORD code = 0xFFFF;
        ASSERT_TRUE(setup.Ended(&code));
        EXPECT_EQ(code, static_cast<DWORD>(SETUP_EXIT_CANCELLED));
    }
    {
        // During the run: the cancel command (the button is disabled, so it
        // is sent as the button would send it) stops before the next action.
        InstallerProcess setup(Exe(L"ok"), L"");
        HWND dialog = DialogOf(setup);
        ASSERT_TRUE(dialog);
        PostMessageW(GetDlgItem(dialog, IDC_BTN_INSTALL), BM_CLICK, 0, 0);
        ASSERT_TRUE(WaitForFile(kStarted));
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_BTN_CANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_BTN_CANCEL)));
        Touch(kGate);
        DWORD code = 0xFFFF;
        ASSERT_TRUE(setup.Ended(&code));
        EXPECT_EQ(code, static_cast<DWORD>(SETUP_EXIT_CANCELLED));
        EXPECT_FALSE(Exists(kCopied));  // the copy after the gate never ran
    }
}

bool ServerKey(const wchar_t* stem, REGSAM view)
{
    HKEY h;
    std::wstring key = std::wstring(L"SOFTWARE\\QvTestFixtures\\") + stem;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

TEST_F(ExitCode, UninstallingRemovesTheRegistrationsInBothViews)
{
    BOOL wow = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow);
    EXPECT_EQ(Silent(L"register"), static_cast<DWORD>(SETUP_EXIT_OK));
    EXPECT_TRUE(ServerKey(L"qvexitreg32", KEY_WOW64_32KEY));
    EXPECT_EQ(ServerKey(L"qvexitreg64", KEY_WOW64_64KEY), wow != FALSE);  // os64: 64-bit Windows only

    // An uninstalling run deletes its own program: run a copy, so that the
    // built program stays for the next run of this test.
    const std::wstring copy = std::wstring(kWork) + L"\\QvExit_register_uninstall.exe";
    ASSERT_TRUE(CopyFileW(Exe(L"register").c_str(), copy.c_str(), FALSE));
    InstallerProcess setup(copy, L"/UNINSTALL");
    HWND dialog = DialogOf(setup);
    ASSERT_TRUE(dialog);
    PostMessageW(GetDlgItem(dialog, IDC_BTN_UNINSTALL), BM_CLICK, 0, 0);
    for (int i = 0; i < 3000 && !IsWindowVisible(GetDlgItem(dialog, IDC_BTN_FINISH)); ++i)
        Sleep(20);
    PostMessageW(GetDlgItem(dialog, IDC_BTN_FINISH), BM_CLICK, 0, 0);
    DWORD code = 0xFFFF;
    ASSERT_TRUE(setup.Ended(&code));
    EXPECT_EQ(code, static_cast<DWORD>(SETUP_EXIT_OK));
    EXPECT_FALSE(Exists(L"C:\\qv_exit\\reg\\qvexitreg32.dll"));
    EXPECT_FALSE(ServerKey(L"qvexitreg32", KEY_WOW64_32KEY));
    EXPECT_FALSE(ServerKey(L"qvexitreg64", KEY_WOW64_64KEY));
    for (const wchar_t* stem : {L"SOFTWARE\\QvTestFixtures\\qvexitreg32", L"SOFTWARE\\QvTestFixtures\\qvexitreg64"})
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, stem, view, 0);
}

}
