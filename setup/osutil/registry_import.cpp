#include "setup/osutil/registry_import.h"

#include <windows.h>

#include <wchar.h>

#include "common/base/bounded_strings.h"
#include "common/base/os_wow64.h"
#include "setup/osutil/last_error.h"
#include "setup/osutil/process_control.h"

ClErrorCode RegImportCommand(const wchar_t* path, int use64, wchar_t* editor, wchar_t* parameters)
{
    if (!path || !*path || !editor || !parameters || wcschr(path, L'"'))
        return CL_ERR_INVALID_PARAM;
    wchar_t folder[REG_IMPORT_TEXT_SIZE];
    UINT n = GetSystemWindowsDirectoryW(folder, REG_IMPORT_TEXT_SIZE);
    if (n == 0)
        return LastErrorOr(CL_ERR_FAILED);
    if (n >= REG_IMPORT_TEXT_SIZE)
        return CL_ERR_INVALID_PARAM;
    const wchar_t* file = (OsIs64Bit() && !use64) ? L"\\SysWOW64\\regedit.exe" : L"\\regedit.exe";
    if (wcslen(folder) + wcslen(file) >= REG_IMPORT_TEXT_SIZE)
        return CL_ERR_INVALID_PARAM;
    /* " /s " + quotes: a path that does not fit whole is refused, so the
     * editor never gets a cut path or an open quote. */
    if (wcslen(path) + 6 >= REG_IMPORT_TEXT_SIZE)
        return CL_ERR_INVALID_PARAM;
    StrCopyW(editor, REG_IMPORT_TEXT_SIZE, folder);
    StrAppendW(editor, REG_IMPORT_TEXT_SIZE, file);
    StrCopyW(parameters, REG_IMPORT_TEXT_SIZE, L" /s \"");
    StrAppendW(parameters, REG_IMPORT_TEXT_SIZE, path);
    StrAppendW(parameters, REG_IMPORT_TEXT_SIZE, L"\"");
    return CL_OK;
}

ClErrorCode ImportRegFile(const wchar_t* path, int use64)
{
    wchar_t editor[REG_IMPORT_TEXT_SIZE], parameters[REG_IMPORT_TEXT_SIZE];
    ClErrorCode rc = RegImportCommand(path, use64, editor, parameters);
    if (rc != CL_OK)
        return rc;
    /* The Windows folder's editor is itself redirected to the SysWOW64 one
     * while redirection is on; the switch nests with the caller's own. */
    OsSetFsRedirection(1);
    rc = RunProgram(editor, parameters, 1, INFINITE);
    OsSetFsRedirection(0);
    return rc;
}
