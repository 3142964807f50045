// A program that drives the controller without a window, as the installer
// does: command line, package, single-instance lock, main set, finish set,
// clean-up. Its exit code says how far it got: 0 done, 1 the command line
// (the uninstalling copy could not be started), 2 the package, 3 another
// instance holds the lock, 4 the main set, 5 the finish set. 10 means the
// uninstalling copy was started and this process ends. With QV_DRIVER_LOG
// set, it first appends its command line to that file (its copies inherit
// the variable).
#include <windows.h>

#include <string>

#include "setup/package_reader.h"
#include "setup/setup_controller.h"

namespace {
void LogCommandLine()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"QV_DRIVER_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::wstring line = std::wstring(GetCommandLineW()) + L"\n";
    char text[2048];
    int len = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, text, sizeof text, nullptr, nullptr);
    DWORD written = 0;
    if (len > 1)
        WriteFile(h, text, (DWORD)(len - 1), &written, nullptr);
    CloseHandle(h);
}
}

int wmain()
{
    LogCommandLine();
    CSetupController* c = CSetupController::Instance();
    if (!c)
        return 9;
    int launched = 0;
    if (!c->HandleCmdLine(&launched))
        return 1;
    if (launched)
        return 10;
    if (!c->PreparePackage(PACKAGE_RESOURCE_ID, L"\\PackageFiles\\SetupScript.xml", 0))
        return 2;
    if (!c->CheckSingleInstance(nullptr))
        return 3;
    if (!c->RunActions(nullptr, nullptr))
        return 4;
    if (!c->RunFinishActions())
        return 5;
    c->Cleanup();
    return 0;
}
