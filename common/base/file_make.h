/* The wide existence test, the folder test, and creation of empty files
 * and of every folder along a path (see file_path.h). */
#ifndef COMMON_BASE_FILE_MAKE_H
#define COMMON_BASE_FILE_MAKE_H

#include <stdint.h>
#include <wchar.h>

#include "common/base/error_codes.h"

/* Longest path the path maker takes, in characters, without its NUL. */
#define FILE_MAKE_PATH_MAX 260u

/* 1 when path exists (file or folder), else 0; 0 for a null path. */
int FileExistsW(const wchar_t* path);

/* 0 with *isFolder 1 for a folder and 0 for anything else;
 * CL_ERR_INVALID_PARAM when the path does not exist, and for a null or
 * empty path or a null isFolder. */
ClErrorCode FileIsFolderA(const char* path, int* isFolder);
ClErrorCode FileIsFolderW(const wchar_t* path, int* isFolder);

/* Creates a new empty file (an existing one is an error), opened for reading
 * and writing and shared for both. 0 or the Windows error code;
 * CL_ERR_INVALID_PARAM for a null path. */
ClErrorCode FileCreateEmptyA(const char* path);
ClErrorCode FileCreateEmptyW(const wchar_t* path);

/* Creates every missing folder along path, then the last component: a
 * folder when asked, else an empty file. Folders made before a failure stay.
 *
 * FileMakePathA turns '/' into '\', and a leading '\' begins no folder.
 * folder non-zero asks for a folder. FileMakePathW takes '\' only, and only
 * folder 1 asks for a folder.
 *
 * 0 when the path now exists as asked; the Windows error code of the first
 * step that failed; ERROR_ALREADY_EXISTS when a folder was asked for and a
 * file of that name exists; CL_ERR_BAD_LENGTH for a path longer than
 * FILE_MAKE_PATH_MAX; CL_ERR_INVALID_PARAM for a null path. */
ClErrorCode FileMakePathA(const char* path, int folder);
ClErrorCode FileMakePathW(const wchar_t* path, int folder);

#endif
