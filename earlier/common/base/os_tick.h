/* Sleeping and the system's 32-bit tick count (the earlier library has no
 * GetTickCount64 look-up). */
#ifndef COMMON_BASE_OS_TICK_H
#define COMMON_BASE_OS_TICK_H

#include <stdint.h>

/* Sleep for the given time; returns 0. */
int OsSleep(uint32_t milliseconds);

/* GetTickCount: milliseconds since the system started, wrapping after
 * about 49.7 days. */
uint32_t OsGetTickCount(void);

#endif
