/*
 * Supplies the building steps for an open access descriptor: IpcStartDescriptor must succeed on a
 * descriptor before IpcSetGrantAllDacl attaches an ACL to it. The descriptor only points to that
 * ACL, so the heap block has to outlive it.
 */
#include "common/base/object_dacl.h"

#include <windows.h>

#include "common/base/object_security.h"

void IpcFreeObjectSids(IpcObjectSids* sids)
{
    // Only primary is freed, as secondary is not released here; clearing it makes a repeated call
    // harmless.
    if (sids && sids->primary) {
        FreeSid(sids->primary);
        sids->primary = nullptr;
    }
}

int IpcStartDescriptor(void* descriptor, void** outAcl)
{
    if (!descriptor || !outAcl)
        return 0;
    *outAcl = nullptr;
    return InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) ? 1 : 0;
}

int IpcSetGrantAllDacl(void* descriptor, void** outAcl, void* first, void* second)
{
    /* ACL header, then per entry the entry header and mask before the SID. */
    DWORD size = second ? GetLengthSid(first) + GetLengthSid(second) + 24 : GetLengthSid(first) + 16;
    // InitializeAcl wants a DWORD-aligned size. SIDs of 12 and 16 bytes give 12 + 16 + 24 = 52,
    // already a multiple of 4.
    size = (size + 3u) & ~3u;
    PACL acl = static_cast<PACL>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
    if (!acl)
        return 0;
    *outAcl = acl;
    return InitializeAcl(acl, size, ACL_REVISION)
           && AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, first)
           && (!second || AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, second))
           && SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE)
               ? 1
               : 0;
}
