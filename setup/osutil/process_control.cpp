/*
 * Starts programs through the shell, finds a process's window and switches privileges in the
 * calling process's own token. The three functions share no state and need no set order, and each
 * closes the handles it opened. KillProcessById draws on all three: the privilege before it opens
 * its target, the window to ask for a close, and RunProgram to start taskkill.
 */
#include "setup/osutil/process_control.h"

#include <shellapi.h>

#include <new>
#include <string>

#include "common/base/error_codes.h"
#include "setup/osutil/last_error.h"
#include "setup/osutil/process_list.h"

uint32_t RunProgram(const wchar_t* program, const wchar_t* parameters, int hidden, uint32_t waitMs)
{
    if (!program || !*program)
        return CL_ERR_INVALID_PARAM;
    /* Scripts may write the program in double quotes; the shell takes a
     * file name, not a command line. */
    std::wstring file;
    try {
        file = program;
    } catch (const std::bad_alloc&) {
        return CL_ERR_NO_MEMORY;
    }
    // The size test keeps a bare pair of quotes as it is, so stripping never yields an empty name.
    // A quoted a.exe, seven characters, becomes the five of a.exe.
    if (file.size() > 2 && file.front() == L'"' && file.back() == L'"')
        file = file.substr(1, file.size() - 2);
    SHELLEXECUTEINFOW sei;
    ZeroMemory(&sei, sizeof(sei));
    sei.cbSize = sizeof(sei);
    // Without SEE_MASK_NOCLOSEPROCESS hProcess would stay null and there would be nothing to wait
    // on; with it, closing the handle is this function's duty.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    sei.lpFile = file.c_str();
    sei.lpParameters = (parameters && *parameters) ? parameters : L"";
    sei.nShow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    if (!ShellExecuteExW(&sei))
        return LastErrorOr(CL_ERR_FAILED);
    /* A document handed to a running program (DDE) gives no process. */
    if (sei.hProcess) {
        if (waitMs)
            WaitForSingleObject(sei.hProcess, waitMs);
        CloseHandle(sei.hProcess);
    }
    return 0;
}

HWND FindProcessTopWindow(uint32_t processId)
{
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD owner = 0;
        if (GetWindowThreadProcessId(w, &owner) && owner == processId)
            return w;
    }
    return nullptr;
}

int SetProcessPrivilege(const wchar_t* name, int enable)
{
    if (!name || !*name)
        return FALSE;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token))
        return FALSE;
    TOKEN_PRIVILEGES tp;
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    // AdjustTokenPrivileges reports success even when the token lacks the privilege, so only the
    // last error tells. It is read here, before CloseHandle could change it.
    int ok = LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid) &&
             AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr) &&
             GetLastError() != ERROR_NOT_ALL_ASSIGNED;
    CloseHandle(token);
    return ok ? TRUE : FALSE;
}
