/* The calling thread's last Windows error as a result code. */
#ifndef COMMON_BASE_OS_ERROR_H
#define COMMON_BASE_OS_ERROR_H

#include "common/base/error_codes.h"

/* GetLastError, or CL_ERR_FAILED when that is 0: a failed call must never
 * read as success. */
ClErrorCode OsLastError(void);

#endif
