/* Starting and ending processes for the engine: start a program (hidden or
 * shown, waiting or not), end every process of an image path or file name,
 * end one process by id, find a process's top-level window, and switch a
 * privilege of the installer's own token. Texts are UTF-16. Results: 0, a
 * Windows error code passed through, or a ClErrorCode for bad arguments and
 * allocation. The installer never ends its own process. */
#ifndef SETUP_OSUTIL_PROCESS_CONTROL_H
#define SETUP_OSUTIL_PROCESS_CONTROL_H

#include <windows.h>

#include <stdint.h>

#include "setup/osutil/process_kill.h"

/* Starts program (a program or a document, through the shell's default
 * verb; may be written in double quotes) with parameters (null or empty:
 * none), shown with SW_HIDE when hidden is non-zero, else SW_SHOWNORMAL, and
 * waits up to waitMs for it to end (0: no wait; INFINITE: no limit; how the
 * wait ended is not examined). 0 once started; CL_ERR_INVALID_PARAM for a
 * null or empty program; the Windows error when it could not be started. */
uint32_t RunProgram(const wchar_t* program, const wchar_t* parameters, int hidden, uint32_t waitMs);

/* The first top-level window (visible or not) of the process, or null. */
HWND FindProcessTopWindow(uint32_t processId);

/* Enables (enable non-zero) or disables a privilege of the process token.
 * TRUE when done; FALSE when the name is unknown, the token does not hold
 * the privilege or cannot be changed. */
int SetProcessPrivilege(const wchar_t* name, int enable);

#endif
