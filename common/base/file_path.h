/* Existence and folder tests, and creation of folders, of files and of
 * every folder along a path. */
#ifndef COMMON_BASE_FILE_PATH_H
#define COMMON_BASE_FILE_PATH_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* 1 when path exists (file or folder), else 0; 0 for a null path. */
int FileExistsA(const char* path);

/* CreateDirectoryA: 0 or the Windows error code (CL_ERR_FAILED when the
 * system gives none); CL_ERR_INVALID_PARAM for a null path. */
ClErrorCode FileCreateFolderA(const char* path);

/* The wide existence test, the folder test and the makers of files and
 * paths (a module of their own, which the earlier build leaves out). */
#include "common/base/file_make.h"

#endif
