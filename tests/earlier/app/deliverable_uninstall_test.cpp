// The earlier deliverable with its real package, beside the newer sample
// product: both install silently; each installed Uninstall.exe, started
// with /S, removes its own product through its copy in the temporary
// folder, which deletes itself and leaves no package folder, while the
// other product keeps its files, registry values and links.
// test-prefixes: private64
// test-depends: KRVA_Install_Package QvSetupNew
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "tests/app/ui_driving.h"

#include <string>
#include <vector>

namespace {
using namespace ui_driving;

struct Product {
    const char* name;
    const wchar_t* installer;   // below the build tree
    const wchar_t* folder;      // below Program Files (x86)
    std::vector<const wchar_t*> files;
    const wchar_t* productKey;  // HKLM, 32-bit view
    const wchar_t* uninstallKey;
    const wchar_t* version;
    std::vector<std::pair<int, const wchar_t*>> links;  // CSIDL, path below it
};

const Product kEarlier = {
    "earlier",
    L"earlier\\app\\KRVA_Install_Package.exe",
    L"\\KRVATools\\Larkfield",
    {L"QvKeyTool.exe", L"QvProvider.dll", L"readme.txt", L"Uninstall.exe"},
    L"SOFTWARE\\KRVATools\\Larkfield",
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{CE10644F-A2AD-4540-9A28-A1D4DF2633C4}",
    L"1.4.2.0",
    {{CSIDL_COMMON_PROGRAMS, L"Larkfield Key Software\\Key Tool.lnk"},
     {CSIDL_COMMON_PROGRAMS, L"Larkfield Key Software\\Uninstall.lnk"},
     {CSIDL_COMMON_DESKTOPDIRECTORY, L"Larkfield Key Tool.lnk"}},
};

const Product kNewer = {
    "newer",
    L"app\\QvSetupNew.exe",
    L"\\Tamsin\\SecurityKey",
    {L"QvKeyTool.exe", L"QvProvider.dll", L"readme.txt", L"logo.png", L"Uninstall.exe"},
    L"SOFTWARE\\Tamsin\\SecurityKey",
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{5B2E7A14-3C9D-4F61-8E20-A7D1C0F3B964}",
    nullptr,
    {{CSIDL_COMMON_PROGRAMS, L"Tamsin Security Key\\Key Tool.lnk"},
     {CSIDL_COMMON_DESKTOPDIRECTORY, L"Tamsin Key Tool.lnk"}},
};

std::wstring Folder(int csidl)
{
    wchar_t p[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, csidl, nullptr, 0, p);
    return p;
}

// The test runs as a 32-bit program: this is Program Files (x86).
std::wstring InstallDir(const Product& p) { return Folder(CSIDL_PROGRAM_FILES) + p.folder; }

std::wstring Value(const wchar_t* key, const wchar_t* name)
{
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_32KEY, &k) != ERROR_SUCCESS)
        return L"(no key)";
    wchar_t data[512] = L"";
    DWORD type = 0, size = sizeof(data) - sizeof(wchar_t);
    LONG r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS && type == REG_SZ ? data : L"(no value)";
}

bool KeyExists(const wchar_t* key)
{
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_32KEY, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// Every file, value and link of the product is there.
void ExpectInstalled(const Product& p)
{
    SCOPED_TRACE(p.name);
    std::wstring dir = InstallDir(p);
    for (const wchar_t* f : p.files)
        EXPECT_TRUE(Exists(dir + L"\\" + f)) << f;
    EXPECT_EQ(Value(p.productKey, L"InstallDir"), dir);
    if (p.version) {
        EXPECT_EQ(Value(p.productKey, L"Version"), p.version);
        EXPECT_EQ(Value(p.uninstallKey, L"DisplayVersion"), p.version);
    }
    EXPECT_EQ(Value(p.uninstallKey, L"UninstallString"), L"\"" + dir + L"\\Uninstall.exe\"");
    for (const auto& link : p.links)
        EXPECT_TRUE(Exists(Folder(link.first) + L"\\" + link.second)) << link.second;
}

// Nothing of the product is left once its uninstallation has ended.
bool Removed(const Product& p)
{
    bool any = Exists(InstallDir(p)) || KeyExists(p.productKey) || KeyExists(p.uninstallKey);
    for (const auto& link : p.links)
        any = any || Exists(Folder(link.first) + L"\\" + link.second);
    return !any;
}

// Files and folders of the temporary folder matching the pattern.
int CountInTemp(const wchar_t* pattern)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((std::wstring(temp) + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    do
        ++n;
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
}

bool TempClean()
{
    return CountInTemp(L"Uninstallation_*.exe") == 0 && CountInTemp(L"BriselV2Package_*") == 0 &&
           CountInTemp(L"TamsinPackage_*") == 0;
}

DWORD Run(const std::wstring& exe, const wchar_t* args)
{
    InstallerProcess process(exe, args);
    DWORD code = 99;
    if (!process.ok || !process.Ended(&code))
        return 98;
    return code;
}

DWORD Install(const Product& p) { return Run(BuildFile(p.installer), L"/S"); }

// The installed uninstaller ends once its copy runs; the copy removes the
// product and then itself.
void Uninstall(const Product& p)
{
    SCOPED_TRACE(p.name);
    EXPECT_EQ(Run(InstallDir(p) + L"\\Uninstall.exe", L"/S"), 0u);
    EXPECT_TRUE(WaitFor([&] { return Removed(p); }));
    EXPECT_TRUE(WaitFor([] { return TempClean(); })) << "the copy and its package folder go";
}
}

TEST(EarlierDeliverable, EachInstalledUninstallerRemovesItsOwnProductOnly)
{
    ASSERT_TRUE(TempClean());
    ASSERT_EQ(Install(kEarlier), 0u);
    ASSERT_EQ(Install(kNewer), 0u);
    ExpectInstalled(kEarlier);
    ExpectInstalled(kNewer);

    Uninstall(kEarlier);
    ExpectInstalled(kNewer);

    ASSERT_EQ(Install(kEarlier), 0u);
    ExpectInstalled(kEarlier);
    Uninstall(kNewer);
    ExpectInstalled(kEarlier);

    Uninstall(kEarlier);
}
