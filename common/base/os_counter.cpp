#include "common/base/os_counter.h"

#include <windows.h>

namespace {
/* Queried once it is known; a race only repeats the query. */
uint64_t g_frequency;
}

uint64_t OsCounterMilliseconds(void)
{
    if (g_frequency == 0) {
        LARGE_INTEGER f = {};
        if (QueryPerformanceFrequency(&f))
            g_frequency = static_cast<uint64_t>(f.QuadPart);
        if (g_frequency == 0)
            return GetTickCount();
    }
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    const uint64_t c = static_cast<uint64_t>(now.QuadPart), f = g_frequency;
    /* Split so that c * 1000 cannot overflow. */
    return (c / f) * 1000 + ((c % f) * 1000) / f;
}
