// test-prefixes: win64 win32
// test-depends: version_fixture
// Operating-system facts of the earlier library: its version table, the
// 64-bit test without ARM64, the one-argument UUID, the version text's
// codes, and the clocks.
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>

#include <string>

#include "common/base/os_clock.h"
#include "common/base/os_file_version.h"
#include "common/base/os_tick.h"
#include "common/base/os_uuid.h"
#include "common/base/os_version.h"
#include "common/base/os_wow64.h"
#include "tests/common/base/self_probe.h"
#include "tests/common/base/version_probe.h"

namespace {

TEST(EarlierOsVersion, Table)
{
    struct Case { uint32_t major, minor, platform, product, code; } cases[] = {
        {4, 0, 1, 1, 149}, {4, 0, 2, 1, 260}, {4, 10, 1, 1, 152}, {5, 0, 2, 1, 288},
        {5, 1, 2, 1, 289}, {5, 2, 2, 1, 289}, {5, 2, 2, 3, 291}, {6, 0, 2, 1, 549},
        {6, 0, 2, 3, 296}, {6, 1, 2, 1, 1031}, {6, 1, 2, 2, 296}, {6, 2, 2, 1, 0xFFFFFFFFu},
        {6, 3, 2, 1, 0xFFFFFFFFu}, {10, 0, 2, 1, 0xFFFFFFFFu}, {3, 51, 2, 1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsVersionCodeFrom(c.major, c.minor, c.platform, c.product), c.code)
            << c.major << "." << c.minor << " type " << c.product;
    // The second lookup covers what the first does not: 6.2 is 0xFFFFFFFF there and 1032 here.
    // Here 0 means no answer, as for 6.1, which the first table knows as 1031.
    struct Nt { uint32_t major, minor, code; } nt[] = {
        {10, 0, 4096}, {6, 3, 1539}, {6, 2, 1032}, {6, 1, 0}, {6, 0, 0}, {5, 1, 0}, {11, 0, 0},
    };
    for (const Nt& c : nt)
        EXPECT_EQ(OsVersionCodeFromNt(c.major, c.minor), c.code) << c.major << "." << c.minor;
}

// Each Wine version setting applies to a copy of this program alone. Wine 8
// gives "win7" the server product type and "win2008r2" the workstation one,
// so the code expected follows the product type GetVersionExW reports.
TEST(EarlierOsVersion, FollowsTheWineVersionSetting)
{
    // The two numbers are the codes for the two product types, as in the table above: win2003 is
    // 289 or 291. From win8 on they are equal, because the lookup by major and minor alone takes
    // no product type.
    const VersionCase cases[] = {
        {L"winxp", 289, 0}, {L"vista", 549, 0}, {L"win2003", 289, 291}, {L"win7", 1031, 296},
        {L"win2008r2", 1031, 296}, {L"win8", 1032, 1032}, {L"win81", 1539, 1539}, {L"win10", 4096, 4096},
    };
    ExpectVersionCodes(cases);
}

// Set by the test before each call and handed out by FakeNativeInfo.
WORD g_arch;
// Gives the same answer in every case, whatever g_arch says. The AMD64 and IA64 cases still expect
// 1, so the result has to follow GetNativeSystemInfo.
BOOL WINAPI FakeWow64Process2(HANDLE, USHORT* process, USHORT* native)
{
    *process = 0x14C;
    *native = 0xAA64;
    return TRUE;
}
void WINAPI FakeNativeInfo(SYSTEM_INFO* si)
{
    memset(si, 0, sizeof *si);
    si->wProcessorArchitecture = g_arch;
}
// Stands in for the export lookup in kernel32. Null for other names looks like a system without
// that function.
void* FakeKernel32(const char* name)
{
    if (strcmp(name, "GetNativeSystemInfo") == 0)
        return reinterpret_cast<void*>(FakeNativeInfo);
    if (strcmp(name, "IsWow64Process2") == 0)
        return reinterpret_cast<void*>(FakeWow64Process2);
    return nullptr;
}

TEST(EarlierOs64Bit, OnlyAmd64AndIa64Count)
{
    struct Case { WORD arch; int is64; } cases[] = {
        {PROCESSOR_ARCHITECTURE_AMD64, 1}, {PROCESSOR_ARCHITECTURE_IA64, 1},
        {PROCESSOR_ARCHITECTURE_ARM64, 0}, {PROCESSOR_ARCHITECTURE_ALPHA64, 0},
        {PROCESSOR_ARCHITECTURE_INTEL, 0},   // an ARM64 machine told to an x86 program: not asked
    };
    OsSetKernel32Resolver(FakeKernel32);
    for (const Case& c : cases) {
        g_arch = c.arch;
        EXPECT_EQ(OsIs64Bit(), c.is64) << c.arch;
    }
    // The resolver is global, so the real one must be back before the next test asks the actual
    // system.
    OsSetKernel32Resolver(nullptr);
}

TEST(EarlierOs64Bit, AnswersThePrefix)
{
    BOOL wow64 = FALSE;
    // A 32-bit process runs under WOW64 exactly when the system is 64-bit, so for a 32-bit build
    // this flag is the expected answer.
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_EQ(OsIs64Bit(), wow64 ? 1 : 0);   // win64: 1, win32: 0
}

TEST(EarlierOsUuid, OneArgumentText)
{
    char a[40], b[40];
    // The filler shows how far the call writes: 36 characters and a NUL take indexes 0 to 36, and
    // index 37 must still be '#'.
    memset(a, '#', sizeof a);
    memset(b, '#', sizeof b);
    OsNewUuidString(a);
    OsNewUuidString(b);
    ASSERT_EQ(strlen(a), 36u);
    EXPECT_EQ(a[37], '#');   // only the 37 bytes are written
    for (int i = 0; i < 36; ++i) {
        // The dashes close the groups of 8, 4, 4 and 4 digits. The hex digits must be lower case.
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(a[i], '-') << i;
        else
            EXPECT_TRUE(strchr("0123456789abcdef", a[i])) << i;
    }
    EXPECT_STRNE(a, b);
    // A null output is accepted; the call only has to return.
    OsNewUuidString(nullptr);
}

TEST(EarlierOsFileVersion, TextAndCodes)
{
    char dir[MAX_PATH];
    const DWORD len = GetEnvironmentVariableA("QV_BUILD_DIR", dir, MAX_PATH);
    // "tests" is appended directly, so QV_BUILD_DIR must end with a backslash.
    const std::string dll = std::string(dir, len) + "tests\\data\\version_fixture.dll";
    char text[32];
    uint32_t n = sizeof text;
    ASSERT_EQ(OsGetFileVersionText(dll.c_str(), text, &n), CL_OK) << dll;
    // Each part is an unsigned 16-bit number. Read as signed, 65535 and 40000 would come out
    // negative.
    EXPECT_STREQ(text, "1.65535.3.40000");
    n = 3;
    EXPECT_EQ(OsGetFileVersionText(dll.c_str(), text, &n), CL_ERR_BUFFER_TOO_SMALL);
    // The size needed counts the NUL: "1.65535.3.40000" has 15 characters, so 16.
    EXPECT_EQ(n, 16u);
    n = sizeof text;
    // A missing file gives the Windows error code 2, file not found, passed on unchanged.
    EXPECT_EQ(OsGetFileVersionText("C:\\windows\\no_such_file.dll", text, &n), 2u);
    EXPECT_EQ(OS_FILE_VERSION_NO_FIXED_BLOCK, 87u);
}

TEST(EarlierOsClock, CounterAndTicks)
{
    const uint64_t a = OsGetMilliseconds();
    // The library's tick is read between two system ticks, so it must lie between them whatever
    // the timer's resolution.
    const DWORD before = GetTickCount();
    const uint32_t t = OsGetTickCount();
    const DWORD after = GetTickCount();
    EXPECT_TRUE(before <= t && t <= after);
    EXPECT_EQ(OsSleep(1), 0);
    const uint64_t b = OsGetMilliseconds();
    EXPECT_GE(b, a);
    // The counter's milliseconds count from the system's start, as the ticks do.
    const uint64_t ticks = GetTickCount64();
    // The values are unsigned, so the smaller is taken from the larger to keep the difference from
    // wrapping. Up to a minute apart is accepted.
    EXPECT_LT(b > ticks ? b - ticks : ticks - b, 60000u);
}

} // namespace

int main(int argc, char** argv)
{
    // The version test starts copies of this program with --probe and one argument. Such a copy
    // must answer and exit before GoogleTest starts, or it would run the whole suite again.
    if (argc == 3 && strcmp(argv[1], "--probe") == 0) {
        return AnswerVersionProbe(argv[2]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
