/* Sleeping and the system's 64-bit tick function, looked up at run time
 * (systems before Vista have no GetTickCount64). */
#ifndef COMMON_BASE_OS_TICK_H
#define COMMON_BASE_OS_TICK_H

#include <stdint.h>

typedef uint64_t (__stdcall *OsTickCount64Fn)(void);

/* Sleep for the given time; returns 0. */
int OsSleep(uint32_t milliseconds);

/* GetTickCount64 of the running system, or null when it has none. Resolved
 * once; the answer (also a null one) is kept until OsResetTickCount64Proc. */
OsTickCount64Fn OsGetTickCount64Proc(void);

/* Forgets the resolution, so the next OsGetTickCount64Proc looks again
 * (the library's last stop does this). */
void OsResetTickCount64Proc(void);

/* For tests: resolve in this module instead of "Kernel32.dll" and by this
 * export name (null restores the defaults). */
void OsSetTickCount64Lookup(const wchar_t* module, const char* exportName);

#endif
