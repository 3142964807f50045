/*
 * Registering and unregistering share one build-then-run path: the public entry points reduce is64
 * to 0 or 1, the command line is built into a stack buffer, and the hidden process's wait and exit
 * code become one result. Nothing is started when building fails. The wait bound is the only state
 * kept between calls.
 */
#include "setup/osutil/server_registration.h"

#include <windows.h>

#include <string>

#include "common/base/error_codes.h"
#include "setup/osutil/last_error.h"
#include "setup/osutil/system_programs.h"

namespace {
uint32_t g_waitMs = SERVER_REGISTRATION_WAIT_MS;

bool IsProgram(const wchar_t* path)
{
    // The rest of the text from the last dot must be the extension itself: "C:\srv.exe" is a
    // program, while "C:\srv.exe\a" leaves ".exe\a" and goes to regsvr32.
    const wchar_t* dot = wcsrchr(path, L'.');
    return dot && _wcsicmp(dot, L".exe") == 0;
}
}

void SetServerRegistrationWait(uint32_t waitMs)
{
    g_waitMs = waitMs ? waitMs : SERVER_REGISTRATION_WAIT_MS;
}

uint32_t BuildServerRegistrationCommand(const wchar_t* path, int is64, int doRegister, wchar_t* out,
                                        uint32_t size)
{
    if (!out || size == 0)
        return CL_ERR_INVALID_PARAM;
    out[0] = 0;
    /* A quote would end the quoted path and let the rest pass as options. */
    if (!path || !*path || wcschr(path, L'"'))
        return CL_ERR_INVALID_PARAM;
    std::wstring cmd;
    if (IsProgram(path)) {
        cmd = std::wstring(L"\"") + path + L"\"" + (doRegister ? L" /regserver" : L" /unregserver");
    } else {
        wchar_t program[MAX_PATH];
        uint32_t r = GetSystemProgramPath(L"regsvr32.exe", is64 == 1, program, MAX_PATH);
        if (r)
            return r;
        cmd = std::wstring(L"\"") + program + L"\"";
        if (!doRegister)
            cmd += L" /u ";
        cmd += std::wstring(L" /s \"") + path + L"\"";
    }
    /* Cut short, the line would name another file. */
    if (cmd.size() >= SERVER_COMMAND_MAX)
        return CL_ERR_BAD_LENGTH;
    if (cmd.size() >= size)
        return CL_ERR_BUFFER_TOO_SMALL;
    // copy writes no terminator, so it is added by hand; the check above keeps room for it: with
    // size 100, at most 99 characters get here.
    cmd.copy(out, cmd.size());
    out[cmd.size()] = 0;
    return 0;
}

uint32_t RunServerRegistration(const wchar_t* path, int is64, int doRegister)
{
    wchar_t cmd[SERVER_COMMAND_MAX];
    uint32_t r = BuildServerRegistrationCommand(path, is64, doRegister, cmd, SERVER_COMMAND_MAX);
    if (r)
        return r;
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof(si));
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi;
    // CreateProcessW may write into its command line, hence the local array; without an
    // application name, the quoted first part selects the program.
    if (!CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return LastErrorOr(CL_ERR_FAILED);
    DWORD wait = WaitForSingleObject(pi.hProcess, g_waitMs);
    DWORD code = 0;
    // A program that overruns the wait keeps running: closing its handles below does not end it.
    if (wait == WAIT_TIMEOUT)
        r = CL_ERR_TIMEOUT;
    else if (wait != WAIT_OBJECT_0 || !GetExitCodeProcess(pi.hProcess, &code))
        r = CL_ERR_FAILED;
    else
        r = code == 0 ? 0 : CL_ERR_FAILED;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return r;
}

uint32_t RegisterServer(const wchar_t* path, int is64)
{
    if (!path || !*path)
        return CL_ERR_INVALID_PARAM;
    // The command builder compares is64 with 1 exactly, so any other non-zero value has to become
    // 1 here.
    return RunServerRegistration(path, is64 ? 1 : 0, 1);
}

uint32_t UnregisterServer(const wchar_t* path, int is64)
{
    if (!path || !*path)
        return CL_ERR_INVALID_PARAM;
    return RunServerRegistration(path, is64 ? 1 : 0, 0);
}
