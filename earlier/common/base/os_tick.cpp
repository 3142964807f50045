/*
 * Forwards straight to the Windows calls Sleep and GetTickCount, keeping no state.
 */
#include "common/base/os_tick.h"

#include <windows.h>

int OsSleep(uint32_t milliseconds)
{
    Sleep(milliseconds);
    return 0;
}

uint32_t OsGetTickCount(void) { return GetTickCount(); }
