#include "common/base/os_process.h"

#include <windows.h>

uint64_t OsGetThreadId(void)
{
    return static_cast<uint64_t>(GetCurrentThreadId());
}
