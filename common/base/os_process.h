/* Facts about the calling thread and process: thread id, whether it is a
 * service, its user, and its session. */
#ifndef COMMON_BASE_OS_PROCESS_H
#define COMMON_BASE_OS_PROCESS_H

#include <stdint.h>

/* The calling thread's id, zero-extended. */
uint64_t OsGetThreadId(void);

#endif
