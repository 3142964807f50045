/*
 * Checks how vendor and product id are read from a device path, four hex digits each and in either
 * letter case. The vendor fills the high 16 bits of the result and the product the low 16; the
 * return value is 1 only when both were found.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/base/usb_id.h"

TEST(ParseUsbVidPid, Table)
{
    struct Case { const char* path; int ok; uint32_t value; };
    const Case cases[] = {
        {"\\\\?\\USB#VID_1234&PID_ABCD#5&1a2b#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", 1, 0x1234ABCD},
        {"\\\\?\\hid#vid_096e&pid_0006&mi_00#7&", 1, 0x096E0006},
        {"USB\\VID_1234", 0, 0x1234},        // no product id: vendor alone
        {"USB\\VID_1234&PID_AB", 0, 0x1234}, // product id too short
        {"USB\\VID_12zz&PID_00G1", 1, 0x12000001}, // non-digits read as 0
        {"USB\\PID_ABCD&VID_1234", 0, 0x1234}, // pid_ must follow the vendor id
        {"vid_ffffpid_0001", 1, 0xFFFF0001},
    };
    for (const Case& c : cases) {
        // No row expects this value, so an output left unwritten would show.
        uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(c.ok, ParseUsbVidPid(c.path, &v)) << c.path;
        EXPECT_EQ(c.value, v) << std::hex << c.path;
    }
}

TEST(ParseUsbVidPid, MissingVendorLeavesOutput)
{
    uint32_t v = 7;
    EXPECT_EQ(0, ParseUsbVidPid("USB\\VID_12", &v));
    EXPECT_EQ(7u, v);
    EXPECT_EQ(0, ParseUsbVidPid("no ids here", &v));
    EXPECT_EQ(0, ParseUsbVidPid(nullptr, &v));
    EXPECT_EQ(0, ParseUsbVidPid("vid_1234pid_5678", nullptr));
    EXPECT_EQ(7u, v);
}

TEST(ParseUsbVidPid, LongPathIsCutNotOverrun)
{
    std::string path(300, 'x');
    path += "VID_1234&PID_5678";
    uint32_t v = 0;
    EXPECT_EQ(0, ParseUsbVidPid(path.c_str(), &v)) << "ids beyond the first 259 bytes are not read";
    // The vendor id ends at byte 258, inside the 259 that are read, while the product id is cut
    // off.
    std::string near = std::string(250, 'x') + "VID_1234&PID_5678";
    EXPECT_EQ(0, ParseUsbVidPid(near.c_str(), &v));
    EXPECT_EQ(0x1234u, v);
}
