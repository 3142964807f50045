/* The folder of the running program's file. */
#ifndef COMMON_BASE_EXE_FOLDER_H
#define COMMON_BASE_EXE_FOLDER_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* The folder with its trailing backslash, in the ANSI code page, into out
 * (size bytes: 260 for single-byte code pages, up to twice that for the
 * double-byte ones). The Windows error code when the file name cannot be
 * read (ERROR_INSUFFICIENT_BUFFER when it is longer than 259 characters);
 * CL_ERR_BUFFER_TOO_SMALL (out emptied) when the folder does not fit;
 * CL_ERR_INVALID_PARAM for a null out or size 0. */
ClErrorCode OsGetExeFolderA(char* out, uint32_t size);

#endif
