/*
 * Makes the SIDs to admit, has the shared steps build an ACL from them on the caller's descriptor,
 * and releases them again.
 */
#include "common/base/object_security.h"

#include <windows.h>

#include "common/base/object_dacl.h"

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
    // On failure secondary stays null, and IpcSetGrantAllDacl then sizes and fills the ACL for one
    // entry.
    if (CreateWellKnownSid(WinBuiltinAnyPackageSid, nullptr, sids->packageBuffer, &size))
        sids->secondary = sids->packageBuffer;
    return 1;
}

int IpcBuildObjectDacl(void* descriptor, void** outAcl)
{
    if (!IpcStartDescriptor(descriptor, outAcl))
        return 0;
    IpcObjectSids sids;
    if (!IpcMakeObjectSids(&sids))
        return 0;
    int ok = IpcSetGrantAllDacl(descriptor, outAcl, sids.primary, sids.secondary);
    // The ACL holds its own copies of the SIDs, so they can go whether or not the build succeeded.
    IpcFreeObjectSids(&sids);
    return ok ? 1 : 0;
}
