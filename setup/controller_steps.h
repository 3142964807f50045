// The controller's steps in which the installer builds differ: the mode
// switches of the command line, the temporary folder of a run, the package
// folder, the uninstalling copy, the single-instance lock, the handling of
// the script's built-in variables, the icon refresh after a run and when the
// clean-up deletes the program. The controller (setup/setup_controller.h)
// runs the same sequence in both builds and asks these steps where they
// differ; each build links its own definitions.
#ifndef SETUP_CONTROLLER_STEPS_H
#define SETUP_CONTROLLER_STEPS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "common/base/named_mutex.h"
#include "setup/setup_context.h"

// A mode switch of the command line, compared without regard to case.
// copy: the switch marks the process as the uninstalling copy.
struct ModeSwitch {
    const wchar_t* text;
    SetupMode mode;
    uint32_t copy;
};
// The build's mode switches; *count gets their number.
const ModeSwitch* ModeSwitches(size_t* count);

// The folder a run works in (current directory, package folder, the
// uninstalling copy), with a trailing backslash; empty when there is none.
std::wstring RunTempFolder();

// Makes a new package folder of this run's own in RunTempFolder; its path
// with a trailing backslash, or empty (*error holds the reason).
std::wstring CreatePackageFolder(uint32_t* error);

// The path for the uninstalling copy (a name no file has yet), or empty
// when it cannot be had; and the parameters the copy is started with.
std::wstring UninstallCopyPath();
std::wstring UninstallCopyParameters(uint32_t silent);

// Takes the single-instance lock of that name: TRUE with the handle when
// this process made the mutex; FALSE when it already existed (another
// instance; nothing is held then) or could not be made.
int TakeInstanceLock(const char* name, MutexHandle* out);

// The text of a new UUID into buffer (64 bytes, zeroed by the caller).
void MakeSessionId(char* buffer);

// Whether a FALSE from the script's built-in variables ends the
// preparation.
int SetupVariablesRequired();

// Whether a run of the main set ends with the shell's icon refresh.
int RefreshesIconsAfterRun();

// Whether the clean-up deletes the running program, from the run mode and
// the command line's flags.
int SelfDeletesAtCleanup(SetupMode mode, uint32_t uninstallCopy, uint32_t selfDeleteAllowed);

#endif
