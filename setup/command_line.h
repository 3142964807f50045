// The installer's command line and program name into a run mode.
//
// "/SILENT", "/S" and "-S" make the run silent wherever they stand; the first
// of the build's mode switches (setup/controller_steps.h: "/UNINSTALL",
// "/UNINSTALL_COPY", "/REPAIR" and "/UPGRADE"; the earlier build has no
// "/UNINSTALL_COPY") chooses the mode (compared without regard to case). Without a mode switch, a program
// file name that contains "uninstall.exe" in any case is the uninstall
// launcher, else the mode is install.
#ifndef SETUP_COMMAND_LINE_H
#define SETUP_COMMAND_LINE_H

#include <stdint.h>

#include "setup/setup_context.h"

struct SetupCommandLine {
    SetupMode mode;
    uint32_t silent;
    uint32_t uninstallCopy;      // "/UNINSTALL_COPY": this process is the copy
    uint32_t selfDeleteAllowed;  // 0 in the uninstall-launcher mode
};

// argv[0] is the program name and is not read; programPath is the running
// program's full path (its file name decides the launcher mode).
void ParseSetupCommandLine(int argc, const wchar_t* const* argv, const wchar_t* programPath,
                           SetupCommandLine* out);

#endif
