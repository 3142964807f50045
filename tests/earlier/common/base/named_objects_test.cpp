// test-prefixes: win64 win32
// The earlier library's namespace, object names and named mutexes: its own
// identifier everywhere, one boundary SID, the object DACL, no inheritance,
// and the "Global" fallback where there is no private namespace (Wine).
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <thread>
#include <vector>

#include "common/base/ipc_namespace.h"
#include "common/base/named_mutex.h"
#include "common/base/object_names.h"
#include "common/base/object_security.h"

namespace {

// The identifier the tests expect in the boundary name, the namespace prefix and the shared memory
// name. The shared memory case further down spells it out again inside its literal, so a change
// here must be made there too.
const char kId[] = "Z4A4VUZ9_U2VA_4809_R42U_Z142I9D689E5";
// Must not occur in a built object name. The name loop searches for it and expects npos.
const char kNewerId[] = "F8C70D8E";

// The SID as "S-1-..." text. Windows allocates that text, so it is copied into the string before
// LocalFree. A SID that cannot be converted gives "?", which equals no expected value, so a
// comparison fails instead of crashing.
std::string SidText(void* sid)
{
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text))
        return "?";
    std::string s = text;
    LocalFree(text);
    return s;
}

// Turns the access-allowed entries of an ACL into text, in ACL order: "S-1-5-11:GA" where the mask
// is exactly GENERIC_ALL, "S-1-5-11:other" for another mask. A null ACL gives an empty list, and
// entries of other types are left out.
std::vector<std::string> DaclSids(PACL acl)
{
    std::vector<std::string> sids;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        // The SID is stored inside the entry itself, beginning at SidStart, so the address of that
        // field serves as the SID pointer.
        if (GetAce(acl, i, reinterpret_cast<void**>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE)
            sids.push_back(SidText(&ace->SidStart) + (ace->Mask == GENERIC_ALL ? ":GA" : ":other"));
    }
    return sids;
}

// Fake namespace functions: what the library asks of them.
struct Calls {
    std::string boundaryName;
    std::vector<std::string> boundarySids;
    std::string createdPrefix, openedPrefix;
    std::vector<std::string> createDacl;
    // Stays -1 when no security attributes were passed, so an expected 0 proves both that they
    // were given and that they forbid inheritance.
    int inherit = -1;
    // Chooses the path under test: false makes the open fail, so the library has to create the
    // namespace; true lets the open succeed.
    bool openSucceeds = false;
    int creates = 0;
} g_calls;

void* __stdcall FakeCreateBoundary(const char* name, unsigned long)
{
    g_calls.boundaryName = name;
    // An event handle stands in for the boundary. It is non-null and a real handle, so the
    // matching delete can simply close it.
    return CreateEventA(nullptr, FALSE, FALSE, nullptr);
}
void __stdcall FakeDeleteBoundary(void* b) { CloseHandle(b); }
// Keeps the SID as text, not as a pointer, so the record stays readable after the library frees
// the SID. The result 1 reports success.
int __stdcall FakeAddSid(void**, void* sid)
{
    g_calls.boundarySids.push_back(SidText(sid));
    return 1;
}
// Records what the namespace is created with: the prefix, the inheritance flag and the DACL read
// from the caller's descriptor, then answers with an event handle as the namespace.
void* __stdcall FakeCreateNamespace(void* attributes, void*, const char* prefix)
{
    ++g_calls.creates;
    g_calls.createdPrefix = prefix;
    auto* sa = static_cast<SECURITY_ATTRIBUTES*>(attributes);
    g_calls.inherit = sa ? sa->bInheritHandle : -1;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    // The DACL is read only if the descriptor marks it as present. Without one createDacl stays
    // empty and the comparison in the test fails.
    if (sa && GetSecurityDescriptorDacl(sa->lpSecurityDescriptor, &present, &dacl, &defaulted) && present)
        g_calls.createDacl = DaclSids(dacl);
    return CreateEventA(nullptr, FALSE, FALSE, nullptr);
}
void* __stdcall FakeOpenNamespace(void*, const char* prefix)
{
    // Noted before the outcome is chosen, so a failed open still shows which prefix was tried.
    g_calls.openedPrefix = prefix;
    return g_calls.openSucceeds ? CreateEventA(nullptr, FALSE, FALSE, nullptr) : nullptr;
}
unsigned char __stdcall FakeCloseNamespace(void* h, unsigned long) { return CloseHandle(h) ? 1 : 0; }

// Filled by position, so the order here must follow the order of the members of IpcNamespaceApi.
const IpcNamespaceApi kFakes = {FakeCreateBoundary, FakeDeleteBoundary, FakeAddSid,
                                FakeCreateNamespace, FakeOpenNamespace, FakeCloseNamespace};

// Installs the fakes around each test, with a fresh record so that no calls carry over from the
// test before.
struct FakeNamespace : ::testing::Test {
    void SetUp() override
    {
        g_calls = Calls();
        IpcSetNamespaceApi(&kFakes);
    }
    void TearDown() override
    {
        // Closed while the fakes are still installed, because the open handle came from a fake.
        // Only then is the fake table taken away, which the tests without this fixture rely on.
        IpcCloseNamespace();
        IpcSetNamespaceApi(nullptr);
    }
};

// Both names end in the decimal process id with nothing after it: process 1234 expects
// "Local\BriselV2_Mutex_1234".
TEST(EarlierNames, PerProcessNamesHoldTheProcessIdAlone)
{
    char mutexName[128], blockName[128];
    ASSERT_EQ(IpcGetBlockNames(mutexName, sizeof mutexName, blockName, sizeof blockName), 1);
    const std::string pid = std::to_string(GetCurrentProcessId());
    EXPECT_EQ(std::string(mutexName), "Local\\BriselV2_Mutex_" + pid);
    EXPECT_EQ(std::string(blockName), "Local\\BriselV2_MapFile_" + pid);
}

// With openSucceeds left false the library tries to open, fails and creates, so both prefixes are
// recorded and must agree.
TEST_F(FakeNamespace, CreatedWithOneSidTheObjectDaclAndTheEarlierNames)
{
    NamespaceBlock block;
    ASSERT_EQ(IpcOpenNamespace(&block), 0u);
    EXPECT_EQ(g_calls.boundaryName, std::string("BOUNDARY_") + kId);
    EXPECT_EQ(g_calls.boundarySids, std::vector<std::string>{"S-1-5-11"});
    EXPECT_EQ(g_calls.openedPrefix, std::string("NAMESPACE_") + kId);
    EXPECT_EQ(g_calls.createdPrefix, std::string("NAMESPACE_") + kId);
    EXPECT_EQ(g_calls.createDacl, (std::vector<std::string>{"S-1-5-11:GA", "S-1-16-4096:GA"}));
    EXPECT_EQ(g_calls.inherit, 0);
    EXPECT_STREQ(block.namespacePrefix, (std::string("NAMESPACE_") + kId).c_str());

    // The kind and the caller's name are joined without a separator, so "lock" as a mutex ends in
    // "\Mutexlock".
    struct Case {
        ClErrorCode (*build)(const char*, char*, uint32_t);
        const char* kind;
    } cases[] = {
        {ObjectNameMutex, "\\Mutex"}, {ObjectNameEvent, "\\Event"},
        {ObjectNameSharedMemory, "\\SHARE_MEMORY_Z4A4VUZ9_U2VA_4809_R42U_Z142I9D689E5"},
    };
    for (const Case& c : cases) {
        char name[260];
        ASSERT_EQ(c.build("lock", name, sizeof name), CL_OK);
        EXPECT_EQ(std::string(name), std::string("NAMESPACE_") + kId + c.kind + "lock");
        EXPECT_EQ(std::string(name).find(kNewerId), std::string::npos);
    }
    EXPECT_EQ(g_calls.creates, 1);   // later names find the namespace in the block
}

// When the open succeeds nothing may be created, yet the boundary still needs its SID. A null
// block is accepted here.
TEST_F(FakeNamespace, AnExistingNamespaceIsOpened)
{
    g_calls.openSucceeds = true;
    ASSERT_EQ(IpcOpenNamespace(nullptr), 0u);
    EXPECT_EQ(g_calls.creates, 0);
    EXPECT_EQ(g_calls.boundarySids, std::vector<std::string>{"S-1-5-11"});
}

// Wine has no private namespaces: names fall back to "Global".
TEST(EarlierNames, WithoutANamespaceNamesAreGlobal)
{
    char name[260];
    ASSERT_EQ(ObjectNameMutex("lock", name, sizeof name), CL_OK);
    EXPECT_STREQ(name, "Global\\Mutexlock");
    // An empty name is valid and leaves the bare prefix, unlike a null name, which is refused
    // below.
    ASSERT_EQ(ObjectNameMutex("", name, sizeof name), CL_OK);
    EXPECT_STREQ(name, "Global\\Mutex");
    // "Global\Mutexlock" takes 16 characters and a NUL, 17 bytes, so 10 are too few. The output is
    // then emptied, so no cut-off name can be used by mistake.
    EXPECT_EQ(ObjectNameMutex("lock", name, 10), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(ObjectNameMutex(nullptr, name, sizeof name), CL_ERR_INVALID_PARAM);
}

TEST(EarlierMutex, NamedMutexHasTheObjectDaclAndNoInheritance)
{
    // The process id keeps two runs at the same time from meeting in one mutex, since the name is
    // visible system-wide.
    const std::string unique = "qv_earlier_" + std::to_string(GetCurrentProcessId());
    MutexHandle m = nullptr;
    ASSERT_EQ(MutexCreate(unique.c_str(), &m), 0u);
    ASSERT_NE(m, nullptr);
    // Starts with the inherit bit set, so a 0 afterwards must have been written by the call.
    DWORD flags = 0xFF;
    ASSERT_TRUE(GetHandleInformation(m, &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // The returned dacl points into sd. That is why sd is freed only after DaclSids has copied
    // everything out.
    ASSERT_EQ(GetSecurityInfo(m, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);   // never a null DACL
    const std::vector<std::string> sids = DaclSids(dacl);
    EXPECT_NE(std::find(sids.begin(), sids.end(), "S-1-5-11:GA"), sids.end());
    EXPECT_EQ(std::find(sids.begin(), sids.end(), "S-1-1-0:GA"), sids.end());
    LocalFree(sd);

    // The system's own name for it, and the created flag of a second creation.
    HANDLE raw = OpenMutexA(SYNCHRONIZE, FALSE, ("Global\\Mutex" + unique).c_str());
    EXPECT_NE(raw, nullptr);
    CloseHandle(raw);
    MutexHandle again = nullptr;
    // Starts at 1, so the 0 expected for an existing mutex has to come from the call. The first
    // handle is still open, which keeps the object alive for this second creation.
    int created = 1;
    ASSERT_EQ(MutexCreateEx(0, unique.c_str(), &created, &again), 0u);
    EXPECT_EQ(created, 0);
    MutexClose(again);
    EXPECT_EQ(MutexCreateEx(1, unique.c_str(), &created, &again), CL_ERR_INVALID_PARAM);

    MutexHandle opened = nullptr;
    ASSERT_EQ(MutexOpen(unique.c_str(), &opened), 0u);
    MutexClose(opened);
    // A missing mutex is reported with the Windows error code itself, not a CL_ code, and the
    // output handle, which still holds the closed value from before, is set to null.
    EXPECT_EQ(MutexOpen((unique + "_none").c_str(), &opened), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(opened, nullptr);
    MutexClose(m);
}

TEST(EarlierMutex, CodesTable)
{
    MutexHandle m = nullptr;
    EXPECT_EQ(MutexCreate("x", nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MutexOpen(nullptr, &m), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MutexWait(nullptr, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MutexRelease(nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(MutexClose(nullptr), CL_ERR_INVALID_PARAM);
    // A name that does not fit is an error, never an unnamed mutex.
    EXPECT_EQ(MutexCreate(std::string(300, 'n').c_str(), &m), CL_ERR_BUFFER_TOO_SMALL);
    // The refused call must leave the handle null, so the 300-character name did not turn into
    // some other mutex.
    EXPECT_EQ(m, nullptr);
    // A null name: the unnamed mutex of the library's own lock.
    ASSERT_EQ(MutexCreate(nullptr, &m), 0u);
    ASSERT_NE(m, nullptr);
    // Held by another thread, a wait ends without it: the wait failed.
    std::thread holder([m] {
        EXPECT_EQ(MutexWait(m, INFINITE), CL_OK);
        // The holder keeps the mutex for 300 ms. The main thread starts its 10 ms wait after about
        // 50 ms, well inside that time.
        Sleep(300);
        MutexRelease(m);
    });
    Sleep(50);
    EXPECT_EQ(MutexWait(m, 10), CL_ERR_WAIT_FAILED);
    // A Windows mutex belongs to the thread that acquired it, so releasing it from this thread
    // fails with ERROR_NOT_OWNER.
    EXPECT_EQ(MutexRelease(m), static_cast<uint32_t>(ERROR_NOT_OWNER));
    // After the join the holder has released the mutex, so a wait of 0 ms must succeed at once.
    holder.join();
    EXPECT_EQ(MutexWait(m, 0), CL_OK);
    EXPECT_EQ(MutexRelease(m), 0u);
    EXPECT_EQ(MutexClose(m), 0u);
}

TEST(EarlierSecurity, DaclAndBoundarySids)
{
    SECURITY_DESCRIPTOR sd;
    void* acl = nullptr;
    ASSERT_EQ(IpcBuildObjectDacl(&sd, &acl), 1);
    EXPECT_EQ(DaclSids(static_cast<PACL>(acl)), (std::vector<std::string>{"S-1-5-11:GA", "S-1-16-4096:GA"}));
    // The DACL comes from the process heap and belongs to the caller. It may be freed only when sd
    // is no longer used, since the descriptor refers to it.
    HeapFree(GetProcessHeap(), 0, acl);
    IpcObjectSids sids;
    ASSERT_EQ(IpcMakeObjectSids(&sids), 1);
    EXPECT_EQ(SidText(sids.primary), "S-1-5-11");
    // One SID only: the second slot stays null.
    EXPECT_EQ(sids.secondary, nullptr);
    IpcFreeObjectSids(&sids);
}

} // namespace
