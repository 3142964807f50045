/*
 * Holds the table of replaceable system calls and the file-name helper used when ending processes.
 * The table starts with the system's functions, and SetProcessControlHooks swaps its members
 * without a lock, so it should not run while another thread is ending processes.
 */
#include "setup/osutil/process_list.h"

#include <psapi.h>
#include <shlwapi.h>

namespace {
BOOL WINAPI SystemEnumProcesses(DWORD* ids, DWORD bytes, DWORD* returned)
{
    return EnumProcesses(ids, bytes, returned);
}

ProcessControlHooks g_hooks = {TerminateProcess, SystemEnumProcesses};
}

std::wstring ProcessFileNamePart(const wchar_t* path)
{
    // The path must not be null, since std::wstring cannot be built from it.
    std::wstring name(path);
    PathStripPathW(&name[0]);
    // PathStripPathW shortens the text in place but cannot tell the string object.
    // "C:\App\run.exe" would keep its size of 14 although only the 7 characters of "run.exe"
    // count.
    name.resize(wcslen(name.c_str()));
    if (!name.empty() && name.back() == L'\\')
        name.pop_back();
    return name;
}

void SetProcessControlHooks(const ProcessControlHooks* hooks)
{
    // A null member is replaced here, so the table never holds one and callers need no check
    // before calling through it.
    g_hooks.terminateProcess = (hooks && hooks->terminateProcess) ? hooks->terminateProcess : TerminateProcess;
    g_hooks.enumProcesses = (hooks && hooks->enumProcesses) ? hooks->enumProcesses : SystemEnumProcesses;
}

const ProcessControlHooks* ProcessHooks(void) { return &g_hooks; }
