// test-prefixes: win64 win32
// test-depends: ipc_second_module
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/base/ipc_namespace.h"
#include "common/base/object_names.h"

/* Wine has no private namespaces, so the namespace path runs against fakes
 * that keep a small model of the system's namespace. */
namespace {
// Counts the calls and holds the switches that make them fail. The counters are atomic because one
// test opens from eight threads; the strings are not, so they depend on the library letting one
// thread at a time into the fakes.
struct FakeSystem {
    std::atomic<int> boundaries{0}, sidsAdded{0}, opens{0}, creates{0}, closes{0}, deletes{0};
    bool exists = false;          /* another process holds the namespace */
    DWORD createError = 0;        /* creation fails with this last error */
    bool createFails = false;
    // Starts at 99 so that a later 0 must have been passed to FakeClose.
    unsigned long lastCloseFlags = 99;
    DWORD attributesLength = 0;
    std::string lastPrefix, lastBoundaryName;
};
// The fakes have no context argument and reach the current test's model through this pointer. It
// is valid only between SetUp and TearDown.
FakeSystem* g_sys;
int g_boundaryToken, g_namespaceToken, g_foreignNamespaceToken;

void* __stdcall FakeCreateBoundary(const char* name, unsigned long)
{
    ++g_sys->boundaries;
    g_sys->lastBoundaryName = name;
    return &g_boundaryToken;
}
void __stdcall FakeDeleteBoundary(void* b)
{
    EXPECT_EQ(b, &g_boundaryToken);
    ++g_sys->deletes;
}
int __stdcall FakeAddSid(void** b, void* sid)
{
    EXPECT_EQ(*b, &g_boundaryToken);
    EXPECT_TRUE(IsValidSid(sid));
    ++g_sys->sidsAdded;
    return 1;
}
void* __stdcall FakeOpen(void* b, const char* prefix)
{
    EXPECT_EQ(b, &g_boundaryToken);
    ++g_sys->opens;
    g_sys->lastPrefix = prefix;
    if (g_sys->exists)
        return &g_foreignNamespaceToken;
    // Tells the caller why nothing was opened, after which the library is expected to go on to
    // creation.
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
}
void* __stdcall FakeCreate(void* attributes, void*, const char* prefix)
{
    ++g_sys->creates;
    g_sys->lastPrefix = prefix;
    g_sys->attributesLength = static_cast<SECURITY_ATTRIBUTES*>(attributes)->nLength;
    if (g_sys->createFails) {
        // Set even when the code is 0, so that no older error of this thread is left for the
        // library to report.
        SetLastError(g_sys->createError);
        return nullptr;
    }
    return &g_namespaceToken;
}
unsigned char __stdcall FakeClose(void* ns, unsigned long flags)
{
    EXPECT_TRUE(ns == &g_namespaceToken || ns == &g_foreignNamespaceToken);
    ++g_sys->closes;
    g_sys->lastCloseFlags = flags;
    return 1;
}

// Filled by position, so the order must follow the members of IpcNamespaceApi: deletion comes
// before the SID call, and creation before opening.
const IpcNamespaceApi kFakeApi = {FakeCreateBoundary, FakeDeleteBoundary, FakeAddSid,
                                  FakeCreate, FakeOpen, FakeClose};

class IpcNamespace : public ::testing::Test {
protected:
    FakeSystem sys;
    void SetUp() override
    {
        // Must come before the fakes are installed and used, since each of them dereferences
        // g_sys.
        g_sys = &sys;
        IpcSetNamespaceApi(&kFakeApi);
        IpcCloseNamespace();   /* a block left by an earlier test */
        // The close above may have gone through the fakes, and the tests count from zero.
        sys.closes = sys.deletes = 0;
    }
    void TearDown() override
    {
        // Closes while the fakes are still installed: the recorded handles are only addresses of
        // test variables and must not reach the real system functions.
        IpcCloseNamespace();
        IpcSetNamespaceApi(nullptr);
        g_sys = nullptr;
    }
};

/* What the shared block itself holds, read past the library. */
NamespaceBlock PeekBlock()
{
    NamespaceBlock copy;
    // If the mapping cannot be opened, the caller gets this pattern rather than zeros, which would
    // pass for cleared handles.
    memset(&copy, 0x5A, sizeof copy);
    char blockName[IPC_BLOCK_NAME_SIZE];
    IpcGetBlockNames(nullptr, 0, blockName, sizeof blockName);
    // Opens but never creates, so a missing block is noticed. Tests also peek after closing the
    // namespace; the mapping therefore has to outlive it.
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, blockName);
    EXPECT_NE(mapping, nullptr);
    if (!mapping)
        return copy;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (view) {
        memcpy(&copy, view, sizeof copy);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return copy;
}

// Goes through the library's own name builder, so the prefix of the result shows whether it
// currently finds a namespace to use.
std::string MutexName(int global, const char* name)
{
    char out[260];
    EXPECT_EQ(ObjectNameMutex(global, name, out, sizeof out), CL_OK);
    return out;
}
}

TEST(IpcBlockNames, CarryTheGuidAndTheProcessId)
{
    char m[IPC_BLOCK_NAME_SIZE], b[IPC_BLOCK_NAME_SIZE];
    ASSERT_TRUE(IpcGetBlockNames(m, sizeof m, b, sizeof b));
    // The process id keeps processes apart, while modules within one process arrive at the same
    // names.
    const std::string pid = std::to_string(GetCurrentProcessId());
    EXPECT_EQ(std::string(m), "Local\\BriselV2_Mutex_F8C70D8E-E1F2-7f61-1BC2-63BA9189E651_" + pid);
    EXPECT_EQ(std::string(b), "Local\\BriselV2_MapFile_F8C70D8E-E1F2-7f61-1BC2-63BA9189E651_" + pid);
    // 20 characters do not even hold the part before the GUID; the name must be refused, not cut.
    EXPECT_FALSE(IpcGetBlockNames(m, 20, nullptr, 0));
}

TEST_F(IpcNamespace, FirstOpenCreatesLaterOpensFindItAndCloseReleasesIt)
{
    NamespaceBlock block;
    ASSERT_EQ(IpcOpenNamespace(&block), 0u);
    EXPECT_EQ(sys.boundaries, 1);
    EXPECT_EQ(sys.opens, 1);     /* opening is tried before creating */
    EXPECT_EQ(sys.creates, 1);
    // The size of SECURITY_ATTRIBUTES in a 32-bit build: a DWORD, a pointer and a BOOL of 4 bytes
    // each.
    EXPECT_EQ(sys.attributesLength, 12u);
    EXPECT_GE(sys.sidsAdded, 1); /* Everyone, and the package SID where known */
    EXPECT_EQ(sys.lastBoundaryName, "BOUNDARY_F8C70D8E-E1F2-7f61-1BC2-63BA9189E651");
    EXPECT_EQ(sys.lastPrefix, "NAMESPACE_F8C70D8E-E1F2-7f61-1BC2-63BA9189E651");
    EXPECT_EQ(block.namespaceHandle, &g_namespaceToken);
    EXPECT_EQ(block.boundary, &g_boundaryToken);
    EXPECT_EQ(block.kernelModule, GetModuleHandleA("kernel32.dll"));
    EXPECT_STREQ(block.namespacePrefix, "NAMESPACE_F8C70D8E-E1F2-7f61-1BC2-63BA9189E651");

    // Null is allowed for callers that need no copy. The counters stay at 1 because the recorded
    // namespace is used again.
    ASSERT_EQ(IpcOpenNamespace(nullptr), 0u);
    EXPECT_EQ(sys.boundaries, 1);
    EXPECT_EQ(sys.creates, 1);
    EXPECT_EQ(MutexName(0, "Lock"), "NAMESPACE_F8C70D8E-E1F2-7f61-1BC2-63BA9189E651\\MutexLock");

    EXPECT_EQ(IpcCloseNamespace(), 0u);
    EXPECT_EQ(sys.closes, 1);
    EXPECT_EQ(sys.lastCloseFlags, 0u);   /* never destroys it for other processes */
    EXPECT_EQ(sys.deletes, 1);
    // The block itself still exists here; closing only clears its handles.
    EXPECT_EQ(PeekBlock().namespaceHandle, nullptr);
    EXPECT_EQ(PeekBlock().boundary, nullptr);
    EXPECT_EQ(IpcCloseNamespace(), 0u);  /* nothing recorded: nothing changes */
    EXPECT_EQ(sys.closes, 1);
    EXPECT_EQ(sys.deletes, 1);

    // With the handles cleared, the next open starts over and creates a second time.
    ASSERT_EQ(IpcOpenNamespace(nullptr), 0u);
    EXPECT_EQ(sys.creates, 2);
}

TEST_F(IpcNamespace, ANamespaceHeldElsewhereIsOpenedNotCreated)
{
    // FakeOpen now returns the foreign token, so creation must not be reached.
    sys.exists = true;
    NamespaceBlock block;
    ASSERT_EQ(IpcOpenNamespace(&block), 0u);
    EXPECT_EQ(sys.creates, 0);
    EXPECT_EQ(block.namespaceHandle, &g_foreignNamespaceToken);
}

TEST_F(IpcNamespace, FailedCreationRecordsNoBoundaryAndIsRetried)
{
    struct Case { DWORD lastError; uint32_t expected; } cases[] = {
        {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {0, CL_ERR_FAILED},   /* a failure without a code must not read as success */
    };
    // Each round fails once, checks what is left in the block, then succeeds and closes, so the
    // next round begins with nothing recorded.
    for (const Case& c : cases) {
        sys.createFails = true;
        sys.createError = c.lastError;
        // The counters run on through the rounds, so later checks compare with these values.
        const int before = sys.boundaries, deletes = sys.deletes;
        NamespaceBlock block;
        memset(&block, 0x5A, sizeof block);
        EXPECT_EQ(IpcOpenNamespace(&block), c.expected);
        EXPECT_EQ(block.boundaryName[0], 0x5A);          /* not copied out */
        EXPECT_EQ(sys.deletes, deletes + 1);              /* the boundary was given back */
        NamespaceBlock shared = PeekBlock();
        EXPECT_EQ(shared.boundary, nullptr);
        EXPECT_EQ(shared.namespaceHandle, nullptr);
        // Only the handles are cleared after a failure; the name text stays in the block.
        EXPECT_STREQ(shared.boundaryName, "BOUNDARY_F8C70D8E-E1F2-7f61-1BC2-63BA9189E651");
        EXPECT_EQ(MutexName(0, "L"), "Global\\MutexL");   /* names fall back, never fail */

        sys.createFails = false;
        ASSERT_EQ(IpcOpenNamespace(&block), 0u);
        // With before at 0, the failed attempt makes boundary 1 and the retry at least boundary 2,
        // so the retry did not reuse the one given back.
        EXPECT_GT(sys.boundaries, before + 1);            /* tried again from the start */
        EXPECT_EQ(block.boundary, &g_boundaryToken);
        // Without this the next round's open would find the recorded namespace and succeed instead
        // of failing.
        IpcCloseNamespace();
    }
}

TEST_F(IpcNamespace, MissingFunctionsLeaveTheBlockWithoutNamespace)
{
    // Works on a copy because kFakeApi is const and shared. One missing function is enough to give
    // up, and the boundary count of 0 shows that this is decided before any of them is called.
    IpcNamespaceApi partial = kFakeApi;
    partial.openPrivateNamespaceA = nullptr;
    IpcSetNamespaceApi(&partial);
    EXPECT_EQ(IpcOpenNamespace(nullptr), static_cast<uint32_t>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(sys.boundaries, 0);
    EXPECT_EQ(MutexName(0, "L"), "Global\\MutexL");
    EXPECT_EQ(IpcCloseNamespace(), 0u);
    EXPECT_EQ(sys.closes, 0);
}

TEST_F(IpcNamespace, ConcurrentFirstOpensCreateOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // Eight threads of 20 calls make 160 opens. If looking for a namespace and recording
            // it were not one locked step, two threads could both find none and create one each.
            for (int r = 0; r < 20; ++r)
                if (IpcOpenNamespace(nullptr) != 0)
                    ++failures;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(sys.creates, 1);
}

TEST_F(IpcNamespace, TwoModulesOfOneProcessShareOneBlock)
{
    std::string path = "T:\\tests\\fixtures\\ipc_second_module.dll";
    HMODULE dll = LoadLibraryA(path.c_str());
    ASSERT_NE(dll, nullptr) << GetLastError();
    // The casts must match the exported functions exactly, __stdcall included: in a 32-bit build a
    // wrong convention or argument list upsets the stack.
    auto setApi = reinterpret_cast<void(__stdcall*)(const IpcNamespaceApi*)>(
        GetProcAddress(dll, "SecondSetNamespaceApi"));
    auto libInit = reinterpret_cast<uint32_t(__stdcall*)()>(GetProcAddress(dll, "SecondLibInit"));
    auto libCleanup = reinterpret_cast<uint32_t(__stdcall*)()>(GetProcAddress(dll, "SecondLibCleanup"));
    auto open = reinterpret_cast<uint32_t(__stdcall*)(NamespaceBlock*)>(
        GetProcAddress(dll, "SecondOpenNamespace"));
    auto name = reinterpret_cast<uint32_t(__stdcall*)(int, const char*, char*, uint32_t)>(
        GetProcAddress(dll, "SecondObjectNameMutex"));
    ASSERT_TRUE(setApi && libInit && libCleanup && open && name);

    ASSERT_EQ(IpcOpenNamespace(nullptr), 0u);
    ASSERT_EQ(sys.creates, 1);
    /* The other module looks the system's functions up itself (absent under
     * Wine), yet finds the namespace this module recorded. */
    ASSERT_EQ(libInit(), 0u);
    NamespaceBlock block;
    ASSERT_EQ(open(&block), 0u);
    // The second module has not been given the fakes yet, so this token can only have come from
    // the shared block.
    EXPECT_EQ(block.namespaceHandle, &g_namespaceToken);
    char out[260];
    ASSERT_EQ(name(0, "Shared", out, sizeof out), 0u);
    EXPECT_STREQ(out, "NAMESPACE_F8C70D8E-E1F2-7f61-1BC2-63BA9189E651\\MutexShared");
    EXPECT_EQ(sys.creates, 1);

    /* Its last stop closes the namespace for the whole process. */
    setApi(&kFakeApi);
    // The second module closes through its own function table, which is why it needed the fakes
    // first: the handles it finds are test addresses.
    EXPECT_EQ(libCleanup(), 0u);
    EXPECT_EQ(sys.closes, 1);
    setApi(nullptr);
    // This module sees the block cleared by the other one and creates again, instead of relying on
    // a handle it remembers.
    ASSERT_EQ(IpcOpenNamespace(nullptr), 0u);
    EXPECT_EQ(sys.creates, 2);
    FreeLibrary(dll);
}

// Runs without the fixture, against the real system functions. Either outcome is accepted; what
// must hold is that the mutex names agree with the result of the open.
TEST(IpcNamespaceSystem, OpensOrFallsBackToGlobalNames)
{
    IpcSetNamespaceApi(nullptr);
    NamespaceBlock block;
    uint32_t r = IpcOpenNamespace(&block);
    if (r == 0) {   /* a system with private namespaces */
        EXPECT_EQ(MutexName(0, "X"), "NAMESPACE_F8C70D8E-E1F2-7f61-1BC2-63BA9189E651\\MutexX");
        EXPECT_EQ(IpcCloseNamespace(), 0u);
    } else {        /* Wine: the functions are missing or refuse */
        std::printf("no private namespace here: %u\n", r);
        EXPECT_NE(r, static_cast<uint32_t>(CL_OK));
        EXPECT_EQ(MutexName(0, "X"), "Global\\MutexX");
    }
    // A global name ignores the namespace, so it is the same after either branch.
    EXPECT_EQ(MutexName(1, "X"), "Global\\MutexX");
}
