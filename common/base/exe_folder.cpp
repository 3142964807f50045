#include "common/base/exe_folder.h"

#include <windows.h>

#include "common/base/code_page.h"

ClErrorCode OsGetExeFolderA(char* out, uint32_t size)
{
    if (!out || size == 0)
        return CL_ERR_INVALID_PARAM;
    // Cut in UTF-16: in the Chinese ANSI code pages a backslash byte can be
    // the second half of a character.
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0)
        return GetLastError() ? GetLastError() : CL_ERR_FAILED;
    if (n >= MAX_PATH)
        return ERROR_INSUFFICIENT_BUFFER; // cut: the folder would be wrong
    path[n] = 0;
    DWORD cut = n;
    while (cut > 0 && path[cut - 1] != L'\\')
        --cut;
    path[cut] = 0;
    uint32_t count = size;
    ClErrorCode rc = StrWideToAnsi(path, out, &count);
    if (rc == ERROR_INSUFFICIENT_BUFFER) {
        out[0] = 0;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    return rc;
}
