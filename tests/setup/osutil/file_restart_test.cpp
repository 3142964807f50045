// test-prefixes: private64
// test-depends: ver_none
// Files in use: replaced or deleted at once where the system lets them be
// moved, else at the next restart, which this test carries out in a
// prefix of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "setup/osutil/dir_tree.h"
#include "setup/osutil/file_copy.h"
#include "tests/setup/osutil/file_fixtures.h"

namespace {

std::vector<std::wstring> NewNames(const std::vector<std::wstring>& before, const std::vector<std::wstring>& after)
{
    std::vector<std::wstring> out;
    for (const std::wstring& n : after)
        if (std::find(before.begin(), before.end(), n) == before.end())
            out.push_back(n);
    return out;
}

TEST(FilesInUse, AreReplacedOrDeletedAtOnceOrAtTheRestart)
{
    // Everything is set up first and checked after one restart.
    TempFolder t(L"restart");

    // 1. A destination held open without share-delete can be neither
    // deleted nor renamed: the new copy waits under the aside name.
    std::wstring src = t / L"new.txt", held = t / L"held.txt";
    ASSERT_TRUE(Put(src, "new"));
    ASSERT_TRUE(Put(held, "old"));
    HANDLE h = HoldWithoutShareDelete(held);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int deferred = 0;
    EXPECT_EQ(CopyFileReplacing(src.c_str(), held.c_str(), 0, &deferred), 0u);
    EXPECT_EQ(deferred, 1);
    EXPECT_EQ(Text(held), "old");
    EXPECT_EQ(Text(held + L"_Discard_1"), "new");
    EXPECT_TRUE(IsPending(held + L"_Discard_1"));

    // 2. A loaded library on another drive than the Windows folder's: moved
    // to a "_@" file in that drive's root, the copy in place at once.
    std::wstring tdir = L"T:\\tests\\setup\\restart_" + std::to_wstring(GetCurrentProcessId());
    RemoveTree(tdir);
    ASSERT_TRUE(CreateDirectoryW(tdir.c_str(), nullptr));
    std::wstring dll = tdir + L"\\loaded.dll";
    ASSERT_TRUE(CopyFileW(L"T:\\tests\\setup\\version\\ver_none.dll", dll.c_str(), FALSE));
    HMODULE m = LoadLibraryW(dll.c_str());
    ASSERT_NE(m, nullptr);
    std::vector<std::wstring> rootBefore = Matching(L"T:", L"_@*.tmp");
    EXPECT_EQ(CopyFileReplacing(src.c_str(), dll.c_str(), 0, &deferred), 0u);
    EXPECT_EQ(deferred, 1);
    EXPECT_EQ(Text(dll), "new");
    std::vector<std::wstring> rootAside = NewNames(rootBefore, Matching(L"T:", L"_@*.tmp"));
    EXPECT_EQ(rootAside.size(), 1u);

    // 3. A busy file written with a small drive letter goes aside into the
    // Windows folder's TEMP, on its own drive.
    std::wstring lower = t / L"lower.dll";
    ASSERT_TRUE(CopyFileW(L"T:\\tests\\setup\\version\\ver_none.dll", lower.c_str(), FALSE));
    HMODULE m2 = LoadLibraryW(lower.c_str());
    ASSERT_NE(m2, nullptr);
    std::wstring lowerSpelt = lower;
    lowerSpelt[0] = towlower(lowerSpelt[0]);
    std::vector<std::wstring> tempBefore = Matching(L"C:\\windows\\TEMP", L"_@*.tmp");
    EXPECT_EQ(DeleteFileOrDefer(lowerSpelt.c_str(), &deferred), 0u);
    EXPECT_EQ(deferred, 1);
    EXPECT_FALSE(Exists(lower));
    std::vector<std::wstring> tempAside = NewNames(tempBefore, Matching(L"C:\\windows\\TEMP", L"_@*.tmp"));
    EXPECT_EQ(tempAside.size(), 1u);

    // 4. A held file deleted, and a tree holding one.
    std::wstring busy = t / L"busy.txt";
    ASSERT_TRUE(Put(busy, "busy"));
    HANDLE h2 = HoldWithoutShareDelete(busy);
    EXPECT_EQ(DeleteFileOrDefer(busy.c_str(), &deferred), 0u);
    EXPECT_EQ(deferred, 1);
    EXPECT_TRUE(Exists(busy));
    std::wstring tree = t / L"tree";
    ASSERT_EQ(CreateDirTree((tree + L"\\sub\\").c_str()), 0u);
    ASSERT_TRUE(Put(tree + L"\\sub\\busy.txt", "busy"));
    ASSERT_TRUE(Put(tree + L"\\free.txt", "free"));
    HANDLE h3 = HoldWithoutShareDelete(tree + L"\\sub\\busy.txt");
    EXPECT_EQ(DeleteDirTree(tree.c_str(), &deferred), 0u);
    EXPECT_EQ(deferred, 1);
    EXPECT_FALSE(Exists(tree + L"\\free.txt"));

    CloseHandle(h);
    CloseHandle(h2);
    CloseHandle(h3);
    FreeLibrary(m);
    FreeLibrary(m2);
    ASSERT_TRUE(SimulateRestart());

    EXPECT_EQ(Text(held), "new");
    EXPECT_FALSE(Exists(held + L"_Discard_1"));
    EXPECT_EQ(Text(dll), "new");
    for (const std::wstring& n : rootAside)
        EXPECT_FALSE(Exists(L"T:\\" + n));
    for (const std::wstring& n : tempAside)
        EXPECT_FALSE(Exists(L"C:\\windows\\TEMP\\" + n));
    EXPECT_FALSE(Exists(busy));
    EXPECT_FALSE(Exists(tree));
    EXPECT_TRUE(PendingSources().empty());
    RemoveTree(tdir);
}

}  // namespace
