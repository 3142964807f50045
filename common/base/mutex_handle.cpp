/* Release and close, the same for either build's named mutexes. */
#include <windows.h>

#include "common/base/ipc_namespace.h"
#include "common/base/named_mutex.h"

uint32_t MutexRelease(MutexHandle mutex)
{
    if (!mutex)
        return CL_ERR_INVALID_PARAM;
    return ReleaseMutex(mutex) ? 0 : IpcLastError();
}

uint32_t MutexClose(MutexHandle mutex)
{
    if (!mutex)
        return CL_ERR_INVALID_PARAM;
    return CloseHandle(mutex) ? 0 : IpcLastError();
}
