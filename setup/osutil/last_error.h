/* The engine's result for a failed system call: the thread's last Windows
 * error, or a fallback when the call left none, so that a failure is never
 * read as a success (0). */
#ifndef SETUP_OSUTIL_LAST_ERROR_H
#define SETUP_OSUTIL_LAST_ERROR_H

#include <stdint.h>

uint32_t LastErrorOr(uint32_t fallback);

#endif
