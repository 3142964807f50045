/*
 * Builds full paths of programs in the Windows system folder, choosing System32 or SysWOW64 by
 * whether this process runs under WOW64.
 */
#include "setup/osutil/system_programs.h"

#include <windows.h>

#include <string>

#include "common/base/error_codes.h"
#include "setup/osutil/last_error.h"

int IsProcessWow64(void)
{
    // Looked up at run time, because a static import would keep the program from loading where
    // kernel32 lacks the function.
    typedef BOOL(WINAPI * IsWow64ProcessFn)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    IsWow64ProcessFn fn =
        kernel ? reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")))
               : nullptr;
    BOOL wow64 = FALSE;
    if (!fn || !fn(GetCurrentProcess(), &wow64))
        return 0;
    return wow64 ? 1 : 0;
}

uint32_t GetSystemProgramPath(const wchar_t* file, int native64, wchar_t* out, uint32_t size)
{
    if (!file || !*file || !out || size == 0)
        return CL_ERR_INVALID_PARAM;
    out[0] = 0;
    int wow64 = IsProcessWow64();
    if (native64 == 1 && !wow64)
        return CL_ERR_NOT_SUPPORTED;
    wchar_t windows[MAX_PATH];
    UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return LastErrorOr(CL_ERR_FAILED);
    std::wstring path(windows);
    // A Windows folder at a drive's root ends in a backslash already.
    if (!path.empty() && path.back() == L'\\')
        path.pop_back();
    path += (wow64 && native64 != 1) ? L"\\SysWOW64\\" : L"\\System32\\";
    path += file;
    // size must cover the terminator too: C:\Windows\SysWOW64\cmd.exe has 27 characters and needs
    // 28.
    if (path.size() >= size)
        return CL_ERR_BUFFER_TOO_SMALL;
    path.copy(out, path.size());
    out[path.size()] = 0;
    return 0;
}
