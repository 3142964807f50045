/* What both ways of ending processes share: the file-name part of an image
 * path and the calls a test may replace. */
#ifndef SETUP_OSUTIL_PROCESS_LIST_H
#define SETUP_OSUTIL_PROCESS_LIST_H

#include <windows.h>

#include <stdint.h>

#ifdef __cplusplus
#include <string>

/* PathStripPathW, then one trailing "\" dropped (may throw bad_alloc). */
std::wstring ProcessFileNamePart(const wchar_t* path);
#endif

/* Test seam: the calls a test must make fail or answer differently. Null
 * members (or a null table) restore the system's own. */
typedef struct ProcessControlHooks {
    BOOL(WINAPI* terminateProcess)(HANDLE process, UINT exitCode);
    BOOL(WINAPI* enumProcesses)(DWORD* ids, DWORD bytes, DWORD* bytesReturned);
} ProcessControlHooks;
void SetProcessControlHooks(const ProcessControlHooks* hooks);
/* The calls in use. */
const ProcessControlHooks* ProcessHooks(void);

#endif
