// A downloaded installer beside a planted msimg32.dll (Wine told to prefer
// such a native copy): the installer does not load it, its version
// comparison (version.dll) still works and its picture still paints. The
// same installer with system DLLs loaded through the ordinary search (the
// seam) loads the planted copy, which shows that the test can fail.
// (version.dll itself cannot be planted under Wine: Wine's own user32
// imports it, and calls it, in every program.)
// test-prefixes: private64
// test-depends: QvPlanted QvPlantedOrdinary planted_msimg32 ver_notable
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/installer_process.h"
#include "tests/app/ui_shot.h"
#include "tests/fixtures/fixture_support.h"

namespace {

const std::wstring kRoot = L"C:\\qv_planted";
const std::wstring kDownloads = kRoot + L"\\downloads";
const std::wstring kTarget = kRoot + L"\\target\\lib.dll";
const wchar_t kBuild[] = L"T:\\tests\\";

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Wine takes a program's DLL overrides from its AppDefaults key.
void PreferNative(const std::wstring& exeName)
{
    HKEY key;
    std::wstring path = L"Software\\Wine\\AppDefaults\\" + exeName + L"\\DllOverrides";
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t order[] = L"native,builtin";
    RegSetValueExW(key, L"msimg32", 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof(order));
    RegCloseKey(key);
}

// Started from the download folder, Wine told to prefer a native msimg32.
struct InstallerRun : InstallerProcess {
    InstallerRun(const std::wstring& exe, const wchar_t* args)
        : InstallerProcess((SetEnvironmentVariableW(L"WINEDLLOVERRIDES", L"msimg32=n,b"), exe), args,
                           kDownloads.c_str())
    {
        SetEnvironmentVariableW(L"WINEDLLOVERRIDES", nullptr);
    }
};

struct Found { DWORD pid; HWND dialog; };
BOOL CALLBACK FindDialog(HWND h, LPARAM p)
{
    Found* f = reinterpret_cast<Found*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == f->pid && GetDlgItem(h, 1000) && IsWindowVisible(h)) {
        f->dialog = h;
        return FALSE;
    }
    return TRUE;
}

class PlantedDll : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const std::wstring& d : {kRoot, kDownloads, kRoot + L"\\target"})
            CreateDirectoryW(d.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW((std::wstring(kBuild) + L"app\\planted\\msimg32.dll").c_str(),
                              (kDownloads + L"\\msimg32.dll").c_str(), FALSE));
        // The newer library is installed; the package brings an older one.
        newer = fixture::ReadMarker(std::wstring(kBuild) + L"setup\\version\\ver_notable.dll");
        ASSERT_FALSE(newer.empty());
        ASSERT_TRUE(CopyFileW((std::wstring(kBuild) + L"setup\\version\\ver_notable.dll").c_str(), kTarget.c_str(),
                              FALSE));
        ClearMarkers();
    }
    void ClearMarkers()
    {
        DeleteFileW((kRoot + L"\\msimg32.dll.marker").c_str());
    }
    bool Marker(const wchar_t* dll) { return Exists(kRoot + L"\\" + dll + L".marker"); }
    // The installer as a user downloads it, under a name of its own.
    std::wstring Download(const wchar_t* built, const wchar_t* name)
    {
        std::wstring exe = kDownloads + L"\\" + name;
        EXPECT_TRUE(CopyFileW((std::wstring(kBuild) + L"app\\planted\\" + built).c_str(), exe.c_str(), FALSE));
        PreferNative(name);
        return exe;
    }
    std::string newer;
};

TEST_F(PlantedDll, SilentInstallLoadsNoPlantedDllAndComparesVersions)
{
    InstallerRun setup(Download(L"QvPlanted.exe", L"qv_planted_setup.exe"), L"/S");
    ASSERT_TRUE(setup.ok);
    DWORD code = 99;
    ASSERT_TRUE(setup.Ended(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(Marker(L"msimg32.dll"));
    // The version comparison read both versions: the newer file stays.
    EXPECT_EQ(fixture::ReadMarker(kTarget), newer);
}

TEST_F(PlantedDll, DialogPaintsItsPictureWithoutPlantedDll)
{
    InstallerRun setup(Download(L"QvPlanted.exe", L"qv_planted_setup.exe"), L"");
    ASSERT_TRUE(setup.ok);
    Found f = {setup.pi.dwProcessId, nullptr};
    for (int i = 0; i < 3000 && !f.dialog; ++i) {
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&f));
        if (!f.dialog)
            Sleep(20);
    }
    ASSERT_TRUE(f.dialog);
    LogoShot shot = ShootLogoWhole(f.dialog, 15000);
    EXPECT_GT(shot.redInside, shot.areaPixels / 4);
    PostMessageW(GetDlgItem(f.dialog, 1003), BM_CLICK, 0, 0);
    DWORD code = 99;
    EXPECT_TRUE(setup.Ended(&code));
    EXPECT_FALSE(Marker(L"msimg32.dll"));
}

TEST_F(PlantedDll, OrdinarySearchLoadsThePlantedCopy)
{
    InstallerRun setup(Download(L"QvPlantedOrdinary.exe", L"qv_planted_ordinary.exe"), L"/S");
    ASSERT_TRUE(setup.ok);
    DWORD code = 99;
    ASSERT_TRUE(setup.Ended(&code));
    EXPECT_TRUE(Marker(L"msimg32.dll"));
}

}
