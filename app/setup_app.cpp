/*
 * Constructing the global object limits the DLL search, then InitInstance does the program's work
 * and leaves the outcome in m_exitCode for ExitInstance. A refused command line and a started
 * uninstalling copy each set their own code; otherwise the dialog runs and the code comes from the
 * shared run flags.
 */
#include "app/setup_app.h"

#include <shlobj.h>

#include "app/exit_codes.h"
#include "app/setup_dlg.h"
#include "app/setup_worker.h"
#include "common/base/lifecycle.h"
#include "common/system_dll/system_dll.h"
#include "setup/setup_controller.h"

CSetupApp theApp;

/* The limit comes before the program's entry initialises the common
 * controls, which load theme DLLs by name. */
CSetupApp::CSetupApp() : CWinApp(L"QvSetupNew") { LimitDllSearchToSystem32(); }

BOOL LimitDllSearchToSystem32() { return SysDllLimitSearch(); }

namespace {
void (*g_controllerSeam)(CSetupController*) = nullptr;
}

void SetAppControllerSeamForTests(void (*seam)(CSetupController*)) { g_controllerSeam = seam; }

int CSetupApp::ExitInstance() { return m_exitCode; }

BOOL CSetupApp::InitInstance()
{
    AfxEnableControlContainer();

    CSetupDlg dialog;
    LibInit();
    CSetupController* controller = CSetupController::Instance();
    int launched = 0;
    if (controller && g_controllerSeam)
        g_controllerSeam(controller);
    if (!controller || !controller->HandleCmdLine(&launched)) {
        m_exitCode = SETUP_EXIT_BAD_COMMAND_LINE;
        if (!controller || !controller->IsSilent())
            ::MessageBoxW(nullptr, L"HandleCmdLine Fail", L"", MB_TOPMOST | MB_ICONERROR);
    } else if (launched == 1) {
        m_exitCode = SETUP_EXIT_OK;  /* the uninstalling copy has started */
    } else {
        m_pMainWnd = &dialog;
        dialog.DoModal();
        // Read only after DoModal returns, since the dialog and the worker write it until then.
        m_exitCode = AppRunFlags().exitCode;
        m_pMainWnd = nullptr;
        ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSHNOWAIT, nullptr, nullptr);
        LibCleanup();
    }
    // FALSE makes MFC skip the main message loop and go straight to ExitInstance; the modal dialog
    // has had its own loop.
    return FALSE;
}
