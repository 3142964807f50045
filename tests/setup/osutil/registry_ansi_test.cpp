// test-prefixes: win64 win32
// The converting ANSI twins of the registry helpers.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "setup/osutil/registry_ansi.h"
#include "tests/setup/osutil/registry_probe.h"

namespace {

// These tests drive the ANSI registry helpers with narrow key paths, value names and texts, and
// check the stored result with the wide Probe functions, which call the system directly. One test
// takes a number, some bytes and a text through write, read and delete; the other pins the error
// codes for empty and null input. Both use a key derived from the process id and the test name,
// and TearDown deletes it from both views even when an assertion ends the test early.
class RegistryAnsi : public ::testing::Test {
protected:
    void TearDown() override { ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key); }
    std::wstring m_key = ProbeTestKey();
    // Initialised from m_key, so it must stay declared after it.
    std::string m_narrow = std::string(m_key.begin(), m_key.end());  // ASCII
};

TEST_F(RegistryAnsi, RoundTripsThroughTheWideHelpers)
{
    RegValueLocationA loc = {HKEY_LOCAL_MACHINE, m_narrow.c_str(), "Number", 0};
    ASSERT_EQ(WriteRegDwordA(&loc, 0x1234u), 0u);
    uint32_t value = 0;
    EXPECT_EQ(ReadRegDwordA(&loc, &value), 0u);
    EXPECT_EQ(value, 0x1234u);
    // REG_DWORD data is little-endian, so 0x1234 is stored as 34 12 00 00. The probe looks in view
    // 32 because the location's last field is 0.
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Number", 32).data, (std::vector<BYTE>{0x34, 0x12, 0, 0}));

    loc.valueName = "Bytes";
    const uint8_t bytes[] = {9, 8, 7};
    ASSERT_EQ(WriteRegBinaryA(&loc, bytes, 3), 0u);
    // One byte larger than the stored data, so size has to change from 4 to 3.
    uint8_t out[4] = {};
    uint32_t size = sizeof(out);
    EXPECT_EQ(ReadRegBinaryA(&loc, out, &size), 0u);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(out[2], 7);

    loc.valueName = "Text";
    ASSERT_EQ(WriteRegStringA(&loc, "abc"), 0u);
    ProbeValue v = ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Text", 32);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(v.data.data())), L"abc");
    EXPECT_EQ(DeleteRegValueA(&loc), 0u);
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Text", 32).rc, ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(DeleteRegKeyA(&loc), 0u);
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32));
}

TEST_F(RegistryAnsi, RequiredTextsAndNullLocations)
{
    RegValueLocationA unnamed = {HKEY_LOCAL_MACHINE, m_narrow.c_str(), "", 0};
    uint32_t value = 0;
    uint8_t out[4];
    uint32_t size = sizeof(out);
    // An empty required text gives CL_ERR_NO_MEMORY, while a null location further down gives
    // CL_ERR_INVALID_PARAM.
    EXPECT_EQ(WriteRegDwordA(&unnamed, 1), CL_ERR_NO_MEMORY);
    EXPECT_EQ(WriteRegBinaryA(&unnamed, out, 1), CL_ERR_NO_MEMORY);
    EXPECT_EQ(ReadRegDwordA(&unnamed, &value), CL_ERR_NO_MEMORY);
    EXPECT_EQ(ReadRegBinaryA(&unnamed, out, &size), CL_ERR_NO_MEMORY);
    EXPECT_EQ(DeleteRegValueA(&unnamed), CL_ERR_NO_MEMORY);
    RegValueLocationA named = {HKEY_LOCAL_MACHINE, m_narrow.c_str(), "V", 0};
    EXPECT_EQ(WriteRegStringA(&named, ""), CL_ERR_NO_MEMORY);
    RegValueLocationA keyless = {HKEY_LOCAL_MACHINE, "", "V", 0};
    EXPECT_EQ(DeleteRegKeyA(&keyless), CL_ERR_NO_MEMORY);
    EXPECT_EQ(ImportRegFileA("", 0), CL_ERR_NO_MEMORY);
    // None of the refused writes created the key on the way.
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32));

    EXPECT_EQ(ReadRegDwordA(nullptr, &value), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(WriteRegStringA(nullptr, "x"), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(DeleteRegKeyA(nullptr), CL_ERR_INVALID_PARAM);
    // An optional key path that is empty reaches the helper as null.
    RegValueLocationA rootValue = {HKEY_LOCAL_MACHINE, "", "V", 0};
    EXPECT_EQ(WriteRegDwordA(&rootValue, 1), CL_ERR_FAILED);
}

}  // namespace
