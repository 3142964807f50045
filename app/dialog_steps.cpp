/*
 * Finish and Cancel stay disabled and close requests are ignored while a run goes on; the settings
 * check is rearmed at its start and used up by its first progress report.
 */
#include "app/dialog_steps.h"

#include <shlobj.h>

#include "app/user_settings.h"

const wchar_t* PackageLogoPath()
{
    return L"\\PackageFiles\\ProgramFiles(x86)\\KRVATools\\Quorvane\\Res\\Logo_Long.bmp";
}

void SetButtonsForRun(CWnd* cancel, CWnd* finish)
{
    if (cancel)
        cancel->EnableWindow(FALSE);
    if (finish)
        finish->EnableWindow(FALSE);
}

BOOL CloseRequestCancelsRun() { return FALSE; }

void ShowFinishButton(CWnd* finish)
{
    if (!finish)
        return;
    finish->ShowWindow(SW_SHOW);
    finish->EnableWindow(TRUE);
}

void AtRunStart() { RearmUserSettingsCheck(); }

void BeforeProgressReport() { RemoveUserSettingsOncePerRun(); }

// This event takes no item, hence the two null pointers.
void AtRunEnd() { ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }
