/*
 * Runs the folder enumeration, in wide and ANSI form, over real temporary folders, and checks the
 * folder normalizer on plain strings. A record is opened, walked with First and then Next until a
 * null name, asked for its status, and closed. The status matters because an empty folder and a
 * failed search both end in a null name.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "common/base/file_find.h"
#include "tests/common/base/temp_folder.h"

namespace {
// A set, because the system promises no order of entries. Beginning with First makes each call a
// fresh pass, which the test of a second pass relies on.
std::set<std::wstring> All(FileFindRecordW* r)
{
    std::set<std::wstring> out;
    for (const wchar_t* p = FileFindFirstW(r); p; p = FileFindNextW(r))
        out.insert(p);
    return out;
}
std::set<std::string> All(FileFindRecordA* r)
{
    std::set<std::string> out;
    for (const char* p = FileFindFirstA(r); p; p = FileFindNextA(r))
        out.insert(p);
    return out;
}
}

TEST(FileFind, EmptyFolderGivesNothing)
{
    TempFolder dir(L"find");
    FileFindRecordW* w = nullptr;
    ASSERT_EQ(FileFindOpenW(dir.path().c_str(), nullptr, &w), CL_OK);
    EXPECT_EQ(FileFindNextW(w), nullptr);                  // before the first search
    EXPECT_EQ(FileFindFirstW(w), nullptr);
    EXPECT_EQ(FileFindStatusW(w), CL_OK);
    EXPECT_EQ(FileFindCloseW(&w), CL_OK);
    EXPECT_EQ(w, nullptr);
    FileFindRecordA* a = nullptr;
    ASSERT_EQ(FileFindOpenA(dir.A().c_str(), "", &a), CL_OK);
    EXPECT_EQ(FileFindFirstA(a), nullptr);
    EXPECT_EQ(FileFindStatusA(a), CL_OK);
    FileFindCloseA(&a);
    // A second close through the same variable has to be harmless.
    FileFindCloseA(&a);
}

TEST(FileFind, FilesAndFoldersWithFullPathsNeverDots)
{
    TempFolder dir(L"find");
    ASSERT_TRUE(Spill(dir / L"one.txt", {1}));
    ASSERT_TRUE(Spill(dir / L"two.bin", {2}));
    ASSERT_TRUE(CreateDirectoryW((dir / L"sub").c_str(), nullptr));
    // inner.txt lies one level down and is missing from the expected set, so the search must not
    // descend.
    ASSERT_TRUE(Spill(dir / L"sub\\inner.txt", {3}));
    // '/' in the folder, no trailing separator
    std::wstring slashed = dir.path();
    // The expected names keep their backslashes, so the comparison below also shows that slashes
    // in the folder come back converted.
    for (wchar_t& c : slashed)
        if (c == L'\\')
            c = L'/';
    FileFindRecordW* w = nullptr;
    ASSERT_EQ(FileFindOpenW(slashed.c_str(), nullptr, &w), CL_OK);
    EXPECT_EQ(All(w), (std::set<std::wstring>{dir / L"one.txt", dir / L"two.bin", dir / L"sub"}));
    // a second pass starts over
    EXPECT_EQ(All(w).size(), 3u);
    FileFindCloseW(&w);
    FileFindRecordA* a = nullptr;
    // This folder already ends in a separator; the expected path has a single one, so none may be
    // added.
    ASSERT_EQ(FileFindOpenA((dir.A() + "\\").c_str(), "*.txt", &a), CL_OK);
    EXPECT_EQ(All(a), (std::set<std::string>{dir.A(L"one.txt")}));
    FileFindCloseA(&a);
    // a folder that is not there: nothing, and the system's reason
    ASSERT_EQ(FileFindOpenW((dir / L"missing").c_str(), nullptr, &w), CL_OK);
    // Opening succeeded although the folder is missing. The error appears only once the search
    // starts, and is read from the status.
    EXPECT_EQ(FileFindFirstW(w), nullptr);
    EXPECT_EQ(FileFindStatusW(w), (ClErrorCode)ERROR_PATH_NOT_FOUND);
    FileFindCloseW(&w);
}

TEST(FileFind, AnEntryWhosePathWouldBeCutStopsTheEnumeration)
{
    TempFolder dir(L"find");
    // Folder of about 300 characters plus a 250-character name: over 519.
    std::wstring deep = dir.path();
    // Each level adds a separator and 90 characters, 273 in all. They are made one by one because
    // CreateDirectoryW creates only the last folder of a path.
    for (int i = 0; i < 3; ++i) {
        deep += L"\\" + std::wstring(90, L'a' + i);
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    }
    ASSERT_TRUE(Spill(deep + L"\\" + std::wstring(250, L'n'), {1}));
    FileFindRecordW* w = nullptr;
    ASSERT_EQ(FileFindOpenW(deep.c_str(), nullptr, &w), CL_OK);
    EXPECT_EQ(FileFindFirstW(w), nullptr);
    EXPECT_EQ(FileFindStatusW(w), CL_ERR_BUFFER_TOO_SMALL);
    // Next must stay at null after the stop and not carry on past the entry that did not fit.
    EXPECT_EQ(FileFindNextW(w), nullptr);
    FileFindCloseW(&w);
}

TEST(FileFind, OpenChecksItsArguments)
{
    FileFindRecordW* w = nullptr;
    FileFindRecordA* a = nullptr;
    EXPECT_EQ(FileFindOpenW(nullptr, nullptr, &w), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileFindOpenA("", nullptr, &a), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileFindOpenA("C:\\", nullptr, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileFindOpenW(std::wstring(519, L'f').c_str(), nullptr, &w), CL_ERR_BUFFER_TOO_SMALL);
    // The folder's 510 characters are fewer than the 519 refused above, but the pattern's 20 bring
    // the sum to 530. This case has a different error code from a folder that is too long by
    // itself.
    EXPECT_EQ(FileFindOpenW(std::wstring(510, L'f').c_str(), std::wstring(20, L'*').c_str(), &w),
              CL_ERR_INVALID_PARAM);
    // None of the refused opens may have stored a record.
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(FileFindFirstW(nullptr), nullptr);
    EXPECT_EQ(FileFindStatusA(nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileFindCloseW(nullptr), CL_OK);
}

TEST(FileNormalizeFolder, Table)
{
    // The size counts the terminating NUL: "abc" needs 3 characters, the added backslash and the
    // NUL, so 5 fits and 4 does not. A null expected text means that only the return code is
    // checked.
    const struct { const char* in; uint32_t size; ClErrorCode rc; const char* out; } cases[] = {
        {"C:/a/b", 16, CL_OK, "C:\\a\\b\\"},
        {"C:\\a\\", 16, CL_OK, "C:\\a\\"},
        {"C:\\a/", 16, CL_OK, "C:\\a\\"},
        {"abc", 5, CL_OK, "abc\\"},                    // exactly fits with its NUL
        {"abc", 4, CL_ERR_BUFFER_TOO_SMALL, nullptr},
        {"abc\\", 5, CL_OK, "abc\\"},
        {"abc\\", 4, CL_ERR_BUFFER_TOO_SMALL, nullptr},
        {"", 2, CL_OK, "\\"},
        {"x", 0, CL_ERR_INVALID_PARAM, nullptr},
    };
    for (const auto& c : cases) {
        char out[32] = "untouched";
        EXPECT_EQ(FileNormalizeFolderA(c.in, out, c.size), c.rc) << c.in << " " << c.size;
        if (c.out) {
            EXPECT_STREQ(out, c.out);
        }
    }
    wchar_t w[8];
    // The wide size is in characters, not bytes: 8 is the element count of w.
    ASSERT_EQ(FileNormalizeFolderW(L"a/b", w, 8), CL_OK);
    EXPECT_STREQ(w, L"a\\b\\");
    EXPECT_EQ(FileNormalizeFolderW(nullptr, w, 8), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileNormalizeFolderA("a", nullptr, 8), CL_ERR_INVALID_PARAM);
}
