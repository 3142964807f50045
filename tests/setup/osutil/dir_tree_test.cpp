// test-prefixes: win64 win32
// test-depends: ver_none
// Folder trees made and deleted, files deleted or left for the restart.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/base/error_codes.h"
#include "setup/osutil/dir_tree.h"
#include "tests/setup/osutil/file_fixtures.h"

namespace {

bool IsFolder(const std::wstring& p)
{
    DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The links made on the host for this prefix kind (file_links.cmake).
std::wstring LinkFixture(const wchar_t* name)
{
    BOOL wow = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow);
    return std::wstring(L"T:\\tests\\data\\file_links\\") + (wow ? L"w64\\" : L"w32\\") + name;
}

TEST(CreateDirTree, OnlyADotInTheLastComponentMarksAFileName)
{
    TempFolder t(L"mkdir");
    struct Case {
        std::wstring path;
        std::wstring made;     // must be a folder afterwards
        std::wstring notMade;  // must not exist afterwards
    } cases[] = {
        {t / L"a\\b", t / L"a\\b", L""},
        {t / L"john.doe\\New", t / L"john.doe\\New", L""},
        {t / L"App 1.2\\f.txt", t / L"App 1.2", t / L"App 1.2\\f.txt"},
        {t / L"x.1\\y\\", t / L"x.1\\y", L""},
        {t / L"c/d/e", t / L"c\\d\\e", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateDirTree(c.path.c_str()), 0u) << c.path.c_str();
        EXPECT_TRUE(IsFolder(c.made)) << c.path.c_str();
        if (!c.notMade.empty()) {
            EXPECT_FALSE(Exists(c.notMade)) << c.path.c_str();
        }
        EXPECT_EQ(IsDirectoryPath(c.made.c_str()), 1);
    }
    EXPECT_EQ(CreateDirTree(L"C:\\"), 0u);  // a drive root exists already
    EXPECT_EQ(CreateDirTree(L"C:"), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CreateDirTree(nullptr), CL_ERR_INVALID_PARAM);

    ASSERT_TRUE(Put(t / L"plain", "x"));
    EXPECT_EQ(CreateDirTree((t / L"plain\\sub\\").c_str()), (uint32_t)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(IsDirectoryPath((t / L"plain").c_str()), 0);
    EXPECT_EQ(IsDirectoryPath((t / L"missing").c_str()), 0);
    EXPECT_EQ(IsDirectoryPath(nullptr), 0);
}

TEST(DeleteFileOrDefer, DeletesFilesAndRefusesWhatIsNoFile)
{
    TempFolder t(L"delfile");
    int deferred = 7;
    EXPECT_EQ(DeleteFileOrDefer(L"C:\\", &deferred), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(deferred, 0);
    EXPECT_EQ(DeleteFileOrDefer(nullptr, nullptr), CL_ERR_INVALID_PARAM);
    deferred = 7;
    EXPECT_EQ(DeleteFileOrDefer((t / L"missing.txt").c_str(), &deferred), 0u);
    EXPECT_EQ(deferred, 0);
    EXPECT_EQ(DeleteFileOrDefer(t.path().c_str(), &deferred), CL_ERR_INVALID_PARAM);
    EXPECT_TRUE(IsFolder(t.path()));

    std::wstring ro = t / L"readonly.txt";
    ASSERT_TRUE(Put(ro, "r"));
    SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY);
    deferred = 7;
    EXPECT_EQ(DeleteFileOrDefer(ro.c_str(), &deferred), 0u);
    EXPECT_FALSE(Exists(ro));
    EXPECT_EQ(deferred, 0);
}

TEST(DeleteFileOrDefer, ALoadedLibraryIsMovedAsideAndLeftForTheRestart)
{
    TempFolder t(L"delloaded");
    std::wstring dll = t / L"loaded.dll";
    ASSERT_TRUE(CopyFileW(L"T:\\tests\\setup\\version\\ver_none.dll", dll.c_str(), FALSE));
    HMODULE m = LoadLibraryW(dll.c_str());
    ASSERT_NE(m, nullptr);
    int deferred = 0;
    EXPECT_EQ(DeleteFileOrDefer(dll.c_str(), &deferred), 0u);
    EXPECT_EQ(deferred, 1);
    EXPECT_FALSE(Exists(dll));  // its name is free at once
    FreeLibrary(m);
}

TEST(DeleteDirTree, DeletesATreeAndSchedulesAFile)
{
    TempFolder t(L"deltree");
    std::wstring root = t / L"tree";
    ASSERT_EQ(CreateDirTree((root + L"\\a\\b\\").c_str()), 0u);
    ASSERT_TRUE(Put(root + L"\\top.txt", "1"));
    ASSERT_TRUE(Put(root + L"\\a\\b\\deep.txt", "2"));
    SetFileAttributesW((root + L"\\a\\b\\deep.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    int deferred = 7;
    EXPECT_EQ(DeleteDirTree(root.c_str(), &deferred), 0u);
    EXPECT_EQ(deferred, 0);
    EXPECT_FALSE(Exists(root));

    deferred = 7;
    EXPECT_EQ(DeleteDirTree((t / L"missing").c_str(), &deferred), 0u);
    EXPECT_EQ(deferred, 0);
    // Roots are refused before anything is looked at (Q: and the share do
    // not exist, so a missing guard would answer 0, losing nothing).
    for (const wchar_t* root : {L"Q:\\", L"Q:\\\\", L"Q:", L"Q:/", L"\\\\nosuch\\share\\", L"\\"})
        EXPECT_EQ(DeleteDirTree(root, nullptr), CL_ERR_INVALID_PARAM) << root;

    // A file given as the folder: left for deletion at the restart.
    std::wstring file = t / L"not a folder.txt";
    ASSERT_TRUE(Put(file, "f"));
    EXPECT_EQ(DeleteDirTree(file.c_str(), &deferred), 0u);
    EXPECT_TRUE(IsPending(file));
}

TEST(DeleteDirTree, NeverDescendsIntoAFolderLink)
{
    std::wstring tree = LinkFixture(L"deltree"), target = LinkFixture(L"target");
    ASSERT_EQ(GetFileAttributesW((tree + L"\\sub\\link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT,
              (DWORD)FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(IsReparsePointPath((tree + L"\\sub\\link").c_str()), 1);
    EXPECT_EQ(IsReparsePointPath(target.c_str()), 0);
    EXPECT_EQ(DeleteDirTree(tree.c_str(), nullptr), 0u);
    EXPECT_EQ(Text(target + L"\\keep.txt"), "keep\n");
    EXPECT_FALSE(Exists(tree + L"\\sub\\file.txt"));
}

TEST(DeleteDirTree, AChildPathBeyondTheLimitIsAnError)
{
    TempFolder t(L"deltreelong");
    // tree\<long folder>\<name>: the file's path is longer than MAX_PATH - 1.
    std::wstring folder = t / L"tree\\" + std::wstring(240 - t.path().size(), L'd');
    ASSERT_EQ(CreateDirTree((folder + L"\\").c_str()), 0u);
    std::wstring longFile = L"\\\\?\\" + folder + L"\\" + std::wstring(40, L'n');
    ASSERT_TRUE(Put(longFile, "long"));
    EXPECT_EQ(DeleteDirTree(folder.c_str(), nullptr), (uint32_t)ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(Text(longFile), "long");
    // One level up it is a child that could not go, as any other: 0.
    EXPECT_EQ(DeleteDirTree((t / L"tree").c_str(), nullptr), 0u);
    EXPECT_EQ(Text(longFile), "long");
    DeleteFileW(longFile.c_str());
}

}  // namespace
