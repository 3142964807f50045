/* Ending processes in the earlier build: every process of an image path or
 * file name, or one process by id, each asked to close through its window
 * and then terminated once. Texts are UTF-16. The installer never ends its
 * own process. */
#ifndef SETUP_OSUTIL_PROCESS_KILL_H
#define SETUP_OSUTIL_PROCESS_KILL_H

#include <windows.h>

#include <stdint.h>

#include "setup/osutil/process_list.h"

/* Ends every process (of the first 1024 listed) whose image is path (a full
 * path, compared without regard to case) or, for a bare file name, whose
 * image has that file name: WM_CLOSE to its first top-level window and
 * 500 ms, then TerminateProcess and up to 1000 ms for it to end. 0, or the
 * error of the last termination that failed and whose process then did
 * not end; CL_ERR_INVALID_PARAM for a null or empty path; CL_ERR_NO_MEMORY;
 * the Windows error when the processes cannot be listed. */
uint32_t KillProcessByPath(const wchar_t* path);

/* WM_CLOSE to the process's first top-level window and up to 500 ms for it
 * to end; else TerminateProcess and up to 500 ms. TRUE when the process
 * ended; FALSE when it did not, could not be opened or is the calling
 * process itself. */
int KillProcessById(uint32_t processId);

#endif
