// File helpers of the earlier library: its Windows-style codes, the insert
// at any offset, and an insert whose write fails keeping the old file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/file_stream.h"
#include "common/base/memory.h"
#include "tests/common/base/temp_folder.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Copies by the string's own length, so embedded nulls survive; the insert cases with zero gaps
// depend on that.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

size_t CountFiles(const std::wstring& folder)
{
    size_t n = 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    // Folders add nothing, which also keeps the "." and ".." entries out of the count.
    do
        n += !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
}

TEST(EarlierFiles, ReadAllCodes)
{
    TempFolder dir(L"erd");
    uint8_t* data = nullptr;
    // Starts at a value no file here has, so the later check for 0 shows that the call stored the
    // length.
    uint32_t length = 7;
    // The narrow-path reader reports a missing file as 2, the Windows file-not-found code; the
    // wide one below gives CL_ERR_OPEN_FAILED for the same case.
    EXPECT_EQ(FileReadAll(dir.A(L"missing.bin").c_str(), &data, &length), 2u);
    EXPECT_EQ(data, nullptr);
    ASSERT_TRUE(Spill(dir / L"empty.bin", {}));
    ASSERT_EQ(FileReadAll(dir.A(L"empty.bin").c_str(), &data, &length), CL_OK);
    EXPECT_EQ(length, 0u);
    // An empty file still yields a buffer, holding one null after the content. The same extra null
    // lets "abcd" be read as a string below. The caller frees each buffer with MemFree before
    // reusing the pointer.
    EXPECT_EQ(data[0], 0);
    MemFree(&data);
    ASSERT_TRUE(Spill(dir / L"four.bin", B("abcd")));
    ASSERT_EQ(FileReadAll(dir.A(L"four.bin").c_str(), &data, &length), CL_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data)), "abcd");
    MemFree(&data);
    ASSERT_EQ(FileReadAllW((dir / L"four.bin").c_str(), &data, &length), CL_OK);
    EXPECT_EQ(length, 4u);
    MemFree(&data);
    EXPECT_EQ(FileReadAllW((dir / L"missing.bin").c_str(), &data, &length), CL_ERR_OPEN_FAILED);
    EXPECT_EQ(FileReadAll(nullptr, &data, &length), CL_ERR_INVALID_PARAM);
}

TEST(EarlierFiles, WriteAndReadAtCodes)
{
    TempFolder dir(L"ewr");
    const std::string f = dir.A(L"f.bin");
    // The last argument chooses between replacing (0) and appending (1): "abc" and then "de" give
    // "abcde", and "Z" with 0 leaves just "Z".
    EXPECT_EQ(FileWriteA(f.c_str(), "abc", 3, 0), CL_OK);
    EXPECT_EQ(FileWriteA(f.c_str(), "de", 2, 1), CL_OK);
    EXPECT_EQ(Slurp(dir / L"f.bin"), B("abcde"));
    EXPECT_EQ(FileWriteA(f.c_str(), "Z", 1, 0), CL_OK);
    EXPECT_EQ(Slurp(dir / L"f.bin"), B("Z"));
    EXPECT_EQ(FileWriteA(dir.A().c_str(), "x", 1, 0), 0xFFFFFFFFu);   // a folder: cannot be opened
    EXPECT_EQ(FileWriteA(f.c_str(), "x", 0, 0), CL_ERR_INVALID_PARAM);
    // These six bytes are what the offsets in the table below refer to.
    EXPECT_EQ(FileWriteA(f.c_str(), "abcdef", 6, 0), CL_OK);

    // A read that runs over the end still delivers what there is: four bytes from offset 4 of six
    // give "ef" with CL_ERR_BAD_DATA. A read that gets nothing, from offset 9 or with length 0,
    // returns 0xFFFFFFFE.
    struct Case {
        const char* what;
        std::string path;
        uint32_t offset, length;
        bool buffer;
        uint32_t rc;
        std::string got;
    } cases[] = {
        {"whole", f, 0, 6, true, CL_OK, "abcdef"},
        {"middle", f, 2, 3, true, CL_OK, "cde"},
        {"fewer", f, 4, 4, true, CL_ERR_BAD_DATA, "ef"},
        {"past the end", f, 9, 2, true, 0xFFFFFFFEu, ""},
        {"length 0", f, 0, 0, true, 0xFFFFFFFEu, ""},
        {"missing", dir.A(L"none.bin"), 0, 2, true, 2u, ""},
        {"null buffer", f, 0, 2, false, CL_ERR_INVALID_PARAM, ""},
    };
    for (const Case& c : cases) {
        // Zeroed and longer than any read here, so the result is always terminated and an
        // untouched buffer compares equal to "".
        char buf[16] = {};
        EXPECT_EQ(FileReadAtA(c.path.c_str(), c.offset, c.buffer ? buf : nullptr, c.length), c.rc) << c.what;
        EXPECT_EQ(std::string(buf), c.got) << c.what;
    }
}

TEST(EarlierFiles, InsertWithinAndPastTheEnd)
{
    TempFolder dir(L"ein");
    // Bytes from the offset on move back behind the new data. An offset past the end fills the gap
    // with zeros: "ab" with "X" at 5 becomes six bytes, three of them null. Those texts are built
    // with an explicit length, since a plain literal would end at the first null.
    struct Case {
        const char* what;
        bool exists;
        std::string before;
        uint32_t offset;
        std::string data;
        std::string after;
    } cases[] = {
        {"middle", true, "abcdef", 2, "XY", "abXYcdef"},
        {"front", true, "abc", 0, "X", "Xabc"},
        {"end", true, "abc", 3, "XY", "abcXY"},
        {"past the end", true, "ab", 5, "X", std::string("ab\0\0\0X", 6)},
        {"missing file", false, "", 2, "X", std::string("\0\0X", 3)},
        {"empty file", true, "", 0, "XYZ", "XYZ"},
    };
    for (const Case& c : cases) {
        // The loop variable is a reference into the array, so the subtraction gives the case's
        // index and each case gets a file of its own.
        const std::wstring name = std::wstring(L"i_") + std::to_wstring(&c - cases) + L".bin";
        if (c.exists) {
            ASSERT_TRUE(Spill(dir / name, B(c.before)));
        }
        EXPECT_EQ(FileWriteAtA(dir.A(name).c_str(), c.offset, c.data.data(), static_cast<uint32_t>(c.data.size())),
                  CL_OK) << c.what;
        EXPECT_EQ(Slurp(dir / name), B(c.after)) << c.what;
    }
    // One file for each of the six cases; a temporary file left by an insert would raise the
    // count.
    EXPECT_EQ(CountFiles(dir.path()), 6u);   // nothing left beside them
    EXPECT_EQ(FileWriteAtA(dir.A(L"x").c_str(), 0, "a", 0), CL_ERR_INVALID_PARAM);
}

// A cap for each call, not a running total: ShortWriter never lowers it.
size_t g_writeBudget;
size_t ShortWriter(const void* data, size_t size, size_t count, FILE* stream)
{
    const size_t n = count < g_writeBudget ? count : g_writeBudget;
    return fwrite(data, size, n, stream);
}

TEST(EarlierFiles, FailedInsertKeepsTheOldFile)
{
    TempFolder dir(L"efi");
    const Bytes old = B("the old content");
    ASSERT_TRUE(Spill(dir / L"keep.bin", old));
    g_writeBudget = 4;
    FileSetWriteFunction(ShortWriter);
    // A write of more than four items now comes back short. The insert has to report that, leave
    // the old content whole and remove anything it had begun to write.
    EXPECT_EQ(FileWriteAtA(dir.A(L"keep.bin").c_str(), 3, "NEW", 3), 0xFFFFFFFEu);
    // Null brings back the normal writer; the setting outlasts the call, and the last insert of
    // this test needs full writes.
    FileSetWriteFunction(nullptr);
    EXPECT_EQ(Slurp(dir / L"keep.bin"), old);
    EXPECT_EQ(CountFiles(dir.path()), 1u);

    // A file that cannot be replaced (held open without delete sharing).
    HANDLE held = CreateFileW((dir / L"keep.bin").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The open handle shares reading and writing but not deletion, so the old file can be read but
    // not replaced. This failure has a code different from that of the short write.
    EXPECT_EQ(FileWriteAtA(dir.A(L"keep.bin").c_str(), 3, "NEW", 3), 0xFFFFFFFFu);
    CloseHandle(held);
    EXPECT_EQ(Slurp(dir / L"keep.bin"), old);
    EXPECT_EQ(CountFiles(dir.path()), 1u);
    // The same call succeeds once the handle is closed, so the open handle was the sole cause of
    // the failure.
    EXPECT_EQ(FileWriteAtA(dir.A(L"keep.bin").c_str(), 3, "NEW", 3), CL_OK);
    EXPECT_EQ(Slurp(dir / L"keep.bin"), B("theNEW old content"));
}

} // namespace
