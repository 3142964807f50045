/*
 * Finds out whether the caller's token carries the Administrators group by building a security
 * descriptor that grants access to that group alone and asking Windows to check the token against
 * it. A failed step leaves the loop with FALSE and goes on to the shared clean-up.
 */
#include "setup/osutil/admin_check.h"

BOOL IsProcessAdmin(void)
{
    // AccessCheck accepts only an impersonation token, so the thread first gets one made from the
    // process's own token.
    if (!ImpersonateSelf(SecurityImpersonation))
        return FALSE;

    BOOL result = FALSE;
    HANDLE token = nullptr;
    PSID admins = nullptr;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    do {
        if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
            if (GetLastError() != ERROR_NO_TOKEN ||
                !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
                break;
        }
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                      0, 0, &admins))
            break;
        const DWORD kRead = 1, kWrite = 2, kAll = kRead | kWrite;
        // The ACE structure already counts the first DWORD of the SID, hence the subtraction. This
        // SID has two sub-authorities and takes 16 bytes: 8 + 12 + 16 - 4 = 32.
        DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(admins) - sizeof(DWORD);
        acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
        sd = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
        // The descriptor only points to the ACL and the SID, so both must live until AccessCheck
        // has returned. Owner and group are set because AccessCheck rejects a descriptor without
        // them.
        if (!acl || !sd || !InitializeAcl(acl, aclSize, ACL_REVISION2) ||
            !AddAccessAllowedAce(acl, ACL_REVISION2, kAll, admins) ||
            !InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE) || !SetSecurityDescriptorGroup(sd, admins, FALSE) ||
            !SetSecurityDescriptorOwner(sd, admins, FALSE) || !IsValidSecurityDescriptor(sd))
            break;
        GENERIC_MAPPING mapping = {kRead, kWrite, 0, kAll};
        PRIVILEGE_SET privileges;
        DWORD privilegesSize = sizeof privileges, granted = 0;
        BOOL status = FALSE;
        if (!AccessCheck(sd, token, kRead, &mapping, &privileges, &privilegesSize, &granted, &status))
            break;
        // AccessCheck's return value only says that the check ran; the verdict itself is in
        // status.
        result = status;
    } while (0);

    /* Every path ends the impersonation; a thread left impersonating would
     * run the rest of the install under the wrong token. */
    if (!RevertToSelf())
        result = FALSE;
    if (token)
        CloseHandle(token);
    if (acl)
        LocalFree(acl);
    if (sd)
        LocalFree(sd);
    if (admins)
        FreeSid(admins);
    return result;
}
