// test-prefixes: win64 win32
// The installed version read from uninstall entries written here in the
// 32-bit registry view (and, on 64-bit Windows, decoys in the 64-bit view).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "setup/osutil/installed_version.h"

namespace {

// Ends in a backslash so that a product code can be appended. DeleteEntry spells the path without
// it because it opens this parent key itself.
const wchar_t kUninstall[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The process id keeps entries of test programs running side by side apart: tag "good" in process
// 1234 gives {QvTest-1234-good}.
std::wstring Code(const wchar_t* tag)
{
    return L"{QvTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" + tag + L"}";
}

// RegCreateKeyExW opens a key that already exists, so repeated calls with the same code and view
// add values to one entry. A failed assertion here leaves this helper, not the calling test.
void WriteEntry(const std::wstring& code, REGSAM view, const wchar_t* name, const std::wstring& text)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kUninstall + code).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | view, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)(2 * (text.size() + 1)));
    RegCloseKey(key);
}

// The view goes to both the open and the delete, so the key removed is the one WriteEntry made in
// that view. A parent that cannot be opened is passed over silently.
void DeleteEntry(const std::wstring& code, REGSAM view)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                      KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
        RegDeleteKeyExW(key, code.c_str(), view, 0);
        RegCloseKey(key);
    }
}

TEST(InstalledVersion, ReadsDisplayVersionOfThe32BitView)
{
    struct Case {
        const wchar_t* tag;
        // A string object, since the "long" text is put together at run time: 7 characters and 150
        // blanks, 157 in all.
        std::wstring text;
        ClErrorCode rc;
        VersionParts version;
    } cases[] = {
        {L"good", L"6.3.0.5", 0, {6, 3, 0, 5}},
        {L"commas", L"1, 2, 3, 4", 0, {1, 2, 3, 4}},
        {L"bogus", L"6.3", 0, {0, 0, 0, 0}},  // installed, version unknown
        {L"long", L"1.2.3.4" + std::wstring(150, L' '), CL_ERR_BUFFER_TOO_SMALL, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::wstring code = Code(c.tag);
        WriteEntry(code, KEY_WOW64_32KEY, L"DisplayVersion", c.text);
        VersionParts v = {9, 9, 9, 9};
        EXPECT_EQ(GetInstalledVersion(code.c_str(), &v), c.rc) << c.tag;
        if (c.rc == 0) {
            EXPECT_EQ(CompareVersion(v, c.version), 0) << c.tag;
        }
        DeleteEntry(code, KEY_WOW64_32KEY);
    }

    VersionParts v;
    EXPECT_EQ(GetInstalledVersion(Code(L"absent").c_str(), &v), (ClErrorCode)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetInstalledVersion(L"", &v), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(GetInstalledVersion(nullptr, &v), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(GetInstalledVersion(L"x", nullptr), CL_ERR_INVALID_PARAM);
    // A code of 300 characters is refused as a bad parameter, not reported as an entry that was
    // not found.
    std::wstring longCode(300, L'c');
    EXPECT_EQ(GetInstalledVersion(longCode.c_str(), &v), CL_ERR_INVALID_PARAM);
}

TEST(InstalledVersion, EntryOnlyInThe64BitViewIsNotSeen)
{
    BOOL wow = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow);
    // The flag is TRUE only for a 32-bit process on 64-bit Windows, so the rest runs only there.
    // It also stays FALSE if the query fails.
    if (!wow)
        GTEST_SKIP() << "one registry view on 32-bit Windows";
    std::wstring code = Code(L"view64");
    WriteEntry(code, KEY_WOW64_64KEY, L"DisplayVersion", L"2.0.0.0");
    VersionParts v;
    // The entry does exist under this very code, so "not found" shows that the lookup does not
    // fall back to the 64-bit view.
    EXPECT_EQ(GetInstalledVersion(code.c_str(), &v), (ClErrorCode)ERROR_FILE_NOT_FOUND);
    DeleteEntry(code, KEY_WOW64_64KEY);
}

TEST(InstalledVersion, ProductInfo)
{
    std::wstring code = Code(L"info");
    WriteEntry(code, KEY_WOW64_32KEY, L"DisplayVersion", L"3.1.4.1");
    WriteEntry(code, KEY_WOW64_32KEY, L"UninstallString", L"C:\\Qv\\uninstall.exe /S");
    InstalledProductInfo info;
    ASSERT_EQ(GetInstalledProductInfo(code.c_str(), &info), 0u);
    EXPECT_EQ(std::wstring(info.productCode), code);
    EXPECT_STREQ(info.uninstallCommand, L"C:\\Qv\\uninstall.exe /S");
    VersionParts expected = {3, 1, 4, 1};
    EXPECT_EQ(CompareVersion(info.version, expected), 0);
    EXPECT_EQ(info.language, 0u);  // no "Language" value

    HKEY key;
    // Opened directly because WriteEntry writes REG_SZ values, while the language is stored as a
    // REG_DWORD.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kUninstall + code).c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &key), 0);
    DWORD lang = 2052;
    RegSetValueExW(key, L"Language", 0, REG_DWORD, (const BYTE*)&lang, 4);
    RegCloseKey(key);
    ASSERT_EQ(GetInstalledProductInfo(code.c_str(), &info), 0u);
    EXPECT_EQ(info.language, 2052u);
    DeleteEntry(code, KEY_WOW64_32KEY);

    // info still holds the values of the last successful call, so the return code is what tells
    // that the entry is gone.
    EXPECT_EQ(GetInstalledProductInfo(code.c_str(), &info), (ClErrorCode)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetInstalledProductInfo(L"", &info), CL_ERR_INVALID_PARAM);
}

}  // namespace
