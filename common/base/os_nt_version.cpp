/*
 * Finds RtlGetNtVersionNumbers in ntdll at run time and keeps the outcome for the life of the
 * process, so a failed look-up is not tried again.
 */
#include "common/base/os_nt_version.h"

#include <windows.h>

namespace {
typedef void(WINAPI* RtlGetNtVersionNumbersFn)(DWORD*, DWORD*, DWORD*);

volatile long g_ntResolved;
RtlGetNtVersionNumbersFn g_ntVersionNumbers;

RtlGetNtVersionNumbersFn NtVersionNumbers()
{
    /* Written without a lock: a race only repeats the same look-up. */
    if (!g_ntResolved) {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        g_ntVersionNumbers = ntdll ? reinterpret_cast<RtlGetNtVersionNumbersFn>(
                                         reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetNtVersionNumbers")))
                                   : nullptr;
        // Set only after the pointer is stored: raised earlier, it could make another thread take
        // a still-null pointer for the final answer.
        InterlockedExchange(&g_ntResolved, 1);
    }
    return g_ntVersionNumbers;
}
}

ClErrorCode OsGetNtVersionNumbers(uint32_t* major, uint32_t* minor, uint32_t* build)
{
    RtlGetNtVersionNumbersFn fn = NtVersionNumbers();
    if (!fn)
        return CL_ERR_INVALID_PARAM;
    // Locals give the function three valid addresses even when the caller passes null outputs.
    DWORD ma = 0, mi = 0, bu = 0;
    fn(&ma, &mi, &bu);
    if (major)
        *major = ma;
    if (minor)
        *minor = mi;
    if (build)
        *build = bu;
    return CL_OK;
}
