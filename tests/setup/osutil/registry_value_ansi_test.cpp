// test-prefixes: win64 win32
// test-locales: zh_CN.UTF-8
// The ANSI registry pair, also where the ANSI code page has double-byte
// characters whose second byte is 0x5C.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "setup/osutil/registry_value.h"
#include "tests/setup/osutil/registry_probe.h"

namespace {

// These tests exercise the ANSI string write and read, including text in a code page where the
// second byte of a character can equal a backslash. Ansi converts a wide key path to the process's
// ANSI code page, terminator included, and gives an empty string if the conversion fails or does
// not fit its buffer. The narrow path goes to the helpers, while the probes look the same key up
// by its wide name, so a wrong conversion shows as a missing key.
std::string Ansi(const std::wstring& w)
{
    char buf[1024];
    int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, buf, sizeof(buf), nullptr, nullptr);
    return n > 0 ? std::string(buf) : std::string();
}

class RegistryValueAnsi : public ::testing::Test {
protected:
    void TearDown() override { ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key); }
    std::wstring m_key = ProbeTestKey();
};

TEST_F(RegistryValueAnsi, WritesAndReadsInTheView)
{
    std::string key = Ansi(m_key + L"\\Sub");
    // The size 4 counts the terminator of "abc".
    ASSERT_EQ(WriteRegValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Text", REG_SZ, "abc", 4, 0), 0u);
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key + L"\\Sub", L"Text", 32).rc, ERROR_SUCCESS);
    if (OsIs64Bit()) {
        // Tests m_key and not just Sub, so even a stray parent key in the 64-bit view would be
        // noticed.
        EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 64));
    }

    RegValueLocationA loc = {HKEY_LOCAL_MACHINE, key.c_str(), "Text", 0};
    uint32_t count = 0;
    EXPECT_EQ(ReadRegStringA(&loc, nullptr, &count), 0u);
    EXPECT_EQ(count, 5u);  // 4 stored bytes + 1
    char out[8];
    // Four characters would hold "abc" with its terminator, yet the read asks for the stored bytes
    // plus one and so refuses.
    count = 4;
    EXPECT_EQ(ReadRegStringA(&loc, out, &count), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 5u);
    memset(out, '#', sizeof(out));
    count = sizeof(out);
    EXPECT_EQ(ReadRegStringA(&loc, out, &count), 0u);
    EXPECT_STREQ(out, "abc");
    // The '#' fill is gone up to the last byte, so the read clears the whole buffer and not just
    // the part it needs.
    EXPECT_EQ(out[7], '\0');

    for (const char* name : {"", (const char*)nullptr}) {
        RegValueLocationA unnamed = {HKEY_LOCAL_MACHINE, key.c_str(), name, 0};
        EXPECT_EQ(ReadRegStringA(&unnamed, out, &count), CL_ERR_INVALID_PARAM);
    }
    EXPECT_EQ(ReadRegStringA(nullptr, out, &count), CL_ERR_INVALID_PARAM);
    loc.valueName = "Missing";
    EXPECT_EQ(ReadRegStringA(&loc, out, &count), (ClErrorCode)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(WriteRegValueA(HKEY_LOCAL_MACHINE, "", "V", REG_SZ, "x", 2, 0), CL_ERR_FAILED);
}

TEST_F(RegistryValueAnsi, DoubleByteCharactersAreNotSplit)
{
    if (GetACP() != 936)
        GTEST_SKIP() << "needs the ANSI code page 936";
    std::wstring wide = m_key + L"\\\u4e57\u4fd3\\Sub";  // both end in the byte 0x5C in code page 936
    std::string key = Ansi(wide);
    // Makes sure the converted path really holds a 0x5C as second byte; otherwise the test would
    // pass without trying the case.
    ASSERT_NE(key.find("\x81\x5c", 0), std::string::npos);
    ASSERT_EQ(WriteRegValueA(HKEY_LOCAL_MACHINE, key.c_str(), "V", REG_SZ, "x", 2, 0), 0u);
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, wide, L"V", 32).rc, ERROR_SUCCESS);
    // No key was made of a character's first byte.
    HKEY parent;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &parent), 0);
    DWORD subKeys = 0;
    RegQueryInfoKeyW(parent, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(parent);
    // Counts direct children alone, so Sub does not add to it. A path split at a 0x5C inside a
    // character would have left a differently named key here.
    EXPECT_EQ(subKeys, 1u);
}

}  // namespace
