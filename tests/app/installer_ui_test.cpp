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

#include "tests/app/ui_driving.h"
#include "tests/app/ui_shot.h"

#include <string>
#include <vector>

namespace {
using namespace ui_driving;

const wchar_t kWork[] = L"C:\\qv_app_ui";
const wchar_t kStarted[] = L"C:\\qv_app_ui\\started.txt";
const wchar_t kGate[] = L"C:\\qv_app_ui\\gate.txt";
const wchar_t kDone[] = L"C:\\qv_app_ui\\done.txt";
const wchar_t kInstallTitle[] = L"Qv UI Test Setup";
const wchar_t kRemovalTitle[] = L"Qv UI Test Removal";
const wchar_t kProductKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{A7C3E9B2-0F4D-4C61-9B8E-3D2F1A6C5E70}";

class Installer : public UiInstaller {
public:
    Installer(const wchar_t* variant, const wchar_t* args)
        : UiInstaller(BuildFile((std::wstring(L"tests\\app\\QvUiTest_") + variant + L".exe").c_str()), args)
    {
    }
};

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
    EXPECT_EQ(ShownButtons(dlg), "install cancel");

    // The logo grown to the area's width would be taller than the area: it
    // stays inside, above the texts.
    // The display is shared with other tests' windows: both conditions come
    // from one shot.
    LogoShot shot = ShootLogoUntil(dlg, 15000, [](const LogoShot& s) {
        return s.redInside > s.areaPixels / 4 && s.redBelow == 0;
    });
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

    ASSERT_TRUE(Touch(kGate));
    // The worker sets the Finish button and the result text one after the
    // other: wait for both.
    ASSERT_TRUE(WaitFor([&] { return Visible(dlg, 1005) && Text(dlg, 1001) == L"The UI test was installed."; }));
    EXPECT_EQ(SendMessageW(GetDlgItem(dlg, 1008), PBM_GETPOS, 0, 0), 100);
    EXPECT_TRUE(Visible(dlg, 1008));
    EXPECT_EQ(Text(dlg, 1001), L"The UI test was installed.");
    EXPECT_EQ(Text(dlg, 1005), L"Finish");
    EXPECT_TRUE(Enabled(dlg, 1005));
    EXPECT_EQ(ShownButtons(dlg), "finish");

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
    EXPECT_EQ(ShownButtons(dlg), "uninstall cancel");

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
    auto look = [&] { seen = seen || ShowsAWindow(setup); };
    ASSERT_TRUE(WaitFor([&] { look(); return Exists(kStarted); }));
    // A close message during the run must not end the dialog under the worker.
    for (HWND h : setup.Windows())
        PostMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(setup.StaysRunning());
    look();
    ASSERT_TRUE(Touch(kGate));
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
