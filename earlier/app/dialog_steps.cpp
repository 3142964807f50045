// The earlier build's dialog steps: its own picture, Cancel usable during a
// run (Finish left as it is), a close request during a run taken as
// Cancel, and no per-user settings check or shell notification.
#include "app/dialog_steps.h"

const wchar_t* PackageLogoPath()
{
    return L"\\PackageFiles\\ProgramFiles(x86)\\KRVATools\\Larkfield\\Res\\Logo_Long.bmp";
}

void SetButtonsForRun(CWnd* cancel, CWnd*)
{
    if (cancel)
        cancel->EnableWindow(TRUE);
}

BOOL CloseRequestCancelsRun() { return TRUE; }

void ShowFinishButton(CWnd* finish)
{
    if (finish)
        finish->ShowWindow(SW_SHOW);
}

void AtRunStart() {}

void BeforeProgressReport() {}

void AtRunEnd() {}
