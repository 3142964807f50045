/*
 * Checks the security descriptors that give authenticated users full access, by reading them back
 * as SDDL text and by creating a real event with one. Each descriptor is initialised, used and
 * then freed, and the tests look at what is left after the free. The null-pointer calls come last.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

#include "common/base/os_security.h"

namespace {
std::wstring Sddl(SECURITY_DESCRIPTOR* sd)
{
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr))
        return L"(none)";
    std::wstring s(text);
    LocalFree(text);
    return s;
}
}

TEST(OsInitUsersSecurityDescriptor, GrantsAuthenticatedUsersEverything)
{
    SECURITY_DESCRIPTOR sd;
    ASSERT_EQ(OsInitUsersSecurityDescriptor(&sd), CL_OK);
    EXPECT_TRUE(IsValidSecurityDescriptor(&sd));
    EXPECT_EQ(Sddl(&sd), L"D:(A;;GA;;;AU)");
    // Usable for a real object.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), &sd, FALSE};
    HANDLE event = CreateEventW(&sa, TRUE, FALSE, nullptr);
    EXPECT_NE(event, nullptr);
    CloseHandle(event);
    OsFreeUsersSecurityDescriptor(&sd);
    // Starts as TRUE so that the FALSE expected below must come from the call. The descriptor must
    // still be readable after the free, only without a DACL.
    BOOL present = TRUE, defaulted;
    PACL acl;
    ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &acl, &defaulted));
    EXPECT_FALSE(present);
    EXPECT_EQ(OsInitUsersSecurityDescriptor(nullptr), CL_ERR_INVALID_PARAM);
    OsFreeUsersSecurityDescriptor(nullptr);
}

TEST(OsMakeSecurityAttributes, FillsAnInheritableUsersRecord)
{
    SECURITY_ATTRIBUTES sa;
    // Garbage in all fields shows that the call sets each one itself; 12 is the record's size in a
    // 32-bit build.
    memset(&sa, 0xCC, sizeof(sa));
    ASSERT_EQ(OsMakeSecurityAttributes(&sa), &sa);
    EXPECT_EQ(sa.nLength, 12u);
    EXPECT_TRUE(sa.bInheritHandle);
    ASSERT_NE(sa.lpSecurityDescriptor, nullptr);
    // Authenticated users, never a null DACL that opens it to anyone.
    EXPECT_EQ(Sddl(static_cast<SECURITY_DESCRIPTOR*>(sa.lpSecurityDescriptor)), L"D:(A;;GA;;;AU)");
    OsFreeSecurityAttributes(&sa);
    EXPECT_EQ(sa.lpSecurityDescriptor, nullptr);
    EXPECT_EQ(OsMakeSecurityAttributes(nullptr), nullptr);
    OsFreeSecurityAttributes(nullptr);
}
