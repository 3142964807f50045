#include "common/system_dll/system_dll.h"

#include <wchar.h>

#ifndef LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#endif
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

LONG volatile g_ordinarySearch = 0;

typedef BOOL(WINAPI* SetDefaultDllDirectoriesProc)(DWORD);

/* Present exactly where the LOAD_LIBRARY_SEARCH_* flags are understood. */
SetDefaultDllDirectoriesProc DefaultDirectoriesCall()
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<SetDefaultDllDirectoriesProc>(
                        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
                  : nullptr;
}

bool IsBareName(const wchar_t* name)
{
    if (!name || !*name)
        return false;
    for (const wchar_t* p = name; *p; ++p)
        if (*p == L'\\' || *p == L'/' || *p == L':')
            return false;
    return true;
}

HMODULE LoadFromSystemFolder(const wchar_t* fileName)
{
    if (g_ordinarySearch)
        return LoadLibraryW(fileName);
    /* A 32-bit process on 64-bit Windows names SysWOW64 itself, so the load
     * does not depend on this thread's redirection state; elsewhere the call
     * fails and System32 is the folder. */
    wchar_t path[MAX_PATH];
    UINT n = GetSystemWow64DirectoryW(path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        n = GetSystemDirectoryW(path, MAX_PATH);
    if (n == 0)
        return nullptr;
    const size_t nameLen = wcslen(fileName);
    if (n + 1 + nameLen >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    path[n] = L'\\';
    wmemcpy(path + n + 1, fileName, nameLen + 1);
    /* The DLL's own dependencies come from its folder and System32 too. */
    const DWORD flags = DefaultDirectoriesCall() ? (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)
                                                 : LOAD_WITH_ALTERED_SEARCH_PATH;
    return LoadLibraryExW(path, nullptr, flags);
}

} // namespace

extern "C" HMODULE SysDllModule(const wchar_t* fileName, SysDllSlot* slot)
{
    if (!slot || !IsBareName(fileName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HMODULE m = slot->module;
    if (m)
        return m;
    if (slot->failed) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    m = LoadFromSystemFolder(fileName);
    if (!m) {
        DWORD err = GetLastError();
        InterlockedExchange(&slot->failed, 1);
        SetLastError(err ? err : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    /* Two threads may both load: the first handle stays, the second
     * reference is given back. */
    HMODULE prev = static_cast<HMODULE>(
        InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&slot->module), m, nullptr));
    if (prev) {
        FreeLibrary(m);
        return prev;
    }
    return m;
}

extern "C" void* SysDllProc(const wchar_t* fileName, SysDllSlot* dllSlot, const char* procName, SysProcSlot* procSlot)
{
    if (!procName || !procSlot) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* p = procSlot->proc;
    if (p)
        return p;
    if (procSlot->failed) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    HMODULE m = SysDllModule(fileName, dllSlot);
    if (!m)
        return nullptr;
    p = reinterpret_cast<void*>(GetProcAddress(m, procName));
    if (!p) {
        InterlockedExchange(&procSlot->failed, 1);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&procSlot->proc), p);
    return p;
}

namespace {

/* Loads the listed system DLLs from the system folder now, so that a later
 * load by name (inside Windows' own DLLs too) finds them loaded. Missing
 * ones on older systems are skipped. */
template <size_t N>
void Preload(const wchar_t* const (&names)[N], SysDllSlot (&slots)[N])
{
    for (size_t i = 0; i < N; ++i)
        SysDllModule(names[i], &slots[i]);
}

} // namespace

extern "C" BOOL SysDllLimitSearch(void)
{
    /* Loaded by name by the common controls and the theme code, some of it
     * through delay-load helpers that do not follow the process's default
     * DLL directories on every system. */
    static const wchar_t* const kAlways[] = {L"uxtheme.dll", L"dwmapi.dll", L"msimg32.dll"};
    static SysDllSlot alwaysSlots[sizeof(kAlways) / sizeof(kAlways[0])];
    SetDefaultDllDirectoriesProc call = g_ordinarySearch ? nullptr : DefaultDirectoriesCall();
    const BOOL limited = call && call(LOAD_LIBRARY_SEARCH_SYSTEM32);
    Preload(kAlways, alwaysSlots);
    if (limited)
        return TRUE;
    SetDllDirectoryW(L"");
    /* Loaded by name by the system's own DLLs (the shell, COM, security). */
    static const wchar_t* const kOlder[] = {
        L"userenv.dll", L"apphelp.dll", L"propsys.dll",  L"cryptbase.dll", L"oleacc.dll",
        L"version.dll", L"profapi.dll", L"ntmarta.dll", L"secur32.dll",
    };
    static SysDllSlot olderSlots[sizeof(kOlder) / sizeof(kOlder[0])];
    Preload(kOlder, olderSlots);
    return FALSE;
}

extern "C" void SysDllSetOrdinarySearchForTests(BOOL anyFolder)
{
    InterlockedExchange(&g_ordinarySearch, anyFolder ? 1 : 0);
}
