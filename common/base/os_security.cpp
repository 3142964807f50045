/*
 * Builds a descriptor open to authenticated users and, one layer up, a SECURITY_ATTRIBUTES record
 * that owns such a descriptor. The ACL is a separate heap block reachable only through the
 * descriptor, and the release functions read it back from there. Between making and freeing,
 * callers must therefore not replace the DACL or the descriptor pointer.
 */
#include "common/base/os_security.h"

#include <string.h>

#include "common/base/memory.h"
#include "common/base/os_error.h"

ClErrorCode OsInitUsersSecurityDescriptor(SECURITY_DESCRIPTOR* descriptor)
{
    if (!descriptor)
        return CL_ERR_INVALID_PARAM;
    if (!InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION))
        return OsLastError();
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    if (!AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &users))
        return OsLastError();
    /* ACL header, one allowed entry whose SID replaces its last field. */
    const DWORD aclSize = GetLengthSid(users) + 16;
    // With the 12-byte SID S-1-5-11 this is 12 + 16 = 28 bytes.
    PACL acl = static_cast<PACL>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, aclSize));
    ClErrorCode rc = CL_OK;
    if (!acl)
        rc = CL_ERR_NO_MEMORY;
    else if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
             !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, users) ||
             !SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE))
        rc = OsLastError();
    // Attaching the ACL is the last step that can fail, so on this path the descriptor does not
    // refer to the block being freed.
    if (rc != CL_OK && acl)
        HeapFree(GetProcessHeap(), 0, acl);
    FreeSid(users);
    return rc;
}

void OsFreeUsersSecurityDescriptor(SECURITY_DESCRIPTOR* descriptor)
{
    if (!descriptor)
        return;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present && acl) {
        // Detached before it is freed, so the descriptor keeps no dangling pointer and a second
        // call finds nothing to free.
        SetSecurityDescriptorDacl(descriptor, FALSE, nullptr, FALSE);
        HeapFree(GetProcessHeap(), 0, acl);
    }
}

SECURITY_ATTRIBUTES* OsMakeSecurityAttributes(SECURITY_ATTRIBUTES* attributes)
{
    if (!attributes)
        return nullptr;
    memset(attributes, 0, sizeof(*attributes));
    SECURITY_DESCRIPTOR* descriptor = nullptr;
    if (MemAlloc(&descriptor, nullptr, sizeof(SECURITY_DESCRIPTOR)) != CL_OK)
        return nullptr;
    if (OsInitUsersSecurityDescriptor(descriptor) != CL_OK) {
        // OsInitUsersSecurityDescriptor has already freed its ACL on failure; only the
        // descriptor's own block is left.
        MemFree(&descriptor);
        return nullptr;
    }
    attributes->nLength = sizeof(SECURITY_ATTRIBUTES);
    attributes->lpSecurityDescriptor = descriptor;
    attributes->bInheritHandle = TRUE;
    return attributes;
}

void OsFreeSecurityAttributes(SECURITY_ATTRIBUTES* attributes)
{
    if (!attributes)
        return;
    SECURITY_DESCRIPTOR* descriptor = static_cast<SECURITY_DESCRIPTOR*>(attributes->lpSecurityDescriptor);
    // Must come before MemFree, because the descriptor holds the only pointer to the ACL.
    OsFreeUsersSecurityDescriptor(descriptor);
    MemFree(&descriptor);
    memset(attributes, 0, sizeof(*attributes));
}
