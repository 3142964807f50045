// test-prefixes: win64 win32
// Key-tree deletion per view, checked with the system's own calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/base/os_wow64.h"
#include "setup/osutil/registry_key.h"
#include "tests/setup/osutil/registry_probe.h"

namespace {

// These tests build the same small key tree in one or both registry views, delete it through the
// helpers and ask the system what is left. They cover deletion confined to one view, refusal of
// paths that would name the root, paths beyond the length limit, and the fallback when no function
// can be resolved. TearDown first takes out any replacement resolver, so that it does not outlast
// the test that installed it, and then deletes the key in both views.
class RegistryKey : public ::testing::Test {
protected:
    void TearDown() override
    {
        RegSetAdvapi32Resolver(nullptr);
        ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key);
    }
    /* A tree of nested keys with values at two levels. */
    void MakeTree(int view)
    {
        // Creating a key also creates the missing keys above it, so this one call makes A, A1 and
        // A11.
        ProbeWriteString(HKEY_LOCAL_MACHINE, m_key + L"\\A\\A1\\A11", L"v", L"x", view);
        ProbeWriteString(HKEY_LOCAL_MACHINE, m_key + L"\\A\\A2", L"v", L"x", view);
        ProbeWriteString(HKEY_LOCAL_MACHINE, m_key + L"\\B", L"", L"x", view);
        ProbeWriteString(HKEY_LOCAL_MACHINE, m_key, L"top", L"x", view);
    }
    std::wstring m_key = ProbeTestKey();
};

TEST_F(RegistryKey, DeletesTheTreeInOneViewOnly)
{
    for (int use64 : {1, 0}) {
        MakeTree(64);
        MakeTree(32);
        // A value name is filled in to show that key deletion takes no notice of it.
        RegValueLocation loc = {HKEY_LOCAL_MACHINE, m_key.c_str(), L"ignored", use64};
        EXPECT_EQ(DeleteRegKey(&loc), 0u) << use64;
        int here = use64 ? 64 : 32, other = use64 ? 32 : 64;
        EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, here));
        // On 32-bit Windows the other view is the key just deleted, so there is nothing left to
        // compare.
        if (OsIs64Bit()) {
            EXPECT_TRUE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key + L"\\A\\A1\\A11", other));
            EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"top", other).rc, ERROR_SUCCESS);
        }
        EXPECT_EQ(DeleteRegKey(&loc), (ClErrorCode)ERROR_FILE_NOT_FOUND);  // gone already
        ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key);
    }
}

TEST_F(RegistryKey, RefusesWhatWouldReachTheRoot)
{
    MakeTree(32);
    for (const wchar_t* path : {L"", (const wchar_t*)nullptr}) {
        RegValueLocation loc = {HKEY_LOCAL_MACHINE, path, nullptr, 0};
        // An empty path below a root names the root itself, so both entry points must refuse it
        // before deleting anything.
        EXPECT_EQ(DeleteRegKey(&loc), CL_ERR_INVALID_PARAM);
        EXPECT_EQ(DeleteRegKeyTree(HKEY_LOCAL_MACHINE, path, 0), CL_ERR_INVALID_PARAM);
    }
    EXPECT_EQ(DeleteRegKey(nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_TRUE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key + L"\\A\\A1\\A11", 32));
}

// A subkey whose path does not fit stays, with the keys above it; the
// siblings that fit go.
TEST_F(RegistryKey, LongPathsAreNeverCut)
{
    std::wstring deep = m_key;
    // Each pass adds 31 characters, so deep ends between 40 and 10 below REG_TREE_PATH_MAX. Adding
    // the 81 of child then goes at least 41 over the limit, while the 2 of \b still fit.
    while (deep.size() < REG_TREE_PATH_MAX - 40)
        deep += L"\\" + std::wstring(30, L'd');
    std::wstring child = deep + L"\\" + std::wstring(80, L'c');
    ProbeWriteString(HKEY_LOCAL_MACHINE, child, L"v", L"x", 32);
    ProbeWriteString(HKEY_LOCAL_MACHINE, deep + L"\\b", L"v", L"x", 32);
    ASSERT_TRUE(ProbeKeyExists(HKEY_LOCAL_MACHINE, child, 32));

    // The call reports failure although part of the tree is gone: the sibling b is deleted and the
    // long child keeps its parents alive.
    EXPECT_NE(DeleteRegKeyTree(HKEY_LOCAL_MACHINE, deep.c_str(), 0), 0u);
    EXPECT_TRUE(ProbeKeyExists(HKEY_LOCAL_MACHINE, child, 32));
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, deep + L"\\b", 32));
    // Given directly as the starting path, the same long text is refused as a bad argument.
    EXPECT_EQ(DeleteRegKeyTree(HKEY_LOCAL_MACHINE, child.c_str(), 0), CL_ERR_INVALID_PARAM);
    EXPECT_TRUE(ProbeKeyExists(HKEY_LOCAL_MACHINE, child, 32));
}

// A resolver that finds no function, whatever name it is asked for.
void* NothingResolves(const char*)
{
    return nullptr;
}

// Without RegDeleteKeyExW the 32-bit view is still reached; the 64-bit one
// fails instead of deleting in the wrong view.
TEST_F(RegistryKey, WithoutTheViewFunction)
{
    RegSetAdvapi32Resolver(NothingResolves);
    MakeTree(64);
    MakeTree(32);
    EXPECT_EQ(DeleteRegKeyTree(HKEY_LOCAL_MACHINE, m_key.c_str(), 0), 0u);
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32));
    if (OsIs64Bit()) {
        // B has no subkeys, so nothing but the missing function stands in the way of deleting it.
        EXPECT_EQ(DeleteRegKeyInView(HKEY_LOCAL_MACHINE, (m_key + L"\\B").c_str(), 1),
                  (ClErrorCode)ERROR_PROC_NOT_FOUND);
        EXPECT_TRUE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key + L"\\B", 64));
    }
}

}  // namespace
