#include "app/setup_app.h"

#include <shlobj.h>

#include "app/setup_dlg.h"
#include "common/base/lifecycle.h"
#include "setup/setup_controller.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

CSetupApp theApp;

CSetupApp::CSetupApp() : CWinApp(L"QvSetupNew") {}

BOOL LimitDllSearchToSystem32()
{
    /* Not on every system (Windows 7 needs an update): looked up by name. */
    typedef BOOL (WINAPI *SetDefaultDllDirectoriesProc)(DWORD);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    SetDefaultDllDirectoriesProc proc = kernel ? reinterpret_cast<SetDefaultDllDirectoriesProc>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories"))) : nullptr;
    if (!proc)
        return FALSE;
    return proc(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

BOOL CSetupApp::InitInstance()
{
    LimitDllSearchToSystem32();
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
