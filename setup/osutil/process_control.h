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

/* Starts program (a program or a document, through the shell's default
 * verb; may be written in double quotes) with parameters (null or empty:
 * none), shown with SW_HIDE when hidden is non-zero, else SW_SHOWNORMAL, and
 * waits up to waitMs for it to end (0: no wait; INFINITE: no limit; how the
 * wait ended is not examined). 0 once started; CL_ERR_INVALID_PARAM for a
 * null or empty program; the Windows error when it could not be started. */
uint32_t RunProgram(const wchar_t* program, const wchar_t* parameters, int hidden, uint32_t waitMs);

/* Ends every process whose image is path (a full path, compared without
 * regard to case) or, for a bare file name, every process whose image has
 * that file name, with KillProcessById. A full path never matches by file
 * name alone. 0 also when nothing matched; CL_ERR_INVALID_PARAM for a null
 * or empty path; CL_ERR_NO_MEMORY; the Windows error when the processes
 * cannot be listed. */
uint32_t KillProcessByPath(const wchar_t* path);

/* Asks the process to close (WM_CLOSE and WM_QUIT to its first top-level
 * window), then terminates it, up to ten times 100 ms apart, and as a last
 * resort starts the system's taskkill by full path ("/F /PID id", waiting
 * at most 500 ms). TRUE when the process ended or taskkill could be
 * started; FALSE when the process could not be opened or is the calling
 * process itself. */
int KillProcessById(uint32_t processId);

/* The first top-level window (visible or not) of the process, or null. */
HWND FindProcessTopWindow(uint32_t processId);

/* Enables (enable non-zero) or disables a privilege of the process token.
 * TRUE when done; FALSE when the name is unknown, the token does not hold
 * the privilege or cannot be changed. */
int SetProcessPrivilege(const wchar_t* name, int enable);

/* Test seam: the calls a test must make fail or answer differently. Null
 * members (or a null table) restore the system's own. */
typedef struct ProcessControlHooks {
    BOOL(WINAPI* terminateProcess)(HANDLE process, UINT exitCode);
    BOOL(WINAPI* enumProcesses)(DWORD* ids, DWORD bytes, DWORD* bytesReturned);
} ProcessControlHooks;
void SetProcessControlHooks(const ProcessControlHooks* hooks);

#endif
