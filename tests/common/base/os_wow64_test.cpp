// test-prefixes: win64 win32
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "common/base/os_wow64.h"
#include "tests/common/base/system32_marker.h"

namespace {
// True only for a 32-bit process on 64-bit Windows; a failed query counts as false.
bool IsWow64()
{
    BOOL wow = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow) && wow;
}

/* --- fakes behind the kernel32 seam */
WORD g_arch;
// These switches choose which functions the fake kernel32 offers and whether they succeed. SetUp
// resets them all, so a test changes only what it is about.
bool g_haveNative, g_haveWow64Process2, g_wow64Process2Ok, g_haveRevert, g_disableOk;
USHORT g_nativeMachine;
int g_disables, g_reverts;
void* g_revertedWith;

void WINAPI FakeNativeInfo(SYSTEM_INFO* si) { si->wProcessorArchitecture = g_arch; }
BOOL WINAPI FakeWow64Process2(HANDLE, USHORT* process, USHORT* native)
{
    *process = 0x14C;
    *native = g_nativeMachine;
    // The outputs are filled even when failure is reported, so the "IsWow64Process2 fails" row can
    // check that 0xAA64 is ignored then.
    return g_wow64Process2Ok;
}
// Counts attempts, failed ones included. The value 0x1234 is a recognisable token that must come
// back unchanged in FakeRevert.
BOOL WINAPI FakeDisable(void** saved)
{
    ++g_disables;
    if (!g_disableOk)
        return FALSE;
    *saved = reinterpret_cast<void*>(0x1234);
    return TRUE;
}
BOOL WINAPI FakeRevert(void* saved)
{
    ++g_reverts;
    g_revertedWith = saved;
    return TRUE;
}
// Stands in for a lookup by name, with null meaning that this Windows lacks the function. The
// disable function is always present, so the tests can take away its partner alone.
void* FakeResolve(const char* name)
{
    if (!strcmp(name, "GetNativeSystemInfo"))
        return g_haveNative ? reinterpret_cast<void*>(FakeNativeInfo) : nullptr;
    if (!strcmp(name, "IsWow64Process2"))
        return g_haveWow64Process2 ? reinterpret_cast<void*>(FakeWow64Process2) : nullptr;
    if (!strcmp(name, "Wow64DisableWow64FsRedirection"))
        return reinterpret_cast<void*>(FakeDisable);
    if (!strcmp(name, "Wow64RevertWow64FsRedirection"))
        return g_haveRevert ? reinterpret_cast<void*>(FakeRevert) : nullptr;
    return nullptr;
}

// Routes the lookups of kernel32 functions to the fakes for one test. The defaults describe 64-bit
// Windows with working redirection calls and no IsWow64Process2. The redirection state belongs to
// the thread and SetUp does not reset it, so each test must leave its switches balanced.
class Kernel32Seam : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_arch = PROCESSOR_ARCHITECTURE_AMD64;
        g_haveNative = g_haveRevert = g_disableOk = g_wow64Process2Ok = true;
        g_haveWow64Process2 = false;
        g_nativeMachine = 0;
        g_disables = g_reverts = 0;
        g_revertedWith = nullptr;
        OsSetKernel32Resolver(FakeResolve);
    }
    // Removes the fakes, so that later tests, such as those on real redirection, do not reach
    // them.
    void TearDown() override { OsSetKernel32Resolver(nullptr); }
};
}

TEST(OsIs64Bit, MatchesThePrefix)
{
    // In a 32-bit build, 64-bit Windows and running under WOW64 are the same thing.
    EXPECT_EQ(OsIs64Bit(), IsWow64() ? 1 : 0);
}

TEST_F(Kernel32Seam, Is64BitByArchitectureAndArm64NativeMachine)
{
    // A 64-bit native architecture is enough by itself. For x86, the native machine decides:
    // 0xAA64 (ARM64) gives 1 and 0x14C (x86) gives 0. Without GetNativeSystemInfo the answer is 0,
    // even though the other function would report ARM64.
    const struct { const char* name; bool native; WORD arch; bool haveW2; BOOL w2ok; USHORT machine; int expect; } cases[] = {
        {"amd64", true, PROCESSOR_ARCHITECTURE_AMD64, false, TRUE, 0, 1},
        {"ia64", true, PROCESSOR_ARCHITECTURE_IA64, false, TRUE, 0, 1},
        {"alpha64", true, PROCESSOR_ARCHITECTURE_ALPHA64, false, TRUE, 0, 1},
        {"arm64", true, PROCESSOR_ARCHITECTURE_ARM64, false, TRUE, 0, 1},
        {"x86 without IsWow64Process2", true, PROCESSOR_ARCHITECTURE_INTEL, false, TRUE, 0, 0},
        {"x86 on arm64 host", true, PROCESSOR_ARCHITECTURE_INTEL, true, TRUE, 0xAA64, 1},
        {"x86 on x86 host", true, PROCESSOR_ARCHITECTURE_INTEL, true, TRUE, 0x14C, 0},
        {"IsWow64Process2 fails", true, PROCESSOR_ARCHITECTURE_INTEL, true, FALSE, 0xAA64, 0},
        {"arm (32-bit)", true, PROCESSOR_ARCHITECTURE_ARM, false, TRUE, 0, 0},
        {"no GetNativeSystemInfo", false, PROCESSOR_ARCHITECTURE_AMD64, true, TRUE, 0xAA64, 0},
    };
    for (const auto& c : cases) {
        g_haveNative = c.native;
        g_arch = c.arch;
        g_haveWow64Process2 = c.haveW2;
        g_wow64Process2Ok = c.w2ok;
        g_nativeMachine = c.machine;
        EXPECT_EQ(OsIs64Bit(), c.expect) << c.name;
    }
}

TEST_F(Kernel32Seam, SwitchesNestAndRestoreTheFirstSavedValue)
{
    OsSetFsRedirection(0);                 // a switch-on with nothing open
    EXPECT_EQ(g_reverts, 0);
    EXPECT_EQ(OsFsRedirectionIsOff(), 0);
    // The argument 1 turns redirection off and 0 turns it back on. Of the two switch-offs only the
    // first calls the system, and only the second switch-on reverts, with the value saved by the
    // first.
    OsSetFsRedirection(1);
    OsSetFsRedirection(1);
    OsSetFsRedirection(0);
    EXPECT_EQ(g_disables, 1);
    EXPECT_EQ(g_reverts, 0);               // still inside the outer switch-off
    EXPECT_EQ(OsFsRedirectionIsOff(), 1);
    std::thread([] { EXPECT_EQ(OsFsRedirectionIsOff(), 0); }).join();  // per thread
    OsSetFsRedirection(0);
    EXPECT_EQ(g_reverts, 1);
    EXPECT_EQ(OsFsRedirectionIsOff(), 0);
    EXPECT_EQ(g_revertedWith, reinterpret_cast<void*>(0x1234));
    // One switch-on too many must not revert again with a stale value.
    OsSetFsRedirection(0);
    EXPECT_EQ(g_reverts, 1);
}

TEST_F(Kernel32Seam, NoSwitchOn32BitWindowsOrWithoutThePair)
{
    g_arch = PROCESSOR_ARCHITECTURE_INTEL;
    OsSetFsRedirection(1);
    OsSetFsRedirection(0);
    EXPECT_EQ(g_disables + g_reverts, 0);
    g_arch = PROCESSOR_ARCHITECTURE_AMD64;
    // Without the revert function a switch-off could not be undone, so the disable function must
    // not be called either.
    g_haveRevert = false;
    OsSetFsRedirection(1);
    OsSetFsRedirection(0);
    EXPECT_EQ(g_disables + g_reverts, 0);
}

TEST_F(Kernel32Seam, FailedSwitchOffLeavesNothingToRevert)
{
    g_disableOk = false;
    OsSetFsRedirection(1);
    // A failed attempt must not count as an open switch; otherwise the switch-on below would
    // revert with a value that was never saved.
    EXPECT_EQ(OsFsRedirectionIsOff(), 0);
    OsSetFsRedirection(0);
    EXPECT_EQ(g_disables, 1);
    EXPECT_EQ(g_reverts, 0);
    g_disableOk = true;                    // the next switch-off tries again
    OsSetFsRedirection(1);
    OsSetFsRedirection(0);
    EXPECT_EQ(g_disables, 2);
    EXPECT_EQ(g_reverts, 1);
}

/* A marker in the real (64-bit) System32 is seen by a 32-bit program only
 * while its thread's redirection is off. */
class Redirection : public ::testing::Test {
protected:
    // Created in SetUp only after the skip check, so a skipped test makes no marker. The fixture's
    // end releases it.
    std::unique_ptr<System32Marker> marker;
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, and the test body is then not run.
        if (!IsWow64())
            GTEST_SKIP() << "32-bit Windows has no redirection";
        marker.reset(new System32Marker(L"qv_redirect_marker_"));
        ASSERT_TRUE(marker->Made());
    }
    bool Visible() const { return marker->Visible(); }
};

TEST_F(Redirection, NestedSwitchesKeepItOffUntilTheLastSwitchOn)
{
    EXPECT_FALSE(Visible());
    OsSetFsRedirection(1);
    EXPECT_TRUE(Visible());
    OsSetFsRedirection(1);
    OsSetFsRedirection(0);
    EXPECT_TRUE(Visible());
    OsSetFsRedirection(0);
    EXPECT_FALSE(Visible());
    OsSetFsRedirection(0);                 // unbalanced: changes nothing
    EXPECT_FALSE(Visible());
    OsSetFsRedirection(1);
    EXPECT_TRUE(Visible());
    OsSetFsRedirection(0);
    EXPECT_FALSE(Visible());
}

// The main thread holds its switch open while the other thread goes through a full cycle, so a
// counter shared between threads would show up in one of the four results.
TEST_F(Redirection, EachThreadHasItsOwnSwitch)
{
    OsSetFsRedirection(1);
    ASSERT_TRUE(Visible());
    // Each flag starts as the opposite of what is expected, so a step that never ran fails the
    // test.
    bool before = true, during = false, after = true;
    std::thread other([&] {
        before = Visible();
        OsSetFsRedirection(0);             // not this thread's switch-off
        OsSetFsRedirection(1);
        during = Visible();
        OsSetFsRedirection(0);
        after = Visible();
    });
    // The join must come before the flags are read, as they are shared without a lock.
    other.join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(during);
    EXPECT_FALSE(after);
    EXPECT_TRUE(Visible());                // this thread's switch is untouched
    // Closes the switch opened at the top, since this thread goes on to run later tests.
    OsSetFsRedirection(0);
    EXPECT_FALSE(Visible());
}
