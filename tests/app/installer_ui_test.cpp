// Drives the real installer programs under the virtual display: the texts
// and buttons of each mode, keys, the close box during a run, the progress
// bar and the result, the questions and messages, a silent installation and
// the logo inside its area. The package's gate program holds the run until
// the test lets it go.
// test-prefixes: private64
// test-depends: QvUiTest_full QvUiTest_nofinish
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "tests/app/installer_process.h"
#include "tests/app/ui_shot.h"

#include <string>
#include <vector>

namespace {

const wchar_t kWork[] = L"C:\\qv_app_ui";
const wchar_t kStarted[] = L"C:\\qv_app_ui\\started.txt";
const wchar_t kGate[] = L"C:\\qv_app_ui\\gate.txt";
const wchar_t kDone[] = L"C:\\qv_app_ui\\done.txt";
const wchar_t kInstallTitle[] = L"Qv UI Test Setup";
const wchar_t kRemovalTitle[] = L"Qv UI Test Removal";
const wchar_t kProductKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{A7C3E9B2-0F4D-4C61-9B8E-3D2F1A6C5E70}";
const DWORD kWaitMs = 60000;  // upper bound for anything to appear; never a measurement

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

void Touch(const wchar_t* path)
{
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

std::wstring ReadText(const wchar_t* path)
{
    std::wstring out;
    FILE* f = _wfopen(path, L"r, ccs=UTF-8");
    if (!f)
        return out;
    wchar_t buf[512];
    while (fgetws(buf, 512, f))
        out += buf;
    fclose(f);
    return out;
}

std::wstring Text(HWND hwnd, int id = 0)
{
    wchar_t buf[512] = L"";
    if (id)
        GetDlgItemTextW(hwnd, id, buf, 512);
    else
        GetWindowTextW(hwnd, buf, 512);
    return buf;
}

bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

template <class Pred>
bool WaitFor(Pred pred, DWORD ms = kWaitMs)
{
    for (DWORD waited = 0; waited < ms; waited += 20) {
        if (pred())
            return true;
        Sleep(20);
    }
    return pred();
}

// The test's installers by variant name, in build/tests/app/.
std::wstring VariantExe(const wchar_t* variant)
{
    const char* build = getenv("QV_BUILD_DIR");
    std::wstring exe = L"T:\\";
    if (build) {
        exe.clear();
        for (const char* p = build; *p; ++p)
            exe += static_cast<wchar_t>(*p);
        if (exe.back() != L'\\')
            exe += L'\\';
    }
    return exe + std::wstring(L"tests\\app\\QvUiTest_") + variant + L".exe";
}

class Installer : public InstallerProcess {
public:
    Installer(const wchar_t* variant, const wchar_t* args) : InstallerProcess(VariantExe(variant), args) {}
    // Still running well after a message that must not end it (a dialog's
    // end takes about two seconds under Wine without a window manager).
    bool StaysRunning() const { return WaitForSingleObject(pi.hProcess, 5000) == WAIT_TIMEOUT; }
    HWND Dialog(const wchar_t* caption) const
    {
        HWND found = nullptr;
        WaitFor([&] {
            for (HWND h : Windows())
                if (GetDlgItem(h, 1001) && IsWindowVisible(h) && Text(h) == caption)
                    return (found = h) != nullptr;
            return !Running();
        });
        return found;
    }
    HWND MessageBox() const
    {
        HWND found = nullptr;
        WaitFor([&] {
            for (HWND h : Windows())
                if (GetDlgItem(h, 0xFFFF) && IsWindowVisible(h))
                    return (found = h) != nullptr;
            return !Running();
        });
        return found;
    }
};

void Click(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// A posted message has been handled once a message sent after it returns.
void Settle(HWND dialog)
{
    Sleep(300);
    DWORD_PTR r;
    SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &r);
}

class InstallerUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryW(kWork, nullptr);
        for (const wchar_t* f : {kStarted, kGate, kDone})
            DeleteFileW(f);
    }
    void TearDown() override
    {
        for (const wchar_t* f : {kStarted, kGate, kDone})
            DeleteFileW(f);
        RemoveDirectoryW(kWork);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kProductKey, KEY_WOW64_32KEY, 0);
    }
};

// The product's uninstall entry (32-bit view) with a version above the
// package's 1.0.0.0; TearDown removes it.
void RecordNewerVersion()
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                              &key, nullptr), ERROR_SUCCESS);
    const wchar_t version[] = L"9.0.0.0";
    RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof(version));
    RegCloseKey(key);
}

TEST_F(InstallerUi, InstallFromWelcomeToFinish)
{
    Installer setup(L"full", L"");
    ASSERT_TRUE(setup.ok);
    HWND dlg = setup.Dialog(kInstallTitle);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(Text(dlg, 1001), L"Welcome to the UI test install.");
    EXPECT_EQ(Text(dlg, 1002), L"Install");
    EXPECT_EQ(Text(dlg, 1003), L"Cancel");
    EXPECT_TRUE(Visible(dlg, 1002));
    EXPECT_FALSE(Visible(dlg, 1004));
    EXPECT_TRUE(Visible(dlg, 1003));
    EXPECT_FALSE(Visible(dlg, 1005));

    // The logo grown to the area's width would be taller than the area: it
    // stays inside, above the texts.
    // The display is shared with other tests' windows: shoot again (brought
    // to the top and repainted) until the logo is seen whole.
    LogoShot shot;
    WaitFor([&] {
        SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        Settle(dlg);
        shot = ShootLogo(dlg);
        return shot.redInside > shot.areaPixels / 4;
    }, 15000);
    EXPECT_GT(shot.redInside, shot.areaPixels / 4);
    EXPECT_EQ(shot.redBelow, 0);

    // Escape does nothing.
    PostMessageW(GetDlgItem(dlg, 1002), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(setup.StaysRunning());
    EXPECT_TRUE(IsWindow(dlg));

    // A second copy meets the single-instance lock: its message, then it ends.
    {
        Installer second(L"full", L"");
        ASSERT_TRUE(second.ok);
        HWND box = second.MessageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(Text(box, 0xFFFF), L"The UI test setup is already running.");
        EXPECT_EQ(Text(box), kInstallTitle);
        PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        EXPECT_TRUE(second.Ended());
    }

    Click(dlg, 1002);
    ASSERT_TRUE(WaitFor([] { return Exists(kStarted); }));
    EXPECT_EQ(Text(dlg, 1001), L"Installing the UI test...");
    EXPECT_FALSE(Enabled(dlg, 1002));
    EXPECT_FALSE(Enabled(dlg, 1003));
    // The close box, Escape and Enter during the run change nothing.
    PostMessageW(dlg, WM_CLOSE, 0, 0);
    PostMessageW(GetDlgItem(dlg, 1002), WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(GetDlgItem(dlg, 1002), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(setup.StaysRunning());
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_FALSE(Exists(kDone));

    Touch(kGate);
    // The worker sets the Finish button and the result text one after the
    // other: wait for both.
    ASSERT_TRUE(WaitFor([&] { return Visible(dlg, 1005) && Text(dlg, 1001) == L"The UI test was installed."; }));
    EXPECT_EQ(SendMessageW(GetDlgItem(dlg, 1008), PBM_GETPOS, 0, 0), 100);
    EXPECT_TRUE(Visible(dlg, 1008));
    EXPECT_EQ(Text(dlg, 1001), L"The UI test was installed.");
    EXPECT_EQ(Text(dlg, 1005), L"Finish");
    EXPECT_TRUE(Enabled(dlg, 1005));
    EXPECT_FALSE(Visible(dlg, 1002));
    EXPECT_FALSE(Visible(dlg, 1003));

    // Finish cleans up: the unpacked package (where the gate program ran) goes.
    std::wstring gateExe = ReadText(kStarted);
    EXPECT_NE(gateExe.find(L"ui_gate.exe"), std::wstring::npos);
    Click(dlg, 1005);
    DWORD code = 1;
    ASSERT_TRUE(setup.Ended(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(Exists(gateExe.c_str()));
}

TEST_F(InstallerUi, RepairShowsRemovalTextsAndEnterPressesFocusedCancel)
{
    Installer setup(L"full", L"/REPAIR");
    ASSERT_TRUE(setup.ok);
    HWND dlg = setup.Dialog(kRemovalTitle);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(Text(dlg, 1001), L"Welcome to the UI test removal.");
    EXPECT_EQ(Text(dlg, 1004), L"Uninstall");
    EXPECT_TRUE(Visible(dlg, 1004));
    EXPECT_FALSE(Visible(dlg, 1002));
    EXPECT_TRUE(Visible(dlg, 1003));

    PostMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 1003)), TRUE);
    PostMessageW(GetDlgItem(dlg, 1003), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(setup.Ended());
    EXPECT_FALSE(Exists(kStarted));  // nothing ran
}

TEST_F(InstallerUi, MissingFinishTextClosesTheDialog)
{
    Installer setup(L"nofinish", L"");
    ASSERT_TRUE(setup.ok);
    EXPECT_TRUE(setup.Ended());
    EXPECT_FALSE(Exists(kStarted));
}

TEST_F(InstallerUi, NewerInstalledVersionAsksFirst)
{
    ASSERT_NO_FATAL_FAILURE(RecordNewerVersion());

    struct Answer { int button; bool opens; } answers[] = {{IDNO, false}, {IDYES, true}};
    for (const Answer& a : answers) {
        Installer setup(L"full", L"");
        ASSERT_TRUE(setup.ok);
        HWND box = setup.MessageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(Text(box, 0xFFFF), L"A newer UI test is installed. Go on?");
        PostMessageW(GetDlgItem(box, a.button), BM_CLICK, 0, 0);
        if (a.opens) {
            HWND dlg = setup.Dialog(kInstallTitle);
            ASSERT_TRUE(dlg);
            EXPECT_EQ(Text(dlg, 1001), L"Welcome to the UI test install.");
            Click(dlg, 1003);
        }
        EXPECT_TRUE(setup.Ended()) << a.button;
    }
}

TEST_F(InstallerUi, SilentInstallShowsNothingIgnoresCloseAndEndsByItself)
{
    // A newer version is installed: a silent run does not ask.
    ASSERT_NO_FATAL_FAILURE(RecordNewerVersion());

    Installer setup(L"full", L"/S");
    ASSERT_TRUE(setup.ok);
    bool seen = false;
    auto look = [&] {
        for (HWND h : setup.Windows()) {
            RECT r;
            GetWindowRect(h, &r);
            if (IsWindowVisible(h) && r.right > r.left && r.bottom > r.top)
                seen = true;
        }
    };
    ASSERT_TRUE(WaitFor([&] { look(); return Exists(kStarted); }));
    // A close message during the run must not end the dialog under the worker.
    for (HWND h : setup.Windows())
        PostMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(setup.StaysRunning());
    look();
    Touch(kGate);
    DWORD code = 1;
    ASSERT_TRUE(setup.Ended(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(seen);
    EXPECT_TRUE(Exists(kDone));  // the gate program ran to its end
    std::wstring gateExe = ReadText(kStarted);
    EXPECT_NE(gateExe.find(L"ui_gate.exe"), std::wstring::npos);
    EXPECT_FALSE(Exists(gateExe.c_str()));  // cleaned up by itself
}

}
