// test-prefixes: win64 win32
// Registry reads and writes in a named view, checked with the system's own
// calls in each view.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/base/os_wow64.h"
#include "setup/osutil/registry_value.h"
#include "tests/setup/osutil/registry_probe.h"

namespace {

// These tests check the wide registry helpers for access masks, writes, reads and deletes against
// the system's own view of the data. Writes go through the helpers and are read back with
// ProbeRead; for reads and deletes the probes store the data first, so a fault in one direction
// cannot hide one in the other. Locations carry a use64 flag, which the tests translate to probe
// view 64 or 32. On 32-bit Windows the two views are one, so many expectations depend on
// OsIs64Bit. TearDown deletes the test's key in both views.
class RegistryValue : public ::testing::Test {
protected:
    void TearDown() override { ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key); }
    std::wstring m_key = ProbeTestKey();
};

TEST_F(RegistryValue, AccessMaskNamesTheViewOnlyOn64BitWindows)
{
    // On 32-bit Windows both flags are expected to be absent from the mask, not merely ignored by
    // the system.
    REGSAM v64 = OsIs64Bit() ? KEY_WOW64_64KEY : 0, v32 = OsIs64Bit() ? KEY_WOW64_32KEY : 0;
    EXPECT_EQ(RegAccessMask(1, 1), (REGSAM)(KEY_ALL_ACCESS | v64));
    EXPECT_EQ(RegAccessMask(1, 0), (REGSAM)(KEY_ALL_ACCESS | v32));
    EXPECT_EQ(RegAccessMask(0, 1), (REGSAM)(KEY_READ | v64));
    EXPECT_EQ(RegAccessMask(0, 0), (REGSAM)(KEY_READ | v32));
}

// Every type in either view lands in that view only: on 64-bit Windows the
// 32-bit view is the Wow6432Node side; on 32-bit Windows both are the one.
TEST_F(RegistryValue, WritesLandInTheChosenView)
{
    const uint8_t bytes[] = {0x00, 0xA5, 0xFF};
    for (int use64 : {1, 0}) {
        // Without this, the second pass would find the first pass's tree in what is then the other
        // view.
        ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key);
        std::wstring path = m_key + L"\\One\\Two";  // none of the three levels exists
        RegValueLocation s = {HKEY_LOCAL_MACHINE, path.c_str(), L"Text", use64};
        RegValueLocation d = {HKEY_LOCAL_MACHINE, path.c_str(), L"Number", use64};
        RegValueLocation b = {HKEY_LOCAL_MACHINE, path.c_str(), L"Bytes", use64};
        RegValueLocation e = {HKEY_LOCAL_MACHINE, path.c_str(), L"Empty", use64};
        // An empty value name stands for the key's default value, which writing accepts.
        RegValueLocation def = {HKEY_LOCAL_MACHINE, path.c_str(), L"", use64};
        ASSERT_EQ(WriteRegString(&s, L"v\u00e9rit\u00e9"), 0u);
        ASSERT_EQ(WriteRegDword(&d, 0x80000010u), 0u);
        ASSERT_EQ(WriteRegBinary(&b, bytes, sizeof(bytes)), 0u);
        // Null data is allowed together with size 0, and stores a value that exists but is empty.
        ASSERT_EQ(WriteRegBinary(&e, nullptr, 0), 0u);
        ASSERT_EQ(WriteRegString(&def, L"default"), 0u);

        int here = use64 ? 64 : 32, other = use64 ? 32 : 64;
        ProbeValue v = ProbeRead(HKEY_LOCAL_MACHINE, path, L"Text", here);
        ASSERT_EQ(v.rc, ERROR_SUCCESS) << use64;
        EXPECT_EQ(v.type, (DWORD)REG_SZ);
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(v.data.data())), L"v\u00e9rit\u00e9");
        // Six characters and the terminator make 7, or 14 bytes. The comparison above needs that
        // terminator, since it reads the raw data as a C string.
        EXPECT_EQ(v.data.size(), 7 * sizeof(wchar_t));  // the terminator is stored
        v = ProbeRead(HKEY_LOCAL_MACHINE, path, L"Number", here);
        EXPECT_EQ(v.type, (DWORD)REG_DWORD);
        // 0x80000010 with its low byte first is 10 00 00 80; the top bit is set to show that it
        // survives.
        EXPECT_EQ(v.data, (std::vector<BYTE>{0x10, 0, 0, 0x80}));
        v = ProbeRead(HKEY_LOCAL_MACHINE, path, L"Bytes", here);
        EXPECT_EQ(v.type, (DWORD)REG_BINARY);
        EXPECT_EQ(v.data, (std::vector<BYTE>{0x00, 0xA5, 0xFF}));
        v = ProbeRead(HKEY_LOCAL_MACHINE, path, L"Empty", here);
        EXPECT_EQ(v.rc, ERROR_SUCCESS);
        EXPECT_EQ(v.type, (DWORD)REG_BINARY);
        EXPECT_TRUE(v.data.empty());
        EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, path, L"", here).rc, ERROR_SUCCESS);

        if (OsIs64Bit()) {
            // Looks at the topmost test key, so a parent created in the wrong view would fail the
            // test as well.
            EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, other)) << use64;
            // The 32-bit view of SOFTWARE is also visible in the 64-bit view under Wow6432Node, so
            // the path must exist there exactly when use64 is 0.
            EXPECT_EQ(ProbeKeyExists(HKEY_LOCAL_MACHINE, ProbeWow64Path(path), 64), !use64);
        } else {
            EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, path, L"Text", other).rc, ERROR_SUCCESS);
        }
    }
}

TEST_F(RegistryValue, ReadsUnderTheSizeQueryRule)
{
    std::wstring path = m_key;
    ProbeWriteString(HKEY_LOCAL_MACHINE, path, L"Text", L"abc", 64);
    // The registry stores string data as given, so a reader cannot count on a terminator being
    // there.
    const wchar_t bare[] = {L'x', L'y'};  // stored without a terminator
    ProbeWrite(HKEY_LOCAL_MACHINE, path, L"Bare", REG_SZ, bare, sizeof(bare), 64);
    ProbeWrite(HKEY_LOCAL_MACHINE, path, L"Nothing", REG_SZ, nullptr, 0, 64);
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ProbeWrite(HKEY_LOCAL_MACHINE, path, L"Bytes", REG_BINARY, bytes, sizeof(bytes), 64);
    uint32_t number = 0xDEADBEEF;
    ProbeWrite(HKEY_LOCAL_MACHINE, path, L"Number", REG_DWORD, &number, 4, 64);
    // Two bytes over the limit, enough to make both the binary and the string read below fail.
    std::vector<BYTE> big(REG_READ_LIMIT + 2, 0x41);
    ProbeWrite(HKEY_LOCAL_MACHINE, path, L"Big", REG_BINARY, big.data(), (DWORD)big.size(), 64);

    RegValueLocation loc = {HKEY_LOCAL_MACHINE, path.c_str(), L"Text", 1};
    uint32_t count = 0;
    EXPECT_EQ(ReadRegString(&loc, nullptr, &count), 0u);
    EXPECT_EQ(count, 5u);  // 8 stored bytes / 2 + 1
    wchar_t text[8];
    // The text with its terminator would fit in 4, but the rule reserves one character beyond the
    // stored data, so 4 is refused and count comes back as the 5 needed.
    count = 4;
    EXPECT_EQ(ReadRegString(&loc, text, &count), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 5u);
    wmemset(text, L'#', 8);
    // count goes in as the buffer's capacity and comes out as the size, so it has to be set again
    // before a read with a different capacity.
    count = 8;
    EXPECT_EQ(ReadRegString(&loc, text, &count), 0u);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::wstring(text), L"abc");
    EXPECT_EQ(text[7], L'\0');  // the whole caller buffer is cleared

    loc.valueName = L"Bare";
    wmemset(text, L'#', 8);
    count = 8;
    EXPECT_EQ(ReadRegString(&loc, text, &count), 0u);
    // 4 stored bytes / 2 + 1 is 3: the extra character supplies the terminator that the data
    // lacks.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::wstring(text), L"xy");
    loc.valueName = L"Nothing";
    count = 8;
    EXPECT_EQ(ReadRegString(&loc, text, &count), 0u);
    // Data of no bytes gives 0 rather than 0 / 2 + 1, yet the buffer still comes back as an empty
    // string.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(text[0], L'\0');

    loc.valueName = L"Bytes";
    uint8_t out[8] = {};
    uint32_t size = 0;
    EXPECT_EQ(ReadRegBinary(&loc, nullptr, &size), 0u);
    // Binary data gets no spare element: the size is exactly the 5 stored bytes.
    EXPECT_EQ(size, 5u);
    size = 4;
    EXPECT_EQ(ReadRegBinary(&loc, out, &size), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 5u);
    // A buffer that is too small gets no partial data.
    EXPECT_EQ(out[0], 0);
    size = sizeof(out);
    EXPECT_EQ(ReadRegBinary(&loc, out, &size), 0u);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), std::vector<uint8_t>(bytes, bytes + 5));

    loc.valueName = L"Number";
    uint32_t value = 0;
    EXPECT_EQ(ReadRegDword(&loc, &value), 0u);
    EXPECT_EQ(value, 0xDEADBEEFu);

    loc.valueName = L"Big";
    size = sizeof(out);
    // Data over the limit is reported with the system's code, not CL_ERR_BUFFER_TOO_SMALL, even
    // though the 8-byte buffer is too small as well.
    EXPECT_EQ(ReadRegBinary(&loc, out, &size), (ClErrorCode)ERROR_MORE_DATA);
    EXPECT_EQ(ReadRegString(&loc, text, &count), (ClErrorCode)ERROR_MORE_DATA);

    loc.valueName = L"Missing";
    EXPECT_EQ(ReadRegDword(&loc, &value), (ClErrorCode)ERROR_FILE_NOT_FOUND);
    std::wstring missing = m_key + L"\\Missing";
    RegValueLocation gone = {HKEY_LOCAL_MACHINE, missing.c_str(), L"Text", 1};
    // A missing key and a missing value give the same code, so a caller cannot tell them apart by
    // it.
    EXPECT_EQ(ReadRegString(&gone, text, &count), (ClErrorCode)ERROR_FILE_NOT_FOUND);

    // The other view has nothing on 64-bit Windows.
    loc.valueName = L"Text";
    loc.use64BitView = 0;
    count = 8;
    EXPECT_EQ(ReadRegString(&loc, text, &count), OsIs64Bit() ? (ClErrorCode)ERROR_FILE_NOT_FOUND : 0u);
}

TEST_F(RegistryValue, BadArgumentsChangeNothing)
{
    uint32_t n = 0;
    wchar_t text[4];
    EXPECT_EQ(ReadRegString(nullptr, text, &n), CL_ERR_INVALID_PARAM);
    // This key does not exist, so a call that got as far as the registry would report something
    // other than CL_ERR_INVALID_PARAM.
    RegValueLocation loc = {HKEY_LOCAL_MACHINE, m_key.c_str(), L"V", 1};
    EXPECT_EQ(ReadRegString(&loc, text, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(ReadRegDword(&loc, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(ReadRegBinary(&loc, text, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(WriteRegString(nullptr, L"x"), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(WriteRegString(&loc, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(WriteRegDword(nullptr, 1), CL_ERR_INVALID_PARAM);
    // Null data is refused once the size is not 0; with size 0 it stores an empty value.
    EXPECT_EQ(WriteRegBinary(&loc, nullptr, 3), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(DeleteRegValue(nullptr), CL_ERR_INVALID_PARAM);

    // Empty texts of the key path; a path too long to hold is refused
    // whole, never cut into another key.
    std::wstring tooLong = m_key + L"\\" + std::wstring(REG_KEY_TEXT_MAX, L'k');
    struct Case {
        const wchar_t* path;
        ClErrorCode rc;
    } cases[] = {
        {L"", CL_ERR_FAILED},
        {nullptr, CL_ERR_FAILED},
        {L"\\SOFTWARE\\QvRegTestLeading", CL_ERR_FAILED},
        {tooLong.c_str(), CL_ERR_INVALID_PARAM},
    };
    // The empty, null and backslash-led paths give CL_ERR_FAILED, while the overlong one is turned
    // down as a bad argument.
    for (const Case& c : cases) {
        RegValueLocation bad = {HKEY_LOCAL_MACHINE, c.path, L"V", 1};
        EXPECT_EQ(WriteRegDword(&bad, 1), c.rc);
    }
    // The overlong path starts with m_key, so cutting it short would have created m_key in view
    // 64.
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 64));
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32));
}

TEST_F(RegistryValue, DeletesOneValueInItsView)
{
    for (int view : {64, 32})
        ProbeWriteString(HKEY_LOCAL_MACHINE, m_key, L"Both", L"x", view);
    // Shares key and view with the value to be deleted, to show that its neighbours and the key
    // itself remain.
    ProbeWriteString(HKEY_LOCAL_MACHINE, m_key, L"Stays", L"x", 32);

    RegValueLocation loc = {HKEY_LOCAL_MACHINE, m_key.c_str(), L"Both", 0};
    EXPECT_EQ(DeleteRegValue(&loc), 0u);
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Both", 32).rc, ERROR_FILE_NOT_FOUND);
    // On 32-bit Windows both writes went to the same value, so the one delete removes it for
    // either view.
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Both", 64).rc,
              OsIs64Bit() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Stays", 32).rc, ERROR_SUCCESS);

    EXPECT_EQ(DeleteRegValue(&loc), (ClErrorCode)ERROR_FILE_NOT_FOUND);  // value already gone
    std::wstring missing = m_key + L"\\Missing";
    RegValueLocation gone = {HKEY_LOCAL_MACHINE, missing.c_str(), L"Both", 0};
    EXPECT_EQ(DeleteRegValue(&gone), (ClErrorCode)ERROR_FILE_NOT_FOUND);
    // Deleting refuses an empty name, unlike writing, so the key's default value cannot be removed
    // this way.
    for (const wchar_t* name : {L"", (const wchar_t*)nullptr}) {
        RegValueLocation unnamed = {HKEY_LOCAL_MACHINE, m_key.c_str(), name, 0};
        EXPECT_EQ(DeleteRegValue(&unnamed), CL_ERR_INVALID_PARAM);
    }
}

}  // namespace
