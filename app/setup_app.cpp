#include "app/setup_app.h"

#include <shlobj.h>

#include "app/setup_dlg.h"
#include "common/base/lifecycle.h"
#include "common/system_dll/system_dll.h"
#include "setup/setup_controller.h"

CSetupApp theApp;

/* The limit comes before the program's entry initialises the common
 * controls, which load theme DLLs by name. */
CSetupApp::CSetupApp() : CWinApp(L"QvSetupNew") { LimitDllSearchToSystem32(); }

BOOL LimitDllSearchToSystem32() { return SysDllLimitSearch(); }

BOOL CSetupApp::InitInstance()
{
    AfxEnableControlContainer();

    CSetupDlg dialog;
    LibInit();
    CSetupController* controller = CSetupController::Instance();
    int launched = 0;
    if (!controller || !controller->HandleCmdLine(&launched)) {
        ::MessageBoxW(nullptr, L"HandleCmdLine Fail", L"", MB_TOPMOST | MB_ICONERROR);
    } else if (launched != 1) {
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSHNOWAIT, nullptr, nullptr);
        LibCleanup();
    }
    return FALSE;
}
