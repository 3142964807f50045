/* CSetupApp: the installer's application object. InitInstance reads the
 * command line through the engine and, unless this process only started its
 * uninstalling copy, runs the dialog modally; the program then ends. */
#ifndef APP_SETUP_APP_H
#define APP_SETUP_APP_H

#include "compat/afxwin.h"

class CSetupController;

class CSetupApp : public CWinApp {
public:
    CSetupApp();
    BOOL InitInstance() override;
    /* The program's exit code (app/exit_codes.h): the run's outcome. */
    int ExitInstance() override;

private:
    int m_exitCode = 2; /* failed, until the run says otherwise */
};

/* Test seam: called with the controller before the command line is read
 * (the exit-code test's installer sets the controller's hooks). */
void SetAppControllerSeamForTests(void (*seam)(CSetupController*));

/* Lets the program load DLLs from System32 only (an installer runs from a
 * download or temporary folder, where a planted DLL would be taken):
 * SysDllLimitSearch (common/system_dll/system_dll.h), called when the
 * application object is constructed, before the program's entry. FALSE
 * when the system lacks the call (older systems get its fallback). */
BOOL LimitDllSearchToSystem32();

#endif
