/*
 * WorkerThread runs the engine's actions and blocks until they end, while the engine reports to
 * OnActionProgress, which finds the dialog through the property bag and decides whether the run
 * goes on. The outcome goes into the flags from AppRunFlags, which the dialog's thread reads too.
 * A cancelled run skips the result display and the finish actions.
 */
#include "app/setup_worker.h"

#include <wchar.h>

#include "app/dialog_steps.h"
#include "app/exit_codes.h"
#include "app/resource.h"
#include "app/setup_dlg.h"
#include "setup/setup_controller.h"

namespace {
struct PassedOver {
    const wchar_t* name;
    bool anyResult;
    int32_t result;  /* the one result passed over when not anyResult */
};
// An action missing from this table ends the run when it fails.
const PassedOver kPassedOver[] = {
    {L"AddTrustedSite", true, 0},
    {L"DelTrustedSite", true, 0},
    {L"KillProcess", true, 0},
    {L"SetAppTaskScheduler", true, 0},
    {L"DelRegister", false, 2},  /* the key or value does not exist */
};
}

RunFlags& AppRunFlags()
{
    static RunFlags flags;
    return flags;
}

int ProgressPercent(uint32_t done, uint32_t total)
{
    if (total == 0)
        return 0;
    // Widened so that done + 1 cannot wrap to 0 at the largest value. With 5 actions, 3 done gives
    // 60 and 4 done gives 100; a single action shows 100 from the start.
    if (static_cast<uint64_t>(done) + 1 >= total)
        return 100;
    return static_cast<int>(static_cast<uint64_t>(done) * 100 / total);
}

BOOL IsFailurePassedOver(const wchar_t* actionName, int32_t result)
{
    if (!actionName)
        return FALSE;
    for (const PassedOver& p : kPassedOver) {
        if (wcscmp(actionName, p.name) == 0)
            return p.anyResult || result == p.result;
    }
    return FALSE;
}

int OnActionProgress(CProgressInfo* info, CPropertyBag* bag)
{
    // Tested before anything else, so that a cancelled run touches neither the user's settings nor
    // the dialog.
    if (AppRunFlags().cancel)
        return PROGRESS_ABORT;
    BeforeProgressReport();
    if (!info)
        return PROGRESS_ABORT;

    CSetupDlg* dialog = nullptr;
    uint32_t length = sizeof(dialog);
    // The bag holds the pointer itself, so the stored length must be exactly a pointer's size.
    if (!bag || bag->Get(PROPBAG_TAG_MAIN_WINDOW, &dialog, &length) != CL_OK || length != sizeof(dialog) ||
        !dialog) {
        CSetupController* controller = CSetupController::Instance();
        if (!controller || !controller->IsSilent())
            ::MessageBoxW(nullptr, L"Ptr is NULL", info->m_actionName.GetWide(), MB_ICONERROR | MB_TOPMOST);
        return PROGRESS_CONTINUE;
    }

    CProgressCtrl& bar = dialog->Progress();
    bar.ShowWindow(SW_SHOW);
    bar.SetPos(ProgressPercent(info->m_done, info->m_total));

    if (info->m_result == 0)
        return PROGRESS_CONTINUE;
    // A negative or positive result counts as a failure alike; DelRegister with 2 goes on, with 5
    // it aborts.
    return IsFailurePassedOver(info->m_actionName.GetWide(), info->m_result) ? PROGRESS_CONTINUE : PROGRESS_ABORT;
}

UINT WorkerThread(LPVOID param)
{
    CSetupDlg* dialog = static_cast<CSetupDlg*>(param);
    CSetupController* controller = CSetupController::Instance();
    RunFlags& flags = AppRunFlags();
    if (!dialog || !controller) {
        flags.state = RUN_STATE_DONE;
        return FALSE;
    }
    AtRunStart();

    CPropertyBag bag(PROPBAG_DEFAULT_CAPACITY);
    // The address of the local variable is passed so that the pointer's value is stored, matching
    // what OnActionProgress reads back.
    bag.Set(PROPBAG_TAG_MAIN_WINDOW, &dialog, sizeof(dialog));
    BOOL result = controller->RunActions(OnActionProgress, &bag);

    // The flag decides, not the result: a cancel that arrives during the last action still counts
    // as cancelled.
    if (flags.cancel) {
        flags.exitCode = SETUP_EXIT_CANCELLED;
        // Posted after the exit code is set, because the other thread reads that code once its
        // modal loop has ended.
        dialog->PostMessage(WM_QUIT);
        flags.state = RUN_STATE_DONE;
        return static_cast<UINT>(-1);
    }
    flags.exitCode = result ? SETUP_EXIT_OK
                            : (controller->LastRunRefusedAdmin() ? SETUP_EXIT_NOT_ADMIN : SETUP_EXIT_FAILED);

    bool install = controller->GetMode() == SETUP_MODE_INSTALL;
    CWnd* start = dialog->GetDlgItem(install ? IDC_BTN_INSTALL : IDC_BTN_UNINSTALL);
    CWnd* cancel = dialog->GetDlgItem(IDC_BTN_CANCEL);
    CWnd* finish = dialog->GetDlgItem(IDC_BTN_FINISH);
    if (start)
        start->ShowWindow(SW_HIDE);
    if (cancel)
        cancel->ShowWindow(SW_HIDE);
    ShowFinishButton(finish);
    const char* text = result ? (install ? "IDS_INSTALL_OK" : "IDS_UNINSTALL_OK")
                              : (install ? "IDS_INSTALL_FAILED" : "IDS_UNINSTALL_FAILED");
    dialog->SetItemFromScript(IDC_STATUS_TEXT, text);

    if (controller->IsSilent()) {
        // A failed finish set only replaces success, so an earlier failure or missing-rights code
        // survives.
        if (!controller->RunFinishActions() && flags.exitCode == SETUP_EXIT_OK)
            flags.exitCode = SETUP_EXIT_FAILED;
        controller->Cleanup();
        dialog->PostMessage(WM_QUIT);
    }
    // Set after the silent clean-up, because OnClose refuses to end the dialog while the state is
    // still running.
    flags.state = RUN_STATE_DONE;
    AtRunEnd();
    return static_cast<UINT>(result);
}
