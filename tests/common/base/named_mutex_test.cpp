// test-prefixes: win64 win32
// test-depends: ipc_mutex_peer
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <thread>

#include "common/base/named_mutex.h"
#include "common/base/object_names.h"

namespace {
// The process ID keeps parallel runs apart and the counter keeps names within one run apart: the
// first call for "peer" in process 1234 gives qvtest_peer_1234_1. Kernel objects are shared by
// name, so a repeated name could open another test's mutex.
std::string UniqueName(const char* what)
{
    // A plain counter, so names must be made on one thread at a time; the tests call this from
    // their main thread.
    static int n;
    return "qvtest_" + std::string(what) + "_" + std::to_string(GetCurrentProcessId()) + "_"
           + std::to_string(++n);
}

/* Runs the peer program and answers its exit code (or -1). */
int RunPeer(const std::string& args, HANDLE* keep = nullptr)
{
    std::string cmd = "\"T:\\tests\\fixtures\\ipc_mutex_peer.exe\" " + args;
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    // With keep set, nothing is waited for: 0 then means only that the peer was started, and the
    // caller must close the process handle.
    if (keep) {
        *keep = pi.hProcess;
        return 0;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

/* A peer that creates and takes the mutex, and ends (releasing it or not)
 * when told to. */
struct HoldingPeer {
    // The peer signals ready once it holds the mutex, and the test signals go to let it end.
    // process stays null if the peer could not be started.
    HANDLE ready = nullptr;
    HANDLE go = nullptr;
    HANDLE process = nullptr;
    std::string readyName, goName;
    HoldingPeer(int flag, const std::string& mutex, bool release)
    {
        readyName = UniqueName("ready");
        goName = UniqueName("go");
        // Both events exist before the peer starts, so it can find them by name. They are
        // manual-reset and begin unsignalled, so a signal stays on however often it is waited for.
        ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
        go = CreateEventA(nullptr, TRUE, FALSE, goName.c_str());
        RunPeer("hold " + std::to_string(flag) + " " + mutex + " " + readyName + " " + goName + " "
                    + (release ? "1" : "0"),
                &process);
    }
    // The wait is limited to 30 seconds so that a peer which never gets the mutex fails the test
    // instead of hanging it.
    bool Holding() { return process && WaitForSingleObject(ready, 30000) == WAIT_OBJECT_0; }
    int Finish()
    {
        // Must come before the wait below, which has no time limit: the peer holds on until it
        // sees this event.
        SetEvent(go);
        // Stays 99 when there is no process, so a caller expecting 0 sees a failure.
        DWORD code = 99;
        if (process) {
            WaitForSingleObject(process, INFINITE);
            GetExitCodeProcess(process, &code);
            CloseHandle(process);
            // Marks the peer as finished, so the destructor neither waits again nor closes the
            // handle twice.
            process = nullptr;
        }
        return static_cast<int>(code);
    }
    ~HoldingPeer()
    {
        // A failed ASSERT leaves the test early; this still tells the peer to end and waits for
        // it.
        if (process)
            Finish();
        CloseHandle(ready);
        CloseHandle(go);
    }
};
}

TEST(NamedMutex, MissingArgumentsAreRefusedBeforeAnySystemCall)
{
    // A marker value: the check further down shows that refused calls do not write to the output
    // handle.
    MutexHandle h = reinterpret_cast<MutexHandle>(1);
    int created;
    EXPECT_EQ(MutexCreate("n", nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MutexCreateEx(0, "n", nullptr, &h), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MutexCreateEx(0, "n", &created, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MutexOpen(nullptr, &h), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MutexOpen("", &h), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MutexOpenEx(1, "n", nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(h, reinterpret_cast<MutexHandle>(1));
    EXPECT_EQ(MutexWait(nullptr, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MutexRelease(nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MutexClose(nullptr), CL_ERR_INVALID_PARAM);
}

TEST(NamedMutex, UnnamedMutexesAreAlwaysNew)
{
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        MutexHandle a = nullptr, b = nullptr;
        int created = 0;
        ASSERT_EQ(MutexCreateEx(0, name, &created, &a), 0u);
        EXPECT_EQ(created, 1);
        ASSERT_EQ(MutexCreate(name, &b), 0u);
        EXPECT_NE(a, b);
        EXPECT_EQ(MutexClose(a), 0u);
        EXPECT_EQ(MutexClose(b), 0u);
    }
}

TEST(NamedMutex, TheBuiltNameIsTheKernelName)
{
    const std::string name = UniqueName("kernel");
    MutexHandle h = nullptr;
    int created = 0;
    ASSERT_EQ(MutexCreateEx(1, name.c_str(), &created, &h), 0u);
    EXPECT_EQ(created, 1);
    // Opening the object directly proves the exact name: the prefix, the kind and the caller's
    // name with no separator before the last.
    HANDLE raw = OpenMutexA(SYNCHRONIZE, FALSE, ("Global\\Mutex" + name).c_str());
    EXPECT_NE(raw, nullptr);
    // Any open handle keeps the mutex alive, so this one has to go before the test can expect the
    // name to be gone.
    CloseHandle(raw);

    MutexHandle again = nullptr;
    ASSERT_EQ(MutexCreateEx(1, name.c_str(), &created, &again), 0u);
    EXPECT_EQ(created, 0);
    MutexClose(again);
    MutexClose(h);

    MutexHandle none = reinterpret_cast<MutexHandle>(1);
    EXPECT_EQ(MutexOpenEx(1, name.c_str(), &none), CL_ERR_OPEN_FAILED);   /* gone with its last handle */
    EXPECT_EQ(none, nullptr);
}

TEST(NamedMutex, ANameTooLongIsRefusedNotMadeUnnamed)
{
    /* The fullest name fits MUTEX_NAME_SIZE with its terminator. */
    char prefix[MUTEX_NAME_SIZE];
    // An empty name yields the bare prefix, whose length decides how much room a name has.
    // "Global\Mutex" takes 12 characters, so with the terminator MUTEX_NAME_SIZE - 13 remain.
    ASSERT_EQ(ObjectNameMutex(0, "", prefix, sizeof prefix), CL_OK);
    for (int global : {0, 1}) {
        if (global) {
            ASSERT_EQ(ObjectNameMutex(1, "", prefix, sizeof prefix), CL_OK);
        }
        const size_t room = MUTEX_NAME_SIZE - 1 - strlen(prefix);
        const std::string fits = UniqueName("long") + std::string(room, 'x');
        // The padding goes after the unique part and is then cut to size, so the name fills the
        // room exactly and its start still tells it apart.
        const std::string longest = fits.substr(0, room);
        MutexHandle h = nullptr;
        int created = 0;
        ASSERT_EQ(MutexCreateEx(global, longest.c_str(), &created, &h), 0u);
        MutexClose(h);
        const std::string tooLong = longest + "y";
        h = nullptr;
        // One character too many: creating reports the small buffer, while opening answers with
        // its general failure code.
        EXPECT_EQ(MutexCreateEx(global, tooLong.c_str(), &created, &h), CL_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(MutexOpenEx(global, tooLong.c_str(), &h), CL_ERR_OPEN_FAILED);
    }
}

TEST(NamedMutex, WaitTimesOutOnAHeldMutexAndOnlyTheOwnerReleases)
{
    const std::string name = UniqueName("thread");
    MutexHandle h = nullptr;
    ASSERT_EQ(MutexCreate(name.c_str(), &h), 0u);
    ASSERT_EQ(MutexWait(h, INFINITE), 0u);
    // A Windows mutex belongs to a thread, and its owner can take it again without waiting. Only a
    // second thread can therefore see the timeout and the refused release.
    std::thread other([&] {
        MutexHandle o = nullptr;
        ASSERT_EQ(MutexOpen(name.c_str(), &o), 0u);
        EXPECT_EQ(MutexWait(o, 0), CL_ERR_TIMEOUT);
        EXPECT_EQ(MutexRelease(o), static_cast<uint32_t>(ERROR_NOT_OWNER));
        EXPECT_EQ(MutexClose(o), 0u);
    });
    // Joined before the release, so the other thread makes its checks while the mutex is still
    // held.
    other.join();
    EXPECT_EQ(MutexRelease(h), 0u);
    EXPECT_EQ(MutexClose(h), 0u);
}

// The parameter is the global flag given to the create and open calls and to the peer, so each
// test runs with 0 and with 1.
class NamedMutexAcrossProcesses : public ::testing::TestWithParam<int> {};

TEST_P(NamedMutexAcrossProcesses, AnotherProcessFindsAHeldMutex)
{
    const int flag = GetParam();
    const std::string name = UniqueName("peer");
    MutexHandle h = nullptr;
    int created = 0;
    ASSERT_EQ(MutexCreateEx(flag, name.c_str(), &created, &h), 0u);
    ASSERT_EQ(created, 1);
    ASSERT_EQ(MutexWait(h, INFINITE), 0u);
    /* opened, reported as existing, and a wait of 0 times out */
    EXPECT_EQ(RunPeer("probe " + std::to_string(flag) + " " + name), 7);
    MutexRelease(h);
    MutexClose(h);
    EXPECT_EQ(RunPeer("probe " + std::to_string(flag) + " " + name), 0);   /* gone */
}

TEST_P(NamedMutexAcrossProcesses, AMutexHeldByAnotherProcessTimesOutThenIsAcquired)
{
    const int flag = GetParam();
    for (bool release : {true, false}) {
        const std::string name = UniqueName(release ? "released" : "abandoned");
        HoldingPeer peer(flag, name, release);
        ASSERT_TRUE(peer.Holding());
        MutexHandle opened = nullptr, made = nullptr;
        // Starts at 1 so that the 0 expected below must have been written by the call.
        int created = 1;
        // Both handles are opened while the peer still holds the mutex. Without them the object
        // would vanish with the peer's own handle, and the wait after its end would have nothing
        // to acquire.
        ASSERT_EQ(MutexOpenEx(flag, name.c_str(), &opened), 0u);
        ASSERT_EQ(MutexCreateEx(flag, name.c_str(), &created, &made), 0u);
        EXPECT_EQ(created, 0);
        EXPECT_EQ(MutexWait(opened, 0), CL_ERR_TIMEOUT);
        EXPECT_EQ(peer.Finish(), 0);
        /* released, or abandoned by its owner's end: both count as acquired */
        EXPECT_EQ(MutexWait(made, INFINITE), 0u);
        EXPECT_EQ(MutexRelease(made), 0u);
        MutexClose(made);
        MutexClose(opened);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, NamedMutexAcrossProcesses, ::testing::Values(0, 1));
