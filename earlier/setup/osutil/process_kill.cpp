/*
 * Ends processes chosen by image path, file name or id, and leaves the calling process alone. Both
 * ways ask for the debug privilege, open the process, post WM_CLOSE to a top window if one is
 * found, then terminate and wait on the same handle. The path version goes through the listed
 * processes and compares their images; the id version reports whether the end was seen.
 */
#include "setup/osutil/process_kill.h"

#include <psapi.h>
#include <shlwapi.h>

#include <new>
#include <string>

#include "common/base/error_codes.h"
#include "setup/osutil/last_error.h"
#include "setup/osutil/process_control.h"
#include "setup/osutil/process_list.h"

/* The handles that end a process also wait on it: without the right to
 * wait, every wait would fail and no ending could be told. */
namespace {
/* The image of the process's first module; empty when it cannot be read. */
std::wstring ImagePath(DWORD id)
{
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (!h)
        return std::wstring();
    HMODULE module = nullptr;
    DWORD needed = 0;
    // A failed call leaves module null, for which GetModuleFileNameExW gives the path of the
    // process's executable.
    EnumProcessModules(h, &module, sizeof module, &needed);
    wchar_t buf[MAX_PATH];
    DWORD n = GetModuleFileNameExW(h, module, buf, MAX_PATH);
    CloseHandle(h);
    // A length of MAX_PATH means a cut path, which counts as unreadable, so KillProcessByPath
    // passes the process over.
    return (n && n < MAX_PATH) ? std::wstring(buf, n) : std::wstring();
}
}

uint32_t KillProcessByPath(const wchar_t* path)
{
    if (!path || !*path)
        return CL_ERR_INVALID_PARAM;
    std::wstring name;
    try {
        name = ProcessFileNamePart(path);
    } catch (const std::bad_alloc&) {
        return CL_ERR_NO_MEMORY;
    }
    // For app.exe the name equals the path and fullPath is false, so an image in any folder
    // matches; for C:\x\app.exe only that full path does.
    bool fullPath = StrCmpIW(path, name.c_str()) != 0;

    SetProcessPrivilege(L"SeDebugPrivilege", 1);
    DWORD ids[1024];
    DWORD bytes = 0;
    if (!ProcessHooks()->enumProcesses(ids, sizeof ids, &bytes))
        return LastErrorOr(CL_ERR_FAILED);
    DWORD self = GetCurrentProcessId();
    uint32_t result = 0;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        if (ids[i] == self)
            continue; /* a script naming the installer's own image must not end the run */
        try {
            std::wstring image = ImagePath(ids[i]);
            if (image.empty())
                continue;
            bool match = StrCmpIW(image.c_str(), path) == 0 ||
                         (!fullPath && StrCmpIW(ProcessFileNamePart(image.c_str()).c_str(), name.c_str()) == 0);
            if (!match)
                continue;
        } catch (const std::bad_alloc&) {
            return CL_ERR_NO_MEMORY;
        }
        HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ids[i]);
        if (!h)
            continue;
        if (HWND window = FindProcessTopWindow(ids[i])) {
            PostMessageW(window, WM_CLOSE, 0, 0);
            Sleep(500);
        }
        // This call fails for a process that has already closed on WM_CLOSE; the wait below then
        // succeeds at once and clears the error.
        if (!ProcessHooks()->terminateProcess(h, 0))
            result = LastErrorOr(CL_ERR_FAILED);
        DWORD wait = WaitForSingleObject(h, 1000);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_FAILED)
            result = 0;
        CloseHandle(h);
    }
    return result;
}

int KillProcessById(uint32_t processId)
{
    if (processId == GetCurrentProcessId())
        return FALSE;
    SetProcessPrivilege(L"SeDebugPrivilege", 1);
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
    if (!h)
        return FALSE;
    if (HWND window = FindProcessTopWindow(processId)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(h, 500) == WAIT_OBJECT_0) {
            CloseHandle(h);
            return TRUE;
        }
    }
    ProcessHooks()->terminateProcess(h, 0);
    // The wait, not the terminate call, decides the answer, so a process that closed by itself in
    // the meantime counts as ended.
    int ended = WaitForSingleObject(h, 500) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended ? TRUE : FALSE;
}
