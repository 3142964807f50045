/*
 * Asks Windows for a special folder's path and for the running program's path; both functions
 * leave an empty string in out when they fail after the parameter check.
 */
#include "setup/osutil/special_folder.h"

#include <windows.h>
#include <shlobj.h>

ClErrorCode GetSpecialFolder(int csidl, wchar_t* out, uint32_t count)
{
    if (!out || count < MAX_PATH)
        return CL_ERR_INVALID_PARAM;
    out[0] = 0;
    HRESULT hr = SHGetFolderPathW(NULL, csidl | CSIDL_FLAG_CREATE | CSIDL_FLAG_DONT_UNEXPAND, NULL,
                                  SHGFP_TYPE_DEFAULT, out);
    if (hr != S_OK) {
        out[0] = 0;
        // S_FALSE (a folder that does not exist) is no path either.
        return SUCCEEDED(hr) ? CL_ERR_NOT_FOUND : (ClErrorCode)hr;
    }
    return CL_OK;
}

ClErrorCode GetProgramPath(wchar_t* out, uint32_t count)
{
    if (!out || count == 0)
        return CL_ERR_INVALID_PARAM;
    // Cleared first, so that a failure that sets no error is reported as CL_ERR_FAILED and not as
    // an older call's error.
    SetLastError(0);
    DWORD n = GetModuleFileNameW(NULL, out, count);
    if (n == 0) {
        DWORD e = GetLastError();
        out[0] = 0;
        return e ? (ClErrorCode)e : CL_ERR_FAILED;
    }
    // A path that was cut off fills the buffer, so n equals count.
    if (n >= count) {
        out[0] = 0;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    return CL_OK;
}
