#include "setup/osutil/self_delete.h"

#include <windows.h>

#include "common/base/error_codes.h"
#include "setup/osutil/last_error.h"

std::wstring SelfDeleteCommandLine(const std::wstring& interpreter, const std::wstring& path)
{
    if (interpreter.empty() || path.empty() || path.find_first_of(L"\"%") != std::wstring::npos)
        return std::wstring();
    /* /d: no AutoRun commands of the machine. A chain of "wait a second,
     * delete" steps (ping is the one-second sleep present on every
     * Windows), each further step under "if exist": the interpreter takes
     * the rest of a line as the body of an "if", so the chain ends as soon
     * as the file is gone, and a file made again at that path afterwards
     * (a new installation's uninstaller) is never touched. No blocks, which
     * not every interpreter parses alike. The chain stays within the
     * interpreter's 8191-character line. */
    const std::wstring quoted = L"\"" + path + L"\"";
    const std::wstring step = L"ping -n 2 127.0.0.1 >nul & del /f /q " + quoted + L" >nul 2>&1";
    const std::wstring next = L" & if exist " + quoted + L" ";
    std::wstring line = L"\"" + interpreter + L"\" /d /c " + step;
    for (int i = 1; i < 20 && line.size() + next.size() + step.size() < 8000; ++i)
        line += next + step;
    return line;
}

uint32_t StartSelfDeletion(const wchar_t* path)
{
    if (!path || !*path)
        return CL_ERR_INVALID_PARAM;
    MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);

    /* The interpreter of the system folder, never one named by COMSPEC or
     * found on the search path. */
    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (!n || n >= MAX_PATH)
        return LastErrorOr(CL_ERR_FAILED);
    std::wstring cmdLine = SelfDeleteCommandLine(std::wstring(system) + L"\\cmd.exe", path);
    if (cmdLine.empty())
        return CL_ERR_INVALID_PARAM;

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi = {};
    std::wstring buffer = cmdLine;
    if (!CreateProcessW(nullptr, &buffer[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED | DETACHED_PROCESS,
                        nullptr, system, &si, &pi))
        return LastErrorOr(CL_ERR_FAILED);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    SetPriorityClass(pi.hProcess, IDLE_PRIORITY_CLASS);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}
