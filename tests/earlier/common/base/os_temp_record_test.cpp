// Temporary records of the earlier library: the 4-byte read without a size
// query (its room checked), and slots that keep each other.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/base/os_temp_record.h"

namespace {

// The process id and the tick count give each run its own record, so a file left by an earlier run
// does not spoil the first read, which expects none.
std::string UniqueName()
{
    return "qvtr" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
}

// Rebuilds the record's path as the library forms it: the temporary directory, each byte of the
// name as two upper-case hex digits, then ".bin". The name "qv" becomes "7176.bin". If the
// library's scheme changes, this must follow or the files stay behind.
void RemoveRecord(const std::string& name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string path = temp;
    // Unsigned, since a negative char would widen to eight hex digits and overrun hex[3].
    for (unsigned char c : name) {
        char hex[3];
        wsprintfA(hex, "%02X", c);
        path += hex;
    }
    DeleteFileA((path + ".bin").c_str());
}

TEST(EarlierTempRecord, SlotsAndReads)
{
    const std::string name = UniqueName();
    uint32_t value = 0, length = 4;
    EXPECT_EQ(OsTempRecordRead(name.c_str(), 1, &value, &length), CL_ERR_OPEN_FAILED);
    const uint32_t five = 5, seven = 7;
    ASSERT_EQ(OsTempRecordWrite(name.c_str(), 1, &five, 4), CL_OK);
    ASSERT_EQ(OsTempRecordWrite(name.c_str(), 2, &seven, 4), CL_OK);
    // Slot 1 is read after slot 2 was written, so the second write must not have replaced the
    // first.
    ASSERT_EQ(OsTempRecordRead(name.c_str(), 1, &value, &length), CL_OK);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(length, 4u);
    length = 100;   // more room: still 4 written
    ASSERT_EQ(OsTempRecordRead(name.c_str(), 2, &value, &length), CL_OK);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(length, 4u);
    const uint8_t one = 0xAB;
    ASSERT_EQ(OsTempRecordWrite(name.c_str(), 2, &one, 1), CL_OK);
    ASSERT_EQ(OsTempRecordRead(name.c_str(), 2, &value, &length), CL_OK);
    // Only one byte was written, yet four are read: the other three come back as zero.
    EXPECT_EQ(value, 0xABu);
    ASSERT_EQ(OsTempRecordRead(name.c_str(), 1, &value, &length), CL_OK);
    EXPECT_EQ(value, 5u);

    // Refused reads. With out false a null output is passed, and length is the room claimed by the
    // caller.
    struct Case {
        const char* what;
        const char* name;
        uint32_t slot;
        bool out;
        uint32_t length;
        ClErrorCode rc;
    } cases[] = {
        {"short room", name.c_str(), 1, true, 3, CL_ERR_BUFFER_TOO_SMALL},
        {"null output", name.c_str(), 1, false, 4, CL_ERR_INVALID_PARAM},
        {"slot 3", name.c_str(), 3, true, 4, CL_ERR_INVALID_PARAM},
        {"empty name", "", 1, true, 4, CL_ERR_INVALID_PARAM},
    };
    for (const Case& c : cases) {
        // The filler shows that a refused read leaves the output alone.
        uint8_t room[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        uint32_t n = c.length;
        EXPECT_EQ(OsTempRecordRead(c.name, c.slot, c.out ? room : nullptr, &n), c.rc) << c.what;
        EXPECT_EQ(room[0], 0xEE) << c.what;
        if (c.rc == CL_ERR_BUFFER_TOO_SMALL) {
            // Too little room also reports the 4 bytes needed.
            EXPECT_EQ(n, 4u);
        }
    }
    EXPECT_EQ(OsTempRecordRead(std::string(130, 'n').c_str(), 1, &value, &length), CL_ERR_BAD_LENGTH);
    RemoveRecord(name);
}

} // namespace
