// A program that drives the controller without a window, as the installer
// does: command line, package, single-instance lock, main set, finish set,
// clean-up. Its exit code says how far it got: 0 done, 1 the command line
// (the uninstalling copy could not be started), 2 the package, 3 another
// instance holds the lock, 4 the main set, 5 the finish set. 10 means the
// uninstalling copy was started and this process ends.
#include <windows.h>

#include "setup/package_reader.h"
#include "setup/setup_controller.h"

int wmain()
{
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
