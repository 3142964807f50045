/* The earlier library's SIDs: Authenticated Users for the namespace
 * boundary; Authenticated Users and the low mandatory level for the DACL of
 * the namespace and of named mutexes. */
#include "common/base/object_security.h"

#include <windows.h>

#include "common/base/object_dacl.h"

namespace {
PSID MakeSid(SID_IDENTIFIER_AUTHORITY authority, DWORD rid)
{
    PSID sid = nullptr;
    return AllocateAndInitializeSid(&authority, 1, rid, 0, 0, 0, 0, 0, 0, 0, &sid) ? sid : nullptr;
}

PSID AuthenticatedUsers() { return MakeSid(SECURITY_NT_AUTHORITY, SECURITY_AUTHENTICATED_USER_RID); }
PSID LowLevel() { return MakeSid(SECURITY_MANDATORY_LABEL_AUTHORITY, SECURITY_MANDATORY_LOW_RID); }
}

int IpcMakeObjectSids(IpcObjectSids* sids)
{
    if (!sids)
        return 0;
    sids->secondary = nullptr;
    sids->primary = AuthenticatedUsers();
    return sids->primary != nullptr;
}

int IpcBuildObjectDacl(void* descriptor, void** outAcl)
{
    if (!IpcStartDescriptor(descriptor, outAcl))
        return 0;
    PSID users = AuthenticatedUsers();
    PSID low = LowLevel();
    const int ok = users && low && IpcSetGrantAllDacl(descriptor, outAcl, users, low);
    if (users)
        FreeSid(users);
    if (low)
        FreeSid(low);
    return ok ? 1 : 0;
}
