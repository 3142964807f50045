/* Milliseconds since the system started from the performance counter,
 * else from GetTickCount (which wraps after about 49.7 days). */
#ifndef COMMON_BASE_OS_COUNTER_H
#define COMMON_BASE_OS_COUNTER_H

#include <stdint.h>

uint64_t OsCounterMilliseconds(void);

#endif
