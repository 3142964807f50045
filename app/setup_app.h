/* CSetupApp: the installer's application object. InitInstance reads the
 * command line through the engine and, unless this process only started its
 * uninstalling copy, runs the dialog modally; the program then ends. */
#ifndef APP_SETUP_APP_H
#define APP_SETUP_APP_H

#include "compat/afxwin.h"

class CSetupApp : public CWinApp {
public:
    CSetupApp();
    BOOL InitInstance() override;
};

/* Lets the program load DLLs from System32 only (an installer runs from a
 * download or temporary folder, where a planted DLL would be taken):
 * SysDllLimitSearch (common/system_dll/system_dll.h), called when the
 * application object is constructed, before the program's entry. FALSE
 * when the system lacks the call (older systems get its fallback). */
BOOL LimitDllSearchToSystem32();

#endif
