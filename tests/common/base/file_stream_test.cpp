/*
 * Tests whole-file reads, opening and closing of streams, writes that replace or append, reads and
 * writes at an offset, and patching a loaded copy. Files are mostly prepared with Spill and
 * compared through Slurp inside a TempFolder. A buffer handed out by a successful read or patch
 * belongs to the caller, who returns it with MemFree, and an opened stream is returned with
 * FileClose. Offsets and lengths are 32-bit, so sums that pass 4 GB have cases of their own.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/base/file_stream.h"
#include "common/base/memory.h"
#include "tests/common/base/temp_folder.h"

namespace {
using Bytes = std::vector<uint8_t>;
const Bytes kAbcd = {'a', 'b', 'c', 'd'};
}

TEST(FileReadAll, EmptyFileGivesOneNulByteAndLengthZero)
{
    TempFolder dir(L"readall");
    ASSERT_TRUE(Spill(dir / L"empty.bin", {}));
    uint8_t* data = nullptr;
    // Preset to 99 so that the expected 0 must have been stored by the call.
    uint32_t len = 99;
    ASSERT_EQ(FileReadAll(dir.A(L"empty.bin").c_str(), &data, &len), CL_OK);
    // Even an empty file yields a buffer, so a caller can read data[0] and free it without a
    // special case.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(data[0], 0);
    MemFree(&data);
}

TEST(FileReadAll, WholeFileWithNulAfterItInBothPathForms)
{
    TempFolder dir(L"readall");
    const std::wstring name = L"daten_\u00e4\u4e2d.bin";    // only the wide form can name it
    // 70000 is more than 65535, so a length cut to 16 bits would show. The values i * 7 modulo 256
    // repeat only every 256 bytes, which exposes most misplaced blocks; content[37] is 259 - 256 =
    // 3.
    Bytes content(70000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(Spill(dir / name, content));
    ASSERT_TRUE(Spill(dir / L"plain.bin", content));
    uint8_t* data = nullptr;
    uint32_t len = 0;
    ASSERT_EQ(FileReadAllW((dir / name).c_str(), &data, &len), CL_OK);
    ASSERT_EQ(len, content.size());
    EXPECT_EQ(Bytes(data, data + len), content);
    // The NUL lies one past the counted bytes and is not part of len.
    EXPECT_EQ(data[len], 0);
    MemFree(&data);
    ASSERT_EQ(FileReadAll(dir.A(L"plain.bin").c_str(), &data, &len), CL_OK);
    EXPECT_EQ(Bytes(data, data + len), content);
    MemFree(&data);
}

TEST(FileReadAll, FileHeldOpenByAnotherWriterIsRead)
{
    TempFolder dir(L"readall");
    ASSERT_TRUE(Spill(dir / L"held.bin", kAbcd));
    // Sharing has to agree in both directions. The holder lets others read, but it has write
    // access itself, so the reader must open with FILE_SHARE_WRITE or Windows refuses it with a
    // sharing violation.
    HANDLE holder = CreateFileW((dir / L"held.bin").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    uint8_t* data = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(FileReadAll(dir.A(L"held.bin").c_str(), &data, &len), CL_OK);
    EXPECT_EQ(len, 4u);
    MemFree(&data);
    CloseHandle(holder);
}

TEST(FileReadAll, Failures)
{
    TempFolder dir(L"readall");
    uint8_t* data = nullptr;
    uint32_t len = 7;
    EXPECT_EQ(FileReadAll(dir.A(L"missing.bin").c_str(), &data, &len), CL_ERR_OPEN_FAILED);
    EXPECT_EQ(FileReadAllW((dir / L"missing.bin").c_str(), &data, &len), CL_ERR_OPEN_FAILED);
    EXPECT_EQ(FileReadAll(nullptr, &data, &len), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileReadAll(dir.A(L"x").c_str(), nullptr, &len), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileReadAllFromStream(nullptr, &data, &len), CL_ERR_INVALID_PARAM);
    // The failed calls leave both outputs as they were, so there is nothing to free.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(len, 7u);
}

TEST(FileOpen, OpensClosesAndReportsFailures)
{
    TempFolder dir(L"open");
    // A made-up non-null pointer, never used as a stream; the null seen after the failed open must
    // have been written by FileOpenA.
    FILE* f = reinterpret_cast<FILE*>(1);
    EXPECT_EQ(FileOpenA(&f, dir.A(L"missing").c_str(), "rb"), CL_ERR_OPEN_FAILED);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(FileOpenA(nullptr, "x", "rb"), CL_ERR_INVALID_PARAM);
    ASSERT_EQ(FileOpenW(&f, (dir / L"new.bin").c_str(), L"wb"), CL_OK);
    EXPECT_EQ(FileWriteToStream(f, kAbcd.data(), 4, 0), CL_OK);
    EXPECT_EQ(FileWriteToStream(f, kAbcd.data(), 2, 1), CL_OK);
    // The stream holds abcdab after the append. Going back to the start overwrites one byte and
    // keeps the rest, giving Xbcdab; on a stream, flag 0 does not cut the file as it does in
    // FileWriteA.
    EXPECT_EQ(FileWriteToStream(f, "X", 1, 0), CL_OK);   // flag 0 writes at the start
    EXPECT_EQ(FileClose(&f), CL_OK);
    EXPECT_EQ(f, nullptr);
    // Closing an already null stream, or passing no pointer, succeeds, so cleanup code can call it
    // without checking first.
    EXPECT_EQ(FileClose(&f), CL_OK);
    EXPECT_EQ(FileClose(nullptr), CL_OK);
    EXPECT_EQ(Slurp(dir / L"new.bin"), (Bytes{'X', 'b', 'c', 'd', 'a', 'b'}));
    // Reading a stream whole leaves it open for its owner.
    ASSERT_EQ(FileOpenA(&f, dir.A(L"new.bin").c_str(), "rb"), CL_OK);
    uint8_t* data = nullptr;
    uint32_t len = 0;
    ASSERT_EQ(FileReadAllFromStream(f, &data, &len), CL_OK);
    EXPECT_EQ(len, 6u);
    MemFree(&data);
    char b = 0;
    // The whole read has moved the stream's position, but offset 5 counts from the start of the
    // file: the last byte of Xbcdab.
    EXPECT_EQ(FileReadAtStream(f, 5, &b, 1), CL_OK);
    EXPECT_EQ(b, 'b');
    FileClose(&f);
}

TEST(FileWrite, ReplacesOrAppends)
{
    TempFolder dir(L"write");
    const std::string p = dir.A(L"w.bin");
    ASSERT_EQ(FileWriteA(p.c_str(), kAbcd.data(), 4, 0), CL_OK);
    ASSERT_EQ(FileWriteA(p.c_str(), "xy", 2, 1), CL_OK);
    EXPECT_EQ(Slurp(dir / L"w.bin"), (Bytes{'a', 'b', 'c', 'd', 'x', 'y'}));
    ASSERT_EQ(FileWriteW((dir / L"w.bin").c_str(), "z", 1, 2), CL_OK);   // not 1: replaces
    EXPECT_EQ(Slurp(dir / L"w.bin"), (Bytes{'z'}));
    EXPECT_EQ(FileWriteA(p.c_str(), nullptr, 1, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileWriteA(p.c_str(), "z", 0, 0), CL_ERR_INVALID_PARAM);
    // The folders in the path are missing, and writing does not create them.
    EXPECT_EQ(FileWriteA(dir.A(L"no\\such\\dir.bin").c_str(), "z", 1, 0), CL_ERR_OPEN_FAILED);
    // The refused calls had flag 0, which replaces the content, so this shows that they failed
    // before emptying the file.
    EXPECT_EQ(Slurp(dir / L"w.bin"), (Bytes{'z'}));
}

TEST(FileReadAt, ExactlyTheRangeOrBadData)
{
    TempFolder dir(L"readat");
    ASSERT_TRUE(Spill(dir / L"r.bin", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const std::string p = dir.A(L"r.bin");
    uint8_t buf[4] = {};
    ASSERT_EQ(FileReadAtA(p.c_str(), 6, buf, 4), CL_OK);
    EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{6, 7, 8, 9}));
    // Offset 7 plus 4 bytes ends at 11, one past the 10-byte file. A partial read counts as an
    // error, not as 3 bytes.
    EXPECT_EQ(FileReadAtW((dir / L"r.bin").c_str(), 7, buf, 4), CL_ERR_BAD_DATA);
    EXPECT_EQ(FileReadAtA(p.c_str(), 50, buf, 1), CL_ERR_BAD_DATA);
    EXPECT_EQ(FileReadAtA(p.c_str(), 0, nullptr, 1), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileReadAtA(p.c_str(), 0, buf, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileReadAtA(dir.A(L"missing").c_str(), 0, buf, 1), CL_ERR_OPEN_FAILED);
}

TEST(FileWriteAt, PatchesInPlaceAndExtendsWithZeros)
{
    TempFolder dir(L"writeat");
    const std::wstring w = dir / L"p.bin";
    const std::string p = dir.A(L"p.bin");
    ASSERT_TRUE(Spill(w, kAbcd));
    // The file ends at 4 and the write starts at 10, so bytes 4 to 9 are filled with six zeros and
    // the size becomes 12.
    ASSERT_EQ(FileWriteAtA(p.c_str(), 10, "XY", 2), CL_OK);
    EXPECT_EQ(Slurp(w), (Bytes{'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0, 'X', 'Y'}));
    ASSERT_EQ(FileWriteAtW(w.c_str(), 1, "QQ", 2), CL_OK);
    EXPECT_EQ(Slurp(w), (Bytes{'a', 'Q', 'Q', 'd', 0, 0, 0, 0, 0, 0, 'X', 'Y'}));
    // Offset 11 is the last existing byte: '1' replaces 'Y', while '2' and '3' extend the file to
    // 14 bytes.
    ASSERT_EQ(FileWriteAtA(p.c_str(), 11, "123", 3), CL_OK);   // across the end
    EXPECT_EQ(Slurp(w), (Bytes{'a', 'Q', 'Q', 'd', 0, 0, 0, 0, 0, 0, 'X', '1', '2', '3'}));
}

// In the first call 0xFFFFFFF0 + 17 is 0x100000001, which 32-bit arithmetic would wrap to 1 and
// take for a small size.
TEST(FileWriteAt, FailuresLeaveTheOldContentWhole)
{
    TempFolder dir(L"writeat");
    const std::wstring w = dir / L"keep.bin";
    const std::string p = dir.A(L"keep.bin");
    ASSERT_TRUE(Spill(w, kAbcd));
    // offset + length past 4 GB
    EXPECT_EQ(FileWriteAtA(p.c_str(), 0xFFFFFFF0u, "0123456789abcdefg", 17), CL_ERR_BAD_LENGTH);
    // held by a program that lets others read only
    HANDLE holder = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FileWriteAtA(p.c_str(), 2, "ZZ", 2), CL_ERR_OPEN_FAILED);
    CloseHandle(holder);
    EXPECT_EQ(Slurp(w), kAbcd);
    // a missing file is not created
    EXPECT_EQ(FileWriteAtA(dir.A(L"missing.bin").c_str(), 0, "Z", 1), CL_ERR_OPEN_FAILED);
    // Looked up on disk, because the error code alone would not reveal an empty file left behind.
    EXPECT_EQ(GetFileAttributesW((dir / L"missing.bin").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(FileWriteAtA(p.c_str(), 0, nullptr, 1), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(FileWriteAtA(p.c_str(), 0, "Z", 0), CL_ERR_INVALID_PARAM);
}

TEST(FileLoadAndPatch, BufferOfTheLargerSize)
{
    TempFolder dir(L"patch");
    ASSERT_TRUE(Spill(dir / L"s.bin", kAbcd));
    FILE* f = nullptr;
    ASSERT_EQ(FileOpenA(&f, dir.A(L"s.bin").c_str(), "rb"), CL_OK);
    // The result is as long as the larger of the file size and offset + len: 1 + 1 stays within 4,
    // 6 + 2 gives 8 with a zero gap at 4 and 5, and 3 + 2 gives 5.
    const struct { uint32_t offset; const char* data; uint32_t len; Bytes expect; } cases[] = {
        {1, "Z", 1, {'a', 'Z', 'c', 'd'}},
        {6, "YZ", 2, {'a', 'b', 'c', 'd', 0, 0, 'Y', 'Z'}},
        {3, "YZ", 2, {'a', 'b', 'c', 'Y', 'Z'}},
    };
    // The rounds share one stream, so each call must load from the start, and no patch may reach
    // the file or a later round.
    for (const auto& c : cases) {
        uint8_t* out = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(FileLoadAndPatch(f, c.offset, c.data, c.len, &out, &size), CL_OK);
        EXPECT_EQ(Bytes(out, out + size), c.expect) << c.offset;
        MemFree(&out);
    }
    uint8_t* out = nullptr;
    uint32_t size = 0;
    // 0xFFFFFFFF + 2 would wrap to 1 in 32 bits; it must be refused before a buffer is allocated
    // from it.
    EXPECT_EQ(FileLoadAndPatch(f, 0xFFFFFFFFu, "YZ", 2, &out, &size), CL_ERR_BAD_LENGTH);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(FileLoadAndPatch(f, 0, nullptr, 2, &out, &size), CL_ERR_INVALID_PARAM);
    FileClose(&f);
}
