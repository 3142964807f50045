/*
 * Puts a low mandatory label on a kernel object: the label text becomes a security descriptor, and
 * the SACL found in it is set on the handle.
 */
#include "common/base/integrity_label.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace {
typedef BOOL (WINAPI *ConvertSddlFn)(LPCWSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);

/* The converter, once found (also when found absent); a race only repeats
 * the look-up. */
volatile LONG g_convertResolved;
ConvertSddlFn volatile g_convert;

ConvertSddlFn ConverterProc()
{
    if (g_convertResolved)
        return g_convert;
    HMODULE advapi = GetModuleHandleW(L"Advapi32.dll");
    if (!advapi)
        return nullptr;   /* not loaded yet: look again next time */
    g_convert = reinterpret_cast<ConvertSddlFn>(
        GetProcAddress(advapi, "ConvertStringSecurityDescriptorToSecurityDescriptorW"));
    // Set after the pointer is stored; the other way round, another thread could see the flag and
    // return a pointer not yet filled in.
    g_convertResolved = 1;
    return g_convert;
}
}

int SetLowIntegrityLabel(void* handle)
{
    ConvertSddlFn convert = ConverterProc();
    if (!convert || !handle)
        return 0;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!convert(IPC_LOW_INTEGRITY_SDDL, SDDL_REVISION_1, &sd, nullptr))
        return 0;
    int ok = 0;
    PACL sacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    // The call can succeed with no SACL present, so both are tested.
    if (GetSecurityDescriptorSacl(sd, &present, &sacl, &defaulted) && present)
        ok = SetSecurityInfo(handle, SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION,
                             nullptr, nullptr, nullptr, sacl) == ERROR_SUCCESS;
    // The SACL points into this descriptor, so it is freed only after the label is set.
    LocalFree(sd);
    return ok;
}
