#include "common/base/os_clock.h"

#include "common/base/os_counter.h"

/* The earlier library never uses GetTickCount64. */
uint64_t OsGetMilliseconds(void) { return OsCounterMilliseconds(); }
