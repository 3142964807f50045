/*
 * Tests existence checks, the creation of single folders and empty files, and the making of whole
 * paths, in ANSI and wide form. The tests work inside a TempFolder and compare the return code
 * with what GetFileAttributesW or Slurp then finds on disk, so a call that reports success without
 * doing its work is caught. For the path makers a flag of 1 makes the last part a folder;
 * otherwise it becomes a file, unless the path ends in a backslash.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/base/file_path.h"
#include "tests/common/base/temp_folder.h"

namespace {
// The comparison with INVALID_FILE_ATTRIBUTES is needed because that value has all bits set; a
// missing path would otherwise pass the directory test.
bool IsDir(const std::wstring& p)
{
    DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
// Not simply the opposite of IsDir: for a missing path both return false.
bool IsFile(const std::wstring& p)
{
    DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
std::string Slashed(std::string s)
{
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}
}

TEST(FileExists, FilesFoldersAndMissing)
{
    TempFolder dir(L"exists");
    ASSERT_TRUE(Spill(dir / L"f", {1}));
    // 7 is neither answer, so a value of 0 or 1 afterwards must come from the call.
    int isFolder = 7;
    EXPECT_EQ(FileExistsA(dir.A(L"f").c_str()), 1);
    // A folder counts as existing too; telling it from a file is left to FileIsFolder.
    EXPECT_EQ(FileExistsW(dir.path().c_str()), 1);
    EXPECT_EQ(FileExistsA(dir.A(L"nothing").c_str()), 0);
    EXPECT_EQ(FileExistsW(nullptr), 0);
    ASSERT_EQ(FileIsFolderA(dir.A().c_str(), &isFolder), CL_OK);
    EXPECT_EQ(isFolder, 1);
    ASSERT_EQ(FileIsFolderW((dir / L"f").c_str(), &isFolder), CL_OK);
    EXPECT_EQ(isFolder, 0);
    // Set again so that the check after the failing call shows that the output was left alone.
    isFolder = 7;
    EXPECT_EQ(FileIsFolderA(dir.A(L"nothing").c_str(), &isFolder), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(isFolder, 7);
    EXPECT_EQ(FileIsFolderA("", &isFolder), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileIsFolderW(dir.path().c_str(), nullptr), CL_ERR_INVALID_PARAM);
}

TEST(FileCreate, FolderAndEmptyFile)
{
    TempFolder dir(L"create");
    EXPECT_EQ(FileCreateFolderA(dir.A(L"sub").c_str()), CL_OK);
    EXPECT_TRUE(IsDir(dir / L"sub"));
    EXPECT_EQ(FileCreateFolderA(dir.A(L"sub").c_str()), (ClErrorCode)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(FileCreateEmptyA(dir.A(L"e").c_str()), CL_OK);
    EXPECT_TRUE(IsFile(dir / L"e"));
    EXPECT_TRUE(Slurp(dir / L"e").empty());
    ASSERT_TRUE(Spill(dir / L"full", {1, 2}));
    EXPECT_EQ(FileCreateEmptyW((dir / L"full").c_str()), (ClErrorCode)ERROR_FILE_EXISTS);   // never truncated
    EXPECT_EQ(Slurp(dir / L"full").size(), 2u);
    // The wide form is used because a Western ANSI code page has no character for U+4E2D.
    EXPECT_EQ(FileCreateEmptyW((dir / L"\u00e4\u4e2d").c_str()), CL_OK);
    EXPECT_TRUE(IsFile(dir / L"\u00e4\u4e2d"));
    EXPECT_EQ(FileCreateFolderA(nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileCreateEmptyA(nullptr), CL_ERR_INVALID_PARAM);
}

TEST(FileMakePathA, ForwardSlashesMakeTheFoldersAndTheFile)
{
    TempFolder dir(L"makepath");
    // The whole path is converted, the temporary folder's part included, so no backslash is left
    // to split at.
    const std::string path = Slashed(dir.A(L"a\\b"));
    ASSERT_EQ(FileMakePathA(path.c_str(), 0), CL_OK);
    EXPECT_TRUE(IsDir(dir / L"a"));
    EXPECT_TRUE(IsFile(dir / L"a\\b"));
    EXPECT_EQ(FileMakePathA(path.c_str(), 0), CL_OK);          // there already
    ASSERT_EQ(FileMakePathA(dir.A(L"x\\y\\z").c_str(), 1), CL_OK);
    EXPECT_TRUE(IsDir(dir / L"x\\y\\z"));
    ASSERT_EQ(FileMakePathA(dir.A(L"t\\u\\").c_str(), 0), CL_OK);   // a trailing '\' makes folders only
    EXPECT_TRUE(IsDir(dir / L"t\\u"));
}

TEST(FileMakePathA, FailuresAreReported)
{
    TempFolder dir(L"makepath");
    ASSERT_TRUE(Spill(dir / L"file", {1}));
    // A folder was asked for, a file is there.
    EXPECT_EQ(FileMakePathA(dir.A(L"file").c_str(), 1), (ClErrorCode)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(FileMakePathW((dir / L"file").c_str(), 1), (ClErrorCode)ERROR_ALREADY_EXISTS);
    // A file in the way of a folder of the path: the system's error, and
    // the folders before it stay.
    EXPECT_EQ(FileMakePathA(dir.A(L"new2\\file").c_str(), 0), CL_OK);
    // The call before this one made new2\file as a file, so folder x cannot be created below it.
    ClErrorCode blocked = FileMakePathA(dir.A(L"new2\\file\\x\\y").c_str(), 0);
    EXPECT_NE(blocked, CL_OK);
    EXPECT_NE(blocked, CL_ERR_FAILED);          // a real Windows code, not a lost 0
    EXPECT_TRUE(IsDir(dir / L"new2"));
    // A path that would have to be cut is refused before anything is made.
    std::string longPath = dir.A(L"long\\") + std::string(FILE_MAKE_PATH_MAX, 'p');
    // The run of 'p' alone has FILE_MAKE_PATH_MAX characters, so the path is too long wherever the
    // temporary folder lies.
    EXPECT_EQ(FileMakePathA(longPath.c_str(), 1), CL_ERR_BAD_LENGTH);
    // "long" would be the first new folder on the way, so its absence shows that the length was
    // checked before anything was created.
    EXPECT_FALSE(IsDir(dir / L"long"));
    std::wstring longW = dir / (L"longw\\" + std::wstring(FILE_MAKE_PATH_MAX, L'p'));
    EXPECT_EQ(FileMakePathW(longW.c_str(), 1), CL_ERR_BAD_LENGTH);
    EXPECT_FALSE(IsDir(dir / L"longw"));
    EXPECT_EQ(FileMakePathA(nullptr, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileMakePathW(nullptr, 0), CL_ERR_INVALID_PARAM);
}

TEST(FileMakePathW, BackslashesOnlyAndFlagOneForAFolder)
{
    TempFolder dir(L"makepathw");
    // Two nested folders have to appear before the file: U+00E4, then U+4E2D inside it.
    ASSERT_EQ(FileMakePathW((dir / L"\u00e4\\\u4e2d\\f").c_str(), 2), CL_OK);   // 2 is not 1: a file
    EXPECT_TRUE(IsDir(dir / L"\u00e4\\\u4e2d"));
    EXPECT_TRUE(IsFile(dir / L"\u00e4\\\u4e2d\\f"));
    ASSERT_EQ(FileMakePathW((dir / L"d1\\d2").c_str(), 1), CL_OK);
    EXPECT_TRUE(IsDir(dir / L"d1\\d2"));
    // Without a drive or share before it, a leading '\' is an empty first
    // folder that cannot be made.
    EXPECT_NE(FileMakePathW(L"\\qv_never_made\\x", 0), CL_OK);
}
