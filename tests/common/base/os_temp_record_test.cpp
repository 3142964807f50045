/*
 * Tests small values kept in numbered slots of a file in the temp folder, both through the read
 * and write calls and by looking at the raw file bytes. Each test makes a Record first, which
 * works out the expected file path independently and removes the file before and after. Slots 1
 * and 2 are the ones accepted, four bytes apart at the start of a 512-byte file.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/base/os_temp_record.h"
#include "tests/common/base/temp_folder.h"

namespace {
/* A name of this process alone, and the file it lives in. */
struct Record {
    std::string name;
    std::wstring file;
    explicit Record(const char* tag)
    {
        name = std::string("qv") + tag + std::to_string(GetCurrentProcessId());
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        file = temp;
        static const char* hex = "0123456789ABCDEF";
        // Each byte of the name becomes two upper-case hex digits, so 'q' (0x71) adds "71". The
        // unsigned type keeps both table indexes within 0 to 15.
        for (unsigned char c : name) {
            file += wchar_t(hex[c >> 4]);
            file += wchar_t(hex[c & 15]);
        }
        file += L".bin";
        // Process ids are reused, so a file left by an earlier run could otherwise break the "no
        // file yet" check.
        DeleteFileW(file.c_str());
    }
    ~Record() { DeleteFileW(file.c_str()); }
};
uint32_t Read(const Record& r, uint32_t slot, ClErrorCode* rc)
{
    // The fill pattern differs from the values the tests expect, so an output left unwritten is
    // noticed.
    uint32_t v = 0xCCCCCCCC, len = 4;
    *rc = OsTempRecordRead(r.name.c_str(), slot, &v, &len);
    return v;
}
}

TEST(OsTempRecord, SlotsLiveInAHexNamedFileAndKeepEachOther)
{
    Record r("slots");
    ClErrorCode rc;
    Read(r, 1, &rc);
    EXPECT_EQ(rc, CL_ERR_OPEN_FAILED);                       // no file yet
    uint32_t five = 5, seven = 7;
    ASSERT_EQ(OsTempRecordWrite(r.name.c_str(), 1, &five, 4), CL_OK);
    ASSERT_EQ(OsTempRecordWrite(r.name.c_str(), 2, &seven, 4), CL_OK);
    EXPECT_EQ(Read(r, 1, &rc), 5u);
    EXPECT_EQ(Read(r, 2, &rc), 7u);
    // Slot 1 starts at byte 0 and slot 2 at byte 4, both little-endian; the rest of the 512 bytes
    // must be zero.
    std::vector<uint8_t> expect(512, 0);
    expect[0] = 5;
    expect[4] = 7;
    EXPECT_EQ(Slurp(r.file), expect);
    // size query
    uint32_t len = 0;
    EXPECT_EQ(OsTempRecordRead(r.name.c_str(), 2, nullptr, &len), CL_OK);
    EXPECT_EQ(len, 4u);
    uint8_t small[2];
    len = 2;
    EXPECT_EQ(OsTempRecordRead(r.name.c_str(), 2, small, &len), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 4u);
}

TEST(OsTempRecord, ShortFilesReadAsZerosAndShortValuesTakeTheirBytesOnly)
{
    Record r("short");
    // Three bytes cover only part of slot 1: 9, 0, 0 and an assumed 0 give 9. Slot 2 lies wholly
    // past the end and reads as 0.
    ASSERT_TRUE(Spill(r.file, {9, 0, 0}));
    ClErrorCode rc;
    EXPECT_EQ(Read(r, 1, &rc), 9u);
    EXPECT_EQ(Read(r, 2, &rc), 0u);
    // A value of 2 bytes at the end of a page: reading 4 would fault.
    uint8_t* page = static_cast<uint8_t*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(page + 4096, 4096, PAGE_NOACCESS, &old);
    // The two bytes are 0x1234 in little-endian order, and the slot's upper half must come back as
    // zero.
    page[4094] = 0x34;
    page[4095] = 0x12;
    ASSERT_EQ(OsTempRecordWrite(r.name.c_str(), 2, page + 4094, 2), CL_OK);
    VirtualFree(page, 0, MEM_RELEASE);
    EXPECT_EQ(Read(r, 2, &rc), 0x1234u);
    EXPECT_EQ(Read(r, 1, &rc), 9u);
    EXPECT_EQ(Slurp(r.file).size(), 512u);
}

TEST(OsTempRecord, BadArgumentsChangeNothing)
{
    Record r("args");
    uint32_t v = 1, len = 4;
    ASSERT_EQ(OsTempRecordWrite(r.name.c_str(), 1, &v, 4), CL_OK);
    // Snapshot of the whole file, so a refused call that altered even the other slot would show.
    const std::vector<uint8_t> before = Slurp(r.file);
    uint32_t other = 0xABCDEF01;
    EXPECT_EQ(OsTempRecordWrite(r.name.c_str(), 3, &other, 4), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(OsTempRecordWrite(r.name.c_str(), 0, &other, 4), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(OsTempRecordRead(r.name.c_str(), 3, &v, &len), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(OsTempRecordWrite(r.name.c_str(), 1, &other, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(OsTempRecordWrite(r.name.c_str(), 1, nullptr, 4), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(OsTempRecordWrite("", 1, &other, 4), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(OsTempRecordRead(nullptr, 1, &v, &len), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(OsTempRecordRead(r.name.c_str(), 1, &v, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Slurp(r.file), before);
    // A name whose hex text cannot fit the path is refused, not cut.
    const std::string longName(130, 'n');
    EXPECT_EQ(OsTempRecordWrite(longName.c_str(), 1, &other, 4), CL_ERR_BAD_LENGTH);
    EXPECT_EQ(OsTempRecordRead(longName.c_str(), 1, &v, &len), CL_ERR_BAD_LENGTH);
}
