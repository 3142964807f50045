/*
 * Reads the thread's last error, replacing 0 with the fallback.
 */
#include "setup/osutil/last_error.h"

#include <windows.h>

uint32_t LastErrorOr(uint32_t fallback)
{
    DWORD e = GetLastError();
    return e ? e : fallback;
}
