// test-prefixes: win64 win32
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "common/base/os_version.h"
#include "tests/common/base/self_probe.h"
#include "tests/common/base/version_probe.h"

namespace {
// One input to OsVersionCodeFrom and the code it must give.
struct Row {
    uint32_t major, minor, platform, product, code;
};
const uint32_t WS = VER_NT_WORKSTATION, DC = VER_NT_DOMAIN_CONTROLLER, SRV = VER_NT_SERVER;
const uint32_t NT = VER_PLATFORM_WIN32_NT, W9X = VER_PLATFORM_WIN32_WINDOWS;
}

TEST(OsVersionCodeFrom, Table)
{
    const Row rows[] = {
        {4, 0, W9X, 0, 0x95},       {4, 10, W9X, 0, 0x98},     {4, 0, NT, WS, 0x104},
        {4, 0, 0, 0, 0xFFFFFFFF},   {4, 90, W9X, 0, 0xFFFFFFFF}, /* Me is not in the table */
        {5, 0, NT, WS, 0x120},      {5, 0, NT, SRV, 0x120},    {5, 1, NT, WS, 0x121},
        {5, 2, NT, WS, 0x121},      {5, 2, NT, SRV, 0x123},    {5, 2, NT, DC, 0x123},
        {6, 0, NT, WS, 0x225},      {6, 0, NT, SRV, 0x228},    {6, 1, NT, WS, 0x229},
        {6, 1, NT, DC, 0x230},      {6, 2, NT, WS, 0x408},     {6, 2, NT, SRV, 0x409},
        {6, 3, NT, WS, 0x603},      {6, 3, NT, SRV, 0x604},    {10, 0, NT, WS, 0x1000},
        {10, 0, NT, SRV, 0x1001},   {6, 4, NT, WS, 0xFFFFFFFF}, {11, 0, NT, WS, 0xFFFFFFFF},
        {3, 51, NT, WS, 0xFFFFFFFF}, {0, 0, 0, 0, 0xFFFFFFFF},
    };
    for (const Row& r : rows)
        EXPECT_EQ(OsVersionCodeFrom(r.major, r.minor, r.platform, r.product), r.code)
            << r.major << "." << r.minor << " platform " << r.platform << " type " << r.product;
}

TEST(OsVersionCode, KnownCodesIncreaseAndUnknownIsNewest)
{
    const uint32_t order[] = {OS_VERSION_95, OS_VERSION_98, OS_VERSION_NT4, OS_VERSION_2000,
                              OS_VERSION_XP, OS_VERSION_2003, OS_VERSION_VISTA, OS_VERSION_2008,
                              OS_VERSION_7, OS_VERSION_2008R2, OS_VERSION_8, OS_VERSION_2012,
                              OS_VERSION_81, OS_VERSION_2012R2, OS_VERSION_10, OS_VERSION_2016,
                              OS_VERSION_UNKNOWN};
    // Strict order between neighbours proves the order of the whole list, which "at least"
    // comparisons rely on. The unknown code comes last, so an unrecognised system counts as newer
    // than the listed ones.
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        EXPECT_LT(order[i - 1], order[i]);
    EXPECT_EQ(OsVersionAtLeast(OsVersionCode()), 1);
    EXPECT_EQ(OsVersionAtLeast(OS_VERSION_95), 1);
    // On an unrecognised system the comparison would be of equal codes and give 1, so the check is
    // skipped there.
    if (OsVersionCode() != OS_VERSION_UNKNOWN) {
        EXPECT_EQ(OsVersionAtLeast(OS_VERSION_UNKNOWN), 0);
    }
}

TEST(OsGetVersionInfo, AgreesWithNtdllAndFillsTheRecord)
{
    uint32_t major = 0, minor = 0, build = 0;
    ASSERT_EQ(OsGetNtVersionNumbers(&major, &minor, &build), CL_OK);
    // Null outputs are allowed, and the values fetched above stay in use as the reference for both
    // later calls.
    ASSERT_EQ(OsGetNtVersionNumbers(nullptr, nullptr, nullptr), CL_OK);
    OSVERSIONINFOEXW info = {};
    OsGetVersionInfo(&info);
    EXPECT_EQ(info.dwMajorVersion, major);
    EXPECT_EQ(info.dwMinorVersion, minor);
    // Only the low 16 bits of the ntdll value are compared, as the record holds the build number
    // without any higher bits.
    EXPECT_EQ(info.dwBuildNumber, build & 0xFFFFu);
    EXPECT_EQ(info.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);
    uint32_t ma = 0, mi = 0, bu = 0;
    OsGetVersionNumbers(&ma, &mi, &bu);
    EXPECT_EQ(ma, major);
    EXPECT_EQ(mi, minor);
    EXPECT_EQ(bu, build & 0xFFFFu);
    OsGetVersionNumbers(nullptr, nullptr, nullptr);
    OsGetVersionInfo(nullptr);
}

// Each Wine version setting applies to a copy of this program alone. Wine 8
// gives "win7" the server product type and "win2008r2" the workstation one,
// so the edition expected follows the product type GetVersionExW reports.
TEST(OsVersionCode, FollowsTheWineVersionSetting)
{
    // win2003 names two codes because version 5.2 maps to one code for a workstation and another
    // for a server.
    const VersionCase cases[] = {
        {L"winxp", OS_VERSION_XP, 0},  /* a 64-bit prefix makes this XP x64: 5.2 workstation */
        {L"vista", OS_VERSION_VISTA, 0}, {L"win81", OS_VERSION_81, 0},
        {L"win10", OS_VERSION_10, 0},    {L"win2003", OS_VERSION_XP, OS_VERSION_2003},
        {L"win7", OS_VERSION_7, OS_VERSION_2008R2}, {L"win2008r2", OS_VERSION_7, OS_VERSION_2008R2},
    };
    ExpectVersionCodes(cases);
}

// Programs that do not declare 8.1 or 10 in a manifest (this one does not)
// are told 6.2 by GetVersionExW; the code must still name the system that runs.
TEST(OsVersionCode, LaterSystemsAreRecognisedPastGetVersionEx)
{
    const struct { const wchar_t* setting; uint32_t code; } cases[] = {
        {L"win81", OS_VERSION_81}, {L"win10", OS_VERSION_10},
    };
    // Each RunProbe call starts a fresh copy of this program with the setting in the registry
    // under that copy's name, and returns the child's exit code. A child that could not be run
    // gives 0xDEADBEEF, which matches neither expectation.
    for (const auto& c : cases) {
        ProbeOptions opt;
        opt.wineVersion = c.setting;
        // This is the control: 0x602 is 6 * 256 + 2, proving that GetVersionExW does report 6.2 in
        // such a child. Without it, the next check could pass with no version hidden at all.
        EXPECT_EQ(RunProbe(L"getversionex", opt), 0x602u) << c.setting;
        EXPECT_EQ(RunProbe(L"version", opt), c.code) << c.setting;
    }
}

int main(int argc, char** argv)
{
    // The probe branch must come before the test framework starts, or the child would run the
    // whole suite and start children of its own. The exit code is the only answer the parent
    // reads.
    if (argc == 3 && strcmp(argv[1], "--probe") == 0) {
        if (strcmp(argv[2], "getversionex") == 0) {
            // The size field must be set before the call, as GetVersionExW uses it to tell which
            // record it was given.
            OSVERSIONINFOW v = {sizeof(v)};
            GetVersionExW(&v);
            return static_cast<int>(v.dwMajorVersion * 256 + v.dwMinorVersion);
        }
        return AnswerVersionProbe(argv[2]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
