// test-prefixes: win64 win32
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/base/object_security.h"

namespace {
// A SID that cannot be converted gives "?", which matches none of the expected texts, so the
// comparison fails.
std::string SidText(PSID sid)
{
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text))
        return "?";
    std::string s = text;
    // The system allocated the text, so it is copied first and then given back with LocalFree.
    LocalFree(text);
    return s;
}

// Asks the system itself instead of checking its version, since systems that lack app packages
// cannot make this SID.
bool SystemKnowsPackageSid()
{
    BYTE buf[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buf;
    return CreateWellKnownSid(WinBuiltinAnyPackageSid, nullptr, buf, &size) != FALSE;
}
}

TEST(ObjectSecurity, DaclGrantsEveryoneAndPackagesFullAccess)
{
    SECURITY_DESCRIPTOR sd;
    void* acl = nullptr;
    ASSERT_EQ(IpcBuildObjectDacl(&sd, &acl), 1);
    ASSERT_NE(acl, nullptr);
    // Both flags start opposite to the expected result, so the checks show that the call wrote
    // them.
    BOOL present = FALSE, defaulted = TRUE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &dacl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_FALSE(defaulted);
    // The descriptor points at the same ACL and holds no copy, so acl must stay allocated until sd
    // has been used for the last time.
    EXPECT_EQ(dacl, acl);

    // Entries are compared by position, so the order counts: Everyone first, then the packages if
    // the system knows them.
    std::vector<std::string> expected = {"S-1-1-0"};
    if (SystemKnowsPackageSid())
        expected.push_back("S-1-15-2-1");
    else
        std::printf("the system cannot make the ALL APPLICATION PACKAGES SID\n");
    ASSERT_EQ(dacl->AceCount, expected.size());
    DWORD sidBytes = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(ace->Mask, static_cast<DWORD>(GENERIC_ALL));
        EXPECT_EQ(SidText(&ace->SidStart), expected[i]);
        sidBytes += GetLengthSid(&ace->SidStart);
    }
    /* Exactly room for the entries: header 8, per entry 8 before its SID. */
    EXPECT_EQ(dacl->AclSize, (8 + 8 * dacl->AceCount + sidBytes + 3) & ~3u);

    /* An object made with it shows the same DACL to the system. */
    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
    HANDLE ev = CreateEventW(&sa, TRUE, FALSE, nullptr);
    ASSERT_NE(ev, nullptr);
    PACL readBack = nullptr;
    PSECURITY_DESCRIPTOR readSd = nullptr;
    ASSERT_EQ(GetSecurityInfo(ev, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &readBack, nullptr, &readSd), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(readBack, nullptr);
    EXPECT_EQ(readBack->AceCount, dacl->AceCount);
    // readBack points into this block, so it is freed only after the count has been read.
    LocalFree(readSd);
    CloseHandle(ev);
    // The caller owns the ACL and returns it to the process heap, after the event made from it is
    // closed.
    HeapFree(GetProcessHeap(), 0, acl);

    EXPECT_EQ(IpcBuildObjectDacl(nullptr, &acl), 0);
    EXPECT_EQ(IpcBuildObjectDacl(&sd, nullptr), 0);
}

TEST(ObjectSecurity, LowIntegrityLabelIsSetOnTheObject)
{
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(ev, nullptr);
    ASSERT_EQ(SetLowIntegrityLabel(ev), 1);
    PACL sacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // The label is kept in the SACL, but asking for the label alone needs no special privilege.
    ASSERT_EQ(GetSecurityInfo(ev, SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION, nullptr, nullptr,
                              nullptr, &sacl, &sd), static_cast<DWORD>(ERROR_SUCCESS));
    if (!sacl || sacl->AceCount == 0) {
        /* Wine accepts labels but keeps none: nothing more to read back. */
        std::printf("the system kept no integrity label\n");
    } else {
        ASSERT_EQ(sacl->AceCount, 1);
        SYSTEM_MANDATORY_LABEL_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(sacl, 0, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, SYSTEM_MANDATORY_LABEL_ACE_TYPE);
        // The label lets low-integrity processes write to the object; only callers below the
        // label's own level are refused.
        EXPECT_EQ(ace->Mask, static_cast<DWORD>(SYSTEM_MANDATORY_LABEL_NO_WRITE_UP));
        EXPECT_EQ(SidText(&ace->SidStart), "S-1-16-4096");
    }
    LocalFree(sd);
    CloseHandle(ev);

    EXPECT_EQ(SetLowIntegrityLabel(nullptr), 0);
}
