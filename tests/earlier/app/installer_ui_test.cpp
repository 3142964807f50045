// Drives an earlier installer program under the virtual display: the texts
// and buttons of the install, repair and uninstall modes, the progress bar
// and the result, Cancel usable during a run, Cancel, Alt+F4 and the close
// box during a run stopping it before its next action, Escape ignored,
// Finish running the finish set and the clean-up, silent runs, a per-user
// KRVA(T6) folder left alone and the logo inside its area. The package's
// first action holds the run until the test lets it go.
// test-prefixes: private64
// test-depends: KrvaUiTest
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "tests/app/ui_driving.h"
#include "tests/app/ui_shot.h"

#include <string>
#include <vector>

namespace {
using namespace ui_driving;

const wchar_t kWork[] = L"C:\\qv_earlier_ui";
const wchar_t kStarted[] = L"C:\\qv_earlier_ui\\started.txt";
const wchar_t kGate[] = L"C:\\qv_earlier_ui\\gate.txt";
const wchar_t kDone[] = L"C:\\qv_earlier_ui\\done.txt";
const wchar_t kSecond[] = L"C:\\qv_earlier_ui\\second.txt";
const wchar_t kSecondDone[] = L"C:\\qv_earlier_ui\\second_done.txt";
const wchar_t kFinish[] = L"C:\\qv_earlier_ui\\finish.txt";
const wchar_t kFinishDone[] = L"C:\\qv_earlier_ui\\finish_done.txt";
const wchar_t* const kMarkers[] = {kStarted, kGate, kDone, kSecond, kSecondDone, kFinish, kFinishDone};
const wchar_t kInstallTitle[] = L"Krva UI Test Setup";
const wchar_t kRemovalTitle[] = L"Krva UI Test Removal";

const DWORD kExitOk = 0, kExitCancelled = 1;

std::wstring Exe() { return BuildFile(L"tests\\earlier\\app\\KrvaUiTest.exe"); }

class EarlierInstallerUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryW(kWork, nullptr);
        Clear();
    }
    void TearDown() override
    {
        Clear();
        for (const std::wstring& copy : copies_)
            DeleteFileW(copy.c_str());
        RemoveDirectoryW(kWork);
    }
    static void Clear()
    {
        for (const wchar_t* f : kMarkers)
            DeleteFileW(f);
    }
    // The uninstall-mode runs start a copy: every run in that mode deletes
    // its own program at its clean-up, and its deleting interpreter goes on
    // deleting that path for some seconds after the program has ended. Each
    // run (of every test here) gets a copy of a name of its own, which no
    // earlier run deletes.
    std::wstring MakeCopy()
    {
        static int made;
        std::wstring copy = std::wstring(kWork) + L"\\KrvaUiCopy" + std::to_wstring(++made) + L".exe";
        copies_.push_back(copy);
        return CopyFileW(Exe().c_str(), copy.c_str(), FALSE) ? copy : std::wstring();
    }
    std::vector<std::wstring> copies_;
};

// Install, from the welcome texts to Finish: Escape does nothing, Cancel
// stays usable during the run, the progress bar ends at 100 with the
// result text, Finish runs the finish set and removes the package folder,
// and a per-user KRVA(T6) folder keeps its ini file.
TEST_F(EarlierInstallerUi, InstallFromWelcomeToFinish)
{
    wchar_t appData[MAX_PATH] = L"";
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE));
    std::wstring settings = std::wstring(appData) + L"\\KRVA(T6)";
    std::wstring ini = settings + L"\\KRVA(T6)Info.ini";
    CreateDirectoryW(settings.c_str(), nullptr);
    ASSERT_TRUE(Touch(ini.c_str()));

    UiInstaller setup(Exe(), L"");
    ASSERT_TRUE(setup.ok);
    HWND dlg = setup.Dialog(kInstallTitle);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(Text(dlg, 1001), L"Welcome to the earlier UI test install.");
    EXPECT_EQ(Text(dlg, 1002), L"Install");
    EXPECT_EQ(Text(dlg, 1003), L"Cancel");
    EXPECT_EQ(ShownButtons(dlg), "install cancel");

    // The logo, at the earlier package's path, grown to the area's width
    // would be taller than the area: it stays inside, above the texts.
    LogoShot shot = ShootLogoUntil(dlg, 15000, [](const LogoShot& s) {
        return s.redInside > s.areaPixels / 4 && s.redBelow == 0;
    });
    EXPECT_GT(shot.redInside, shot.areaPixels / 4);
    EXPECT_EQ(shot.redBelow, 0);

    PostMessageW(GetDlgItem(dlg, 1002), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(setup.StaysRunning());
    EXPECT_TRUE(IsWindow(dlg));

    Click(dlg, 1002);
    ASSERT_TRUE(WaitFor([] { return Exists(kStarted); }));
    EXPECT_EQ(Text(dlg, 1001), L"Installing the earlier UI test...");
    EXPECT_FALSE(Enabled(dlg, 1002));
    EXPECT_TRUE(Enabled(dlg, 1003));
    EXPECT_FALSE(Visible(dlg, 1005));
    // Escape during the run: had it cancelled, the second action would
    // never start and the run would end without its result.
    PostMessageW(GetDlgItem(dlg, 1003), WM_KEYDOWN, VK_ESCAPE, 0);
    Settle(dlg);
    EXPECT_FALSE(Exists(kDone));

    ASSERT_TRUE(Touch(kGate));
    ASSERT_TRUE(WaitFor([&] { return Visible(dlg, 1005) && Text(dlg, 1001) == L"The earlier UI test was installed."; }));
    EXPECT_EQ(SendMessageW(GetDlgItem(dlg, 1008), PBM_GETPOS, 0, 0), 100);
    EXPECT_TRUE(Visible(dlg, 1008));
    EXPECT_EQ(Text(dlg, 1005), L"Finish");
    EXPECT_TRUE(Enabled(dlg, 1005));
    EXPECT_EQ(ShownButtons(dlg), "finish");
    EXPECT_TRUE(Exists(kSecondDone));
    EXPECT_FALSE(Exists(kFinish)) << "the finish set waits for Finish";

    std::wstring gateExe = ReadText(kStarted);
    EXPECT_NE(gateExe.find(L"ui_gate.exe"), std::wstring::npos);
    Click(dlg, 1005);
    DWORD code = 99;
    ASSERT_TRUE(setup.Ended(&code));
    EXPECT_EQ(code, kExitOk);
    EXPECT_TRUE(Exists(kFinishDone));
    EXPECT_FALSE(Exists(gateExe.c_str())) << "the clean-up removes the package folder";
    EXPECT_TRUE(Exists(ini.c_str())) << "the earlier build leaves the per-user folder alone";
    DeleteFileW(ini.c_str());
    RemoveDirectoryW(settings.c_str());
}

// Cancel, Alt+F4 and the close box during a run: the dialog stays while
// the current action runs, nothing after it starts, the dialog ends
// without the finish set, and the exit code says cancelled.
TEST_F(EarlierInstallerUi, CancelAltF4AndCloseBoxDuringARunStopBeforeTheNextAction)
{
    struct Request { const char* name; int kind; } requests[] = {{"Cancel", 0}, {"Alt+F4", 1}, {"close box", 2}};
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        Clear();
        UiInstaller setup(Exe(), L"");
        ASSERT_TRUE(setup.ok);
        HWND dlg = setup.Dialog(kInstallTitle);
        ASSERT_TRUE(dlg);
        Click(dlg, 1002);
        ASSERT_TRUE(WaitFor([] { return Exists(kStarted); }));
        ASSERT_TRUE(Enabled(dlg, 1003));
        if (r.kind == 0)
            Click(dlg, 1003);
        else if (r.kind == 1)  // what the keys give: WM_SYSKEYDOWN with Alt held
            PostMessageW(GetDlgItem(dlg, 1003), WM_SYSKEYDOWN, VK_F4, 1 << 29);
        else
            PostMessageW(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        Settle(dlg);
        EXPECT_TRUE(setup.Running()) << "nothing closes while an action runs";
        EXPECT_TRUE(IsWindow(dlg));

        ASSERT_TRUE(Touch(kGate));
        DWORD code = 99;
        ASSERT_TRUE(setup.Ended(&code));
        EXPECT_EQ(code, kExitCancelled);
        EXPECT_TRUE(Exists(kDone)) << "the current action ran to its end";
        EXPECT_FALSE(Exists(kSecond)) << "the next action never started";
        EXPECT_FALSE(Exists(kFinish));
    }
}

// Repair shows the removal texts and Cancel while idle ends the dialog;
// uninstall mode runs the uninstall set to Finish and deletes its program.
TEST_F(EarlierInstallerUi, RepairAndUninstallShowTheRemovalTexts)
{
    {
        UiInstaller setup(Exe(), L"/REPAIR");
        ASSERT_TRUE(setup.ok);
        HWND dlg = setup.Dialog(kRemovalTitle);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(Text(dlg, 1001), L"Welcome to the earlier UI test removal.");
        EXPECT_EQ(Text(dlg, 1004), L"Uninstall");
        EXPECT_EQ(ShownButtons(dlg), "uninstall cancel");
        Click(dlg, 1003);
        DWORD code = 99;
        EXPECT_TRUE(setup.Ended(&code));
        EXPECT_EQ(code, kExitCancelled);
        EXPECT_FALSE(Exists(kStarted));
    }

    const std::wstring copy = MakeCopy();
    ASSERT_FALSE(copy.empty());
    UiInstaller setup(copy, L"/UNINSTALL");
    ASSERT_TRUE(setup.ok);
    HWND dlg = setup.Dialog(kRemovalTitle);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(Text(dlg, 1001), L"Welcome to the earlier UI test removal.");
    EXPECT_EQ(ShownButtons(dlg), "uninstall cancel");
    Click(dlg, 1004);
    ASSERT_TRUE(WaitFor([] { return Exists(kStarted); }));
    EXPECT_EQ(Text(dlg, 1001), L"Removing the earlier UI test...");
    EXPECT_FALSE(Enabled(dlg, 1004));
    EXPECT_TRUE(Enabled(dlg, 1003));
    ASSERT_TRUE(Touch(kGate));
    ASSERT_TRUE(WaitFor([&] { return Visible(dlg, 1005) && Text(dlg, 1001) == L"The earlier UI test was removed."; }));
    EXPECT_EQ(SendMessageW(GetDlgItem(dlg, 1008), PBM_GETPOS, 0, 0), 100);
    Click(dlg, 1005);
    DWORD code = 99;
    ASSERT_TRUE(setup.Ended(&code));
    EXPECT_EQ(code, kExitOk);
    EXPECT_TRUE(Exists(kFinishDone));
    EXPECT_TRUE(WaitFor([&] { return !Exists(copy.c_str()); })) << "an uninstall-mode run deletes its program";
}

// The earlier build knows no "/UNINSTALL_COPY": an install.
TEST_F(EarlierInstallerUi, UninstallCopySwitchGivesInstallMode)
{
    UiInstaller setup(Exe(), L"/UNINSTALL_COPY");
    ASSERT_TRUE(setup.ok);
    HWND dlg = setup.Dialog(kInstallTitle);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(Text(dlg, 1001), L"Welcome to the earlier UI test install.");
    EXPECT_EQ(ShownButtons(dlg), "install cancel");
    Click(dlg, 1003);
    EXPECT_TRUE(setup.Ended());
    EXPECT_FALSE(Exists(kStarted));
}

// Silent installation and silent uninstallation (what the installed
// uninstaller starts hidden): no window, both sets run, the program ends
// by itself and cleans up.
TEST_F(EarlierInstallerUi, SilentRunsShowNothingAndEndByThemselves)
{
    struct Run { const wchar_t* args; bool copy; } runs[] = {{L"/S", false}, {L"/UNINSTALL /S", true}};
    for (const Run& run : runs) {
        SCOPED_TRACE(testing::Message() << (run.copy ? "uninstall" : "install"));
        Clear();
        const std::wstring copy = run.copy ? MakeCopy() : std::wstring();
        if (run.copy) {
            ASSERT_FALSE(copy.empty());
        }
        UiInstaller setup(run.copy ? copy : Exe(), run.args);
        ASSERT_TRUE(setup.ok);
        bool seen = false;
        auto look = [&] { seen = seen || ShowsAWindow(setup); };
        ASSERT_TRUE(WaitFor([&] { look(); return Exists(kStarted); }));
        look();
        ASSERT_TRUE(Touch(kGate));
        DWORD code = 99;
        ASSERT_TRUE(setup.Ended(&code));
        EXPECT_EQ(code, kExitOk);
        EXPECT_FALSE(seen);
        EXPECT_TRUE(Exists(kSecondDone));
        EXPECT_TRUE(Exists(kFinishDone));
        std::wstring gateExe = ReadText(kStarted);
        EXPECT_NE(gateExe.find(L"ui_gate.exe"), std::wstring::npos);
        EXPECT_FALSE(Exists(gateExe.c_str()));
        if (run.copy) {
            EXPECT_TRUE(WaitFor([&] { return !Exists(copy.c_str()); }));
        }
    }
}

}
