/* A millisecond clock that counts from the system's start. */
#ifndef COMMON_BASE_OS_CLOCK_H
#define COMMON_BASE_OS_CLOCK_H

#include <stdint.h>

/* Milliseconds since the system started: GetTickCount64 where the system
 * has it, else the performance counter, else GetTickCount (which wraps
 * after about 49.7 days). */
uint64_t OsGetMilliseconds(void);

#endif
