// test-prefixes: win64 win32
// Registry files imported through the system's editor, read back per view.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/base/os_wow64.h"
#include "setup/osutil/registry_import.h"
#include "tests/setup/osutil/registry_probe.h"

namespace {

// These tests check how a .reg file path becomes an editor program and its parameters, and then
// what a real import leaves in each registry view. The command tests compare against the Windows
// folder as the system reports it and need no registry key. The fixture writes a small script
// naming the test's own key, and its tests import that file and read the key back through the
// probes. TearDown removes the key from both views, and the file goes with m_reg.
std::wstring WindowsFolder()
{
    wchar_t w[MAX_PATH];
    GetSystemWindowsDirectoryW(w, MAX_PATH);
    return w;
}

TEST(RegistryImport, CommandQuotesTheWholePath)
{
    wchar_t editor[REG_IMPORT_TEXT_SIZE], params[REG_IMPORT_TEXT_SIZE];
    ASSERT_EQ(RegImportCommand(L"C:\\a folder\\x y.reg", 1, editor, params), 0u);
    EXPECT_EQ(std::wstring(editor), WindowsFolder() + L"\\regedit.exe");
    EXPECT_EQ(std::wstring(params), L" /s \"C:\\a folder\\x y.reg\"");
    ASSERT_EQ(RegImportCommand(L"C:\\x.reg", 0, editor, params), 0u);
    // With 0 as the second argument, 64-bit Windows needs the 32-bit editor from SysWOW64; 32-bit
    // Windows has just the one in the Windows folder.
    EXPECT_EQ(std::wstring(editor), WindowsFolder() + (OsIs64Bit() ? L"\\SysWOW64\\regedit.exe" : L"\\regedit.exe"));

    // " /s " + quotes + 253 characters fill the 260 exactly, with the
    // terminator; one more would cut the closing quote off.
    std::wstring fits = L"C:\\" + std::wstring(250, L'p');
    // The drive prefix has 3 characters and the name 250, which makes 253. With 4 for the switch
    // text, 2 quotes and the terminator that is 260.
    ASSERT_EQ(RegImportCommand(fits.c_str(), 1, editor, params), 0u);
    EXPECT_EQ(std::wstring(params), L" /s \"" + fits + L"\"");
    std::wstring tooLong = fits + L"p";
    // The last path holds a quote of its own, which would close the quoted argument early and turn
    // the rest into a separate switch.
    struct Case {
        const wchar_t* path;
    } refused[] = {{tooLong.c_str()}, {L""}, {nullptr}, {L"C:\\x.reg\" /other \"y"}};
    for (const Case& c : refused) {
        EXPECT_EQ(RegImportCommand(c.path, 1, editor, params), CL_ERR_INVALID_PARAM);
        EXPECT_EQ(ImportRegFile(c.path, 1), CL_ERR_INVALID_PARAM);
    }
    EXPECT_EQ(RegImportCommand(L"C:\\x.reg", 1, nullptr, params), CL_ERR_INVALID_PARAM);
}

class RegistryImportRun : public ::testing::Test {
protected:
    void TearDown() override { ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key); }
    // Declaration order matters here: m_text is built from m_key, m_reg writes m_text to disk, and
    // the two references bind to members of m_reg.
    std::wstring m_key = ProbeTestKey();
    // The editor's own format: UTF-16 with a byte-order mark.
    std::wstring m_text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" + m_key +
                          L"]\r\n\"Polling\"=dword:000001f4\r\n\"Language\"=\"auto\"\r\n";
    // The size is in bytes and leaves out the string's terminator, so the file ends with the last
    // line break.
    ProbeRegFile m_reg{L"Qv Reg Import", L"my settings.reg", m_text.data(), (DWORD)(m_text.size() * sizeof(wchar_t))};
    const std::wstring& m_file = m_reg.m_file;
    const std::wstring& m_folder = m_reg.m_folder;
};

TEST_F(RegistryImportRun, ImportsIntoTheEditorsView)
{
    for (int use64 : {1, 0}) {
        // Clears both views, or the first pass's key would be found as the "other" view's in the
        // second.
        ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key);
        ASSERT_EQ(ImportRegFile(m_file.c_str(), use64), 0u);
        int here = use64 ? 64 : 32, other = use64 ? 32 : 64;
        ProbeValue v = ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Polling", here);
        ASSERT_EQ(v.rc, ERROR_SUCCESS) << use64;
        EXPECT_EQ(v.type, (DWORD)REG_DWORD);
        // The script's 000001f4 is hexadecimal, 500 in decimal, stored low byte first.
        EXPECT_EQ(v.data, (std::vector<BYTE>{0xF4, 0x01, 0, 0}));
        EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Language", here).rc, ERROR_SUCCESS);
        // On 32-bit Windows both views are the same key, so there the other one must show it too.
        EXPECT_EQ(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, other), !OsIs64Bit()) << use64;
    }
}

// The editor's outcome is not examined: a missing file still ran it.
TEST_F(RegistryImportRun, AMissingFileIsNotNoticed)
{
    std::wstring missing = m_folder + L"\\missing.reg";
    EXPECT_EQ(ImportRegFile(missing.c_str(), 0), 0u);
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32));
}

}  // namespace
