#include "common/base/os_tick.h"

#include <windows.h>

namespace {
volatile long g_tickState;          /* 0 not resolved, 1 being resolved, 2 resolved */
OsTickCount64Fn g_tickFn;
const wchar_t* g_tickModule = L"Kernel32.dll";
const char* g_tickExport = "GetTickCount64";

OsTickCount64Fn Resolve()
{
    /* Only an already loaded module: the library never loads one itself. */
    HMODULE m = GetModuleHandleW(g_tickModule);
    g_tickFn = m ? reinterpret_cast<OsTickCount64Fn>(
                       reinterpret_cast<void*>(GetProcAddress(m, g_tickExport)))
                 : nullptr;
    InterlockedExchange(&g_tickState, 2);
    return g_tickFn;
}
}

int OsSleep(uint32_t milliseconds)
{
    Sleep(milliseconds);
    return 0;
}

OsTickCount64Fn OsGetTickCount64Proc(void)
{
    for (;;) {
        long was = InterlockedCompareExchange(&g_tickState, 1, 0);
        if (was == 0)
            return Resolve();
        if (was == 2)
            return g_tickFn;
        /* Another thread is resolving: two look-ups, so spin without sleeping. */
    }
}

void OsResetTickCount64Proc(void)
{
    InterlockedExchange(&g_tickState, 0);
}

void OsSetTickCount64Lookup(const wchar_t* module, const char* exportName)
{
    g_tickModule = module ? module : L"Kernel32.dll";
    g_tickExport = exportName ? exportName : "GetTickCount64";
}
