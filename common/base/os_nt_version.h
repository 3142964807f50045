/* The version numbers ntdll reports, which are not adjusted for programs
 * that do not declare the running system. */
#ifndef COMMON_BASE_OS_NT_VERSION_H
#define COMMON_BASE_OS_NT_VERSION_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* ntdll's RtlGetNtVersionNumbers (resolved once); every output is optional.
 * The build number comes as ntdll gives it (its top four bits flag the
 * build kind). 0, or CL_ERR_INVALID_PARAM when ntdll or the function cannot
 * be found (the outputs are then untouched). */
ClErrorCode OsGetNtVersionNumbers(uint32_t* major, uint32_t* minor, uint32_t* build);

#endif
