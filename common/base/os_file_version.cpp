/*
 * Loads a file's version resource into a temporary block, formats the four numbers of its fixed
 * part as dotted text and passes that to StrCopyTextOut. Once the block exists, every outcome
 * leaves through the one MemFree at the end.
 */
#include "common/base/os_file_version.h"

#include <windows.h>

#include "common/base/bounded_strings.h"
#include "common/base/memory.h"
#include "common/base/os_error.h"

namespace {
const uint32_t kPathSize = 260;
}

ClErrorCode OsGetFileVersionText(const char* path, char* out, uint32_t* length)
{
    if (!path || !length)
        return CL_ERR_INVALID_PARAM;
    /* A cut path would name another file. */
    if (StrLengthBoundedA(path, kPathSize) >= kPathSize)
        return CL_ERR_BAD_LENGTH;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return OsLastError();
    void* block = nullptr;
    if (MemAlloc(&block, nullptr, size) != CL_OK)
        return CL_ERR_NO_MEMORY;
    ClErrorCode rc;
    // Will point into block, so it must not be used after MemFree.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLen = 0;
    if (!GetFileVersionInfoA(path, 0, size, block)) {
        // Read before MemFree, which could change the thread's last error.
        rc = OsLastError();
    } else if (!VerQueryValueA(block, "\\", reinterpret_cast<void**>(&fixed), &fixedLen) || !fixed ||
               fixedLen < sizeof(VS_FIXEDFILEINFO)) {
        rc = OS_FILE_VERSION_NO_FIXED_BLOCK;
    } else {
        char text[64];
        StrPrintfA(text, sizeof(text), "%d.%d.%d.%d", HIWORD(fixed->dwFileVersionMS),
                   LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                   LOWORD(fixed->dwFileVersionLS));
        rc = StrCopyTextOut(text, out, length);
    }
    MemFree(&block);
    return rc;
}
