/*
 * Prefers the system's 64-bit tick count and falls back to OsCounterMilliseconds.
 */
#include "common/base/os_clock.h"

#include "common/base/os_counter.h"
#include "common/base/os_tick.h"

uint64_t OsGetMilliseconds(void)
{
    if (OsTickCount64Fn tick64 = OsGetTickCount64Proc())
        return tick64();
    return OsCounterMilliseconds();
}
