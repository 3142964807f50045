// The earlier dialog and worker: during a run Cancel stays usable, and both
// Cancel and the window's close request set the cancel flag and close
// nothing; the run stops before its next action and the dialog ends
// through the worker's cancelled path. No per-user settings folder is
// looked at.
// test-prefixes: private64 private32
// test-depends: fixture_child
// (Prefixes of its own: the newer worker test removes a KRVA(T6) folder
// holding its ini file from the shared prefix's per-user folder.)
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/resource.h"
#include "app/setup_dlg.h"
#include "app/setup_worker.h"
#include "setup/setup_controller.h"

namespace {
const wchar_t kTitle[] = L"Qv Earlier UI Test Setup";
const wchar_t kMarkers[] = L"C:\\qv_earlier_dlg";

BOOL FakeAdmin() { return TRUE; }
void NoRefresh() {}

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

template <class F>
bool WaitFor(F done, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (done())
            return true;
        Sleep(50);
    }
    return done();
}

void Touch(const std::wstring& p)
{
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}
}

TEST(EarlierDialog, CancelAndCloseDuringARunSetTheFlagAndTheWorkerEndsTheDialog)
{
    CreateDirectoryW(kMarkers, nullptr);
    DeleteFileW((std::wstring(kMarkers) + L"\\first.txt").c_str());
    DeleteFileW((std::wstring(kMarkers) + L"\\second.txt").c_str());
    // The per-user settings folder that the newer build's worker removes.
    wchar_t appData[MAX_PATH] = L"";
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE));
    std::wstring settings = std::wstring(appData) + L"\\KRVA(T6)";
    bool hadSettings = Exists(settings + L"\\KRVA(T6)Info.ini");
    CreateDirectoryW(settings.c_str(), nullptr);
    Touch(settings + L"\\KRVA(T6)Info.ini");

    HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, L"QvEarlierDialogHold");
    ASSERT_NE(hold, nullptr);
    CSetupController* c = CSetupController::Instance();
    ASSERT_NE(c, nullptr);
    CSetupController::Hooks hooks = {FakeAdmin, nullptr, NoRefresh, nullptr};
    c->SetHooks(&hooks);
    const wchar_t* argv[] = {L"prog"};
    int launched = 0;
    ASSERT_TRUE(c->HandleArguments(1, argv, L"C:\\dl\\setup.exe", &launched));

    CSetupDlg dialog;
    std::atomic<bool> ended{false};
    struct Seen {
        bool window = false, started = false, cancelEnabled = false, afterCancel = false, flagAfterCancel = false,
             afterClose = false, flagAfterClose = false;
    } seen;
    std::thread driver([&] {
        HWND w = nullptr;
        seen.window = WaitFor([&] { return (w = FindWindowW(nullptr, kTitle)) != nullptr; }, 30);
        if (seen.window) {
            HWND install = GetDlgItem(w, IDC_BTN_INSTALL), cancel = GetDlgItem(w, IDC_BTN_CANCEL);
            SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_BTN_INSTALL, BN_CLICKED), (LPARAM)install);
            seen.started = WaitFor([] { return Exists(std::wstring(kMarkers) + L"\\first.txt"); }, 30);
            seen.cancelEnabled = IsWindowEnabled(cancel) != 0;
            SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDC_BTN_CANCEL, BN_CLICKED), (LPARAM)cancel);
            seen.afterCancel = IsWindow(w) && IsWindowVisible(w);
            seen.flagAfterCancel = AppRunFlags().cancel == 1;
            AppRunFlags().cancel = 0;
            SendMessageW(w, WM_CLOSE, 0, 0);
            seen.afterClose = IsWindow(w) && IsWindowVisible(w);
            seen.flagAfterClose = AppRunFlags().cancel == 1;
        }
        SetEvent(hold);
        // Should the worker never end the dialog, end it so the test fails
        // instead of hanging.
        if (!WaitFor([&] { return ended.load(); }, 60))
            dialog.EndDialog(IDCANCEL);
    });
    INT_PTR result = dialog.DoModal();
    ended = true;
    driver.join();

    EXPECT_TRUE(seen.window);
    EXPECT_TRUE(seen.started) << "the run's first program started";
    EXPECT_TRUE(seen.cancelEnabled) << "Cancel stays usable during a run";
    EXPECT_TRUE(seen.afterCancel) << "Cancel during a run closes nothing";
    EXPECT_TRUE(seen.flagAfterCancel);
    EXPECT_TRUE(seen.afterClose) << "the close request during a run closes nothing";
    EXPECT_TRUE(seen.flagAfterClose) << "the close request counts as Cancel";
    EXPECT_EQ(result, IDABORT) << "ended by the worker's WM_QUIT";
    Sleep(500);
    EXPECT_FALSE(Exists(std::wstring(kMarkers) + L"\\second.txt")) << "the run stopped before its next action";
    EXPECT_EQ(c->LastRunResult(), SETUP_ERR_ABORTED);
    EXPECT_TRUE(Exists(settings + L"\\KRVA(T6)Info.ini")) << "no per-user folder is touched";

    CloseHandle(hold);
    if (!hadSettings) {
        DeleteFileW((settings + L"\\KRVA(T6)Info.ini").c_str());
        RemoveDirectoryW(settings.c_str());
    }
    DeleteFileW((std::wstring(kMarkers) + L"\\first.txt").c_str());
    RemoveDirectoryW(kMarkers);
}
