#include "common/base/object_security.h"

#include <windows.h>

namespace {
DWORD AlignUp4(DWORD n) { return (n + 3u) & ~3u; }
}

int IpcMakeObjectSids(IpcObjectSids* sids)
{
    if (!sids)
        return 0;
    sids->primary = nullptr;
    sids->secondary = nullptr;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid))
        return 0;
    sids->primary = sid;
    DWORD size = IPC_PACKAGE_SID_SIZE;
    if (CreateWellKnownSid(WinBuiltinAnyPackageSid, nullptr, sids->packageBuffer, &size))
        sids->secondary = sids->packageBuffer;
    return 1;
}

void IpcFreeObjectSids(IpcObjectSids* sids)
{
    if (sids && sids->primary) {
        FreeSid(sids->primary);
        sids->primary = nullptr;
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
    void* everyone = sids.primary;
    void* package = sids.secondary;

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
