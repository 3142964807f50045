/* Ending processes for the engine: every process of an image path or file
 * name, or one process by id. Texts are UTF-16. The installer never ends
 * its own process. */
#ifndef SETUP_OSUTIL_PROCESS_KILL_H
#define SETUP_OSUTIL_PROCESS_KILL_H

#include <windows.h>

#include <stdint.h>

#include "setup/osutil/process_list.h"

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

#endif
