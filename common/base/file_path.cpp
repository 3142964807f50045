/*
 * Thin ANSI wrappers over single Windows calls; creation makes one level and fails for an existing
 * folder.
 */
#include "common/base/file_path.h"

#include <windows.h>

#include "common/base/os_error.h"

int FileExistsA(const char* path) { return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

ClErrorCode FileCreateFolderA(const char* path)
{
    if (!path)
        return CL_ERR_INVALID_PARAM;
    return CreateDirectoryA(path, nullptr) ? CL_OK : OsLastError();
}
