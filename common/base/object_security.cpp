#include "common/base/object_security.h"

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
    g_convertResolved = 1;
    return g_convert;
}

DWORD AlignUp4(DWORD n) { return (n + 3u) & ~3u; }
}

int IpcMakeObjectSids(IpcObjectSids* sids)
{
    if (!sids)
        return 0;
    sids->everyone = nullptr;
    sids->package = nullptr;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid))
        return 0;
    sids->everyone = sid;
    DWORD size = IPC_PACKAGE_SID_SIZE;
    if (CreateWellKnownSid(WinBuiltinAnyPackageSid, nullptr, sids->packageBuffer, &size))
        sids->package = sids->packageBuffer;
    return 1;
}

void IpcFreeObjectSids(IpcObjectSids* sids)
{
    if (sids && sids->everyone) {
        FreeSid(sids->everyone);
        sids->everyone = nullptr;
    }
}

int IpcBuildObjectDacl(void* descriptor, void** outAcl)
{
    if (!descriptor || !outAcl)
        return 0;
    *outAcl = nullptr;
    if (!InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION))
        return 0;
    IpcObjectSids sids;
    if (!IpcMakeObjectSids(&sids))
        return 0;
    void* everyone = sids.everyone;
    void* package = sids.package;

    /* ACL header, then per entry the entry header and mask before the SID. */
    DWORD size = package ? GetLengthSid(everyone) + GetLengthSid(package) + 24
                         : GetLengthSid(everyone) + 16;
    size = AlignUp4(size);
    PACL acl = static_cast<PACL>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
    int ok = 0;
    if (acl) {
        *outAcl = acl;
        ok = InitializeAcl(acl, size, ACL_REVISION)
             && AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, everyone)
             && (!package || AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, package))
             && SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE);
    }
    IpcFreeObjectSids(&sids);
    return ok ? 1 : 0;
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
    if (GetSecurityDescriptorSacl(sd, &present, &sacl, &defaulted) && present)
        ok = SetSecurityInfo(handle, SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION,
                             nullptr, nullptr, nullptr, sacl) == ERROR_SUCCESS;
    LocalFree(sd);
    return ok;
}
