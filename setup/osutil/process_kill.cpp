/*
 * Ends processes by image or by id. KillProcessByPath lists the ids, resolves each one to an image
 * path and hands the matches to KillProcessById, which escalates from window messages through
 * repeated termination to taskkill. Listing and terminating go through the ProcessHooks table, so
 * replaced calls take effect here. Both entry points skip the calling process and ask for the
 * debug privilege before opening others.
 */
#include "setup/osutil/process_kill.h"

#include <psapi.h>
#include <shlwapi.h>

#include <new>
#include <string>
#include <vector>

#include "common/base/error_codes.h"
#include "setup/osutil/last_error.h"
#include "setup/osutil/process_control.h"
#include "setup/osutil/process_list.h"
#include "setup/osutil/system_programs.h"

namespace {
typedef BOOL(WINAPI* QueryImageNameFn)(HANDLE, DWORD, LPWSTR, PDWORD);

/* Missing before Vista: looked up once. */
QueryImageNameFn QueryImageName()
{
    static const QueryImageNameFn fn = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        return kernel ? reinterpret_cast<QueryImageNameFn>(
                            reinterpret_cast<void*>(GetProcAddress(kernel, "QueryFullProcessImageNameW")))
                      : nullptr;
    }();
    return fn;
}

// Gives an empty string when the process cannot be opened or neither query yields a path; the
// caller skips such processes. Some processes refuse the wider rights but grant the limited one,
// which is enough for QueryFullProcessImageNameW.
std::wstring ImagePath(DWORD id)
{
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (!h)
        h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!h)
        return std::wstring();
    wchar_t buf[MAX_PATH];
    DWORD n = GetModuleFileNameExW(h, nullptr, buf, MAX_PATH);
    // A result of MAX_PATH means the path was cut, and a cut path must not be compared, so it
    // counts as a failure and the second query is tried.
    if (n == 0 || n >= MAX_PATH) {
        n = 0;
        DWORD size = MAX_PATH;
        QueryImageNameFn query = QueryImageName();
        if (query && query(h, 0, buf, &size))
            n = size;
    }
    CloseHandle(h);
    return std::wstring(buf, n);
}

/* Every process id; the list grows while the system fills it up. */
uint32_t ListProcesses(std::vector<DWORD>& ids)
{
    try {
        for (size_t count = 1024;; count *= 2) {
            ids.assign(count, 0);
            DWORD bytes = 0;
            if (!ProcessHooks()->enumProcesses(ids.data(), static_cast<DWORD>(count * sizeof(DWORD)), &bytes))
                return LastErrorOr(CL_ERR_FAILED);
            // A completely filled array may be hiding further ids, so it is doubled and read
            // again: 1024 ids take 4096 bytes, and only a smaller byte count shows that the list
            // is whole. At 65536 ids the loop takes what it has, which bounds the growth.
            if (bytes < count * sizeof(DWORD) || count >= 65536) {
                ids.resize(bytes / sizeof(DWORD));
                return 0;
            }
        }
    } catch (const std::bad_alloc&) {
        return CL_ERR_NO_MEMORY;
    }
}
}

uint32_t KillProcessByPath(const wchar_t* path)
{
    QueryImageName();
    if (!path || !*path)
        return CL_ERR_INVALID_PARAM;
    std::vector<DWORD> ids;
    std::wstring name;
    try {
        name = ProcessFileNamePart(path);
    } catch (const std::bad_alloc&) {
        return CL_ERR_NO_MEMORY;
    }
    // Stripping changes a path with a folder but not a bare name: "C:\App\run.exe" becomes
    // "run.exe" and differs, so only whole paths are compared; "run.exe" stays equal, so file
    // names are compared too.
    bool fullPath = StrCmpIW(path, name.c_str()) != 0;

    // The result is ignored on purpose: without the privilege, processes that the token may open
    // anyway can still be ended.
    SetProcessPrivilege(L"SeDebugPrivilege", 1);
    uint32_t r = ListProcesses(ids);
    if (r)
        return r;
    DWORD self = GetCurrentProcessId();
    for (DWORD id : ids) {
        if (id == self)
            continue; /* a script naming the installer's own image must not end the run */
        try {
            std::wstring image = ImagePath(id);
            if (image.empty())
                continue;
            bool match = StrCmpIW(image.c_str(), path) == 0 ||
                         (!fullPath && StrCmpIW(ProcessFileNamePart(image.c_str()).c_str(), name.c_str()) == 0);
            // The outcome is not collected, so a process that resists does not stop the walk or
            // change the result.
            if (match)
                KillProcessById(id);
        } catch (const std::bad_alloc&) {
            return CL_ERR_NO_MEMORY;
        }
    }
    return 0;
}

int KillProcessById(uint32_t processId)
{
    if (processId == GetCurrentProcessId())
        return FALSE;
    SetProcessPrivilege(L"SeDebugPrivilege", 1);
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, processId);
    if (!h)
        h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, processId);
    if (!h)
        return FALSE;

    // The handle h stays open until the end. While it is open Windows does not reuse the id, so
    // the window search and taskkill cannot hit a newer process with the same number.
    HWND window = FindProcessTopWindow(processId);
    if (window) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        PostMessageW(window, WM_QUIT, 0, 0);
    }
    int ended = FALSE;
    for (int attempt = 0; attempt < 10 && !ended; ++attempt) {
        ProcessHooks()->terminateProcess(h, 0);
        Sleep(100);
        DWORD code = 0;
        // The exit code decides, not the result of the terminate call, because a process may also
        // end by itself after the messages. Ten rounds of 100 ms give it about one second.
        ended = GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
    }
    if (!ended) {
        /* By full path: a taskkill.exe planted in the current folder must
         * not run with the installer's rights. */
        wchar_t program[MAX_PATH], parameters[256];
        _snwprintf(parameters, 255, L"/F /PID %u", processId);
        parameters[255] = 0;
        ended = GetSystemProgramPath(L"taskkill.exe", 0, program, MAX_PATH) == 0 &&
                RunProgram(program, parameters, 1, 500) == 0;
    }
    CloseHandle(h);
    return ended;
}
