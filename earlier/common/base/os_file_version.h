/* A file's version, from its version resource, as text. */
#ifndef COMMON_BASE_OS_FILE_VERSION_H
#define COMMON_BASE_OS_FILE_VERSION_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* The earlier library answers a file without a fixed version block with
 * ERROR_INVALID_PARAMETER, a Windows code like its other failures here. */
#define OS_FILE_VERSION_NO_FIXED_BLOCK 87u

/* The file version of path's fixed version block as "%d.%d.%d.%d", under
 * the size-query rule (*length in/out, the needed size counts the NUL).
 * A Windows error code when the version information cannot be read
 * (CL_ERR_FAILED when the system gives none), 87 when the file has no fixed
 * version block; CL_ERR_INVALID_PARAM for a null path or length;
 * CL_ERR_BAD_LENGTH for a path of 260 characters or more; CL_ERR_NO_MEMORY. */
ClErrorCode OsGetFileVersionText(const char* path, char* out, uint32_t* length);

#endif
