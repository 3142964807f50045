/*
 * Reads a file's version from the text in its version resource rather than from the fixed binary
 * fields. The whole resource is loaded into one heap block, the translation table selects the
 * string block, and the FileVersion text found there is parsed and unpacked into the caller's
 * parts. Both queries return pointers into that block, so it is freed only after parsing.
 */
#include "setup/osutil/file_version.h"

#include <windows.h>

#include "common/base/bounded_strings.h"
#include "common/base/memory.h"

namespace {

// GetLastError, or a general failure where the system set none, so that a
// failure is never reported as success.
ClErrorCode LastError()
{
    DWORD e = GetLastError();
    return e ? (ClErrorCode)e : CL_ERR_FAILED;
}

}  // namespace

ClErrorCode GetFileVersionParts(const wchar_t* path, VersionParts* out)
{
    if (!path || !*path || !out)
        return CL_ERR_INVALID_PARAM;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return LastError();
    uint8_t* block = NULL;
    ClErrorCode rc = MemAlloc(&block, NULL, size);
    if (rc != CL_OK)
        return rc;
    if (!GetFileVersionInfoW(path, 0, size, block)) {
        // The error is taken before MemFree, which might change the thread's last error.
        rc = LastError();
        MemFree(&block);
        return rc;
    }

    DWORD language = 0x409, codePage = 1200;
    void* translation = NULL;
    UINT length = 0;
    if (VerQueryValueW(block, L"\\VarFileInfo\\Translation", &translation, &length) && translation && length >= 4) {
        // The low word is the language and the high word the code page: 0x04B00409 gives 0409 and
        // 04b0 (1200), so the query becomes \StringFileInfo\040904b0\FileVersion.
        DWORD pair = *(const DWORD*)translation;
        language = pair & 0xFFFF;
        codePage = pair >> 16;
    } else {
        DWORD e = GetLastError();
        // No table at all: read the common English/UTF-16 block.
        if (e != ERROR_RESOURCE_TYPE_NOT_FOUND) {
            MemFree(&block);
            return e ? (ClErrorCode)e : CL_ERR_FAILED;
        }
    }

    wchar_t query[256];
    StrPrintfW(query, 256, L"\\StringFileInfo\\%04x%04x\\FileVersion", (unsigned)language, (unsigned)codePage);
    wchar_t* text = NULL;
    length = 0;
    if (!VerQueryValueW(block, query, (void**)&text, &length) || !text || length == 0) {
        rc = LastError();
        MemFree(&block);
        return rc;
    }
    uint32_t packed[2];
    if (ParseVersionText(text, packed)) {
        UnpackVersion(packed[0], packed[1], out);
        rc = CL_OK;
    } else {
        // The caller's parts are left unwritten on this path.
        rc = CL_ERR_BAD_DATA;
    }
    MemFree(&block);
    return rc;
}
