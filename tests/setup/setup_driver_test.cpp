// The controller in a program of its own: an install leaves the program and
// removes its package folder; an installed "Uninstall.exe" relaunches as a
// copy in the temporary folder that runs the uninstall set and deletes
// itself; a second instance is refused while the lock is held.
// test-prefixes: win64 win32
// test-depends: setup_driver fixture_child
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "common/base/named_mutex.h"
#include "setup/osutil/dir_tree.h"
#include "tests/setup/driver_support.h"

namespace {
using driver::Exists;
using driver::ReadText;
using driver::RunProgramWait;
using driver::Temp;
using driver::WaitFor;
std::wstring Markers() { return driver::Markers(L"QvDriverTest"); }

const wchar_t kDriver[] = L"T:\\tests\\fixtures\\setup_driver.exe";

// Package folders of the driver's own package (other tests unpack theirs
// into the same temporary folder meanwhile).
int CountDriverPackageFolders() { return driver::CountPackageFolders(L"TamsinPackage_", "D21FE500"); }

// What the package's install set leaves: a file in its folder under the
// 32-bit program files and a value in the 32-bit registry view.
std::wstring InstalledFile() { return driver::ProgramFiles32() + L"\\DriverTest\\payload.txt"; }

std::wstring InstalledValue()
{
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QvDriverTest", 0, KEY_READ | KEY_WOW64_32KEY, &k) != ERROR_SUCCESS)
        return std::wstring();
    wchar_t v[64] = {0};
    DWORD size = sizeof v - sizeof(wchar_t), type = 0;
    LONG rc = RegQueryValueExW(k, L"Version", nullptr, &type, reinterpret_cast<BYTE*>(v), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::wstring(v) : std::wstring();
}}

TEST(SetupDriver, InstallRunsItsSetsAndLeavesNoPackageFolder)
{
    DeleteDirTree(Markers().c_str(), nullptr);
    CreateDirTree(Markers().c_str());
    std::wstring dir = Temp() + L"drv install " + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirTree(dir.c_str());
    std::wstring exe = dir + L"QvSetupTest.exe";
    ASSERT_TRUE(CopyFileW(kDriver, exe.c_str(), FALSE));
    EXPECT_EQ(RunProgramWait(exe, L"/S"), 0u);
    EXPECT_NE(ReadText(Markers() + L"install.txt").find("QvSetupTest.exe"), std::string::npos);
    EXPECT_EQ(ReadText(InstalledFile()), "driver payload\n");
    EXPECT_EQ(InstalledValue(), L"3.0.0.1");
    EXPECT_TRUE(Exists(Markers() + L"install_finish.txt"));
    EXPECT_EQ(CountDriverPackageFolders(), 0);
    Sleep(1500);
    EXPECT_TRUE(Exists(exe)) << "an installing program never deletes itself";
    DeleteDirTree(dir.c_str(), nullptr);
}

TEST(SetupDriver, InstalledUninstallerRelaunchesAsATemporaryCopyThatDeletesItself)
{
    DeleteDirTree(Markers().c_str(), nullptr);
    CreateDirTree(Markers().c_str());
    std::wstring dir = Temp() + L"drv app " + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirTree(dir.c_str());
    std::wstring exe = dir + L"Uninstall.exe";
    ASSERT_TRUE(CopyFileW(kDriver, exe.c_str(), FALSE));
    ASSERT_EQ(RunProgramWait(kDriver, L"/S"), 0u);  // installed first
    ASSERT_TRUE(Exists(InstalledFile()));
    EXPECT_EQ(RunProgramWait(exe, L"/S"), 10u);  // the launcher ends once the copy runs
    std::wstring marker = Markers() + L"uninstall.txt";
    ASSERT_TRUE(WaitFor([&] { return ReadText(marker).find("end") != std::string::npos; }, 60));
    std::string text = ReadText(marker);
    size_t at = text.find("Uninstallation_");
    ASSERT_NE(at, std::string::npos) << text;
    std::string name = text.substr(at, 15 + 8 + 4);
    EXPECT_EQ(name.substr(23), ".exe") << text;
    const std::wstring wtemp = Temp();
    std::string temp(wtemp.begin(), wtemp.end());
    EXPECT_NE(text.find(temp + name), std::string::npos) << "the copy runs from the temporary folder";
    std::wstring copy = Temp() + std::wstring(name.begin(), name.end());
    EXPECT_TRUE(WaitFor([&] { return !Exists(copy); }, 60)) << "the copy deletes itself after it ends";
    EXPECT_TRUE(Exists(exe)) << "the installed uninstaller is left to the uninstall set";
    EXPECT_FALSE(Exists(InstalledFile()));
    EXPECT_EQ(InstalledValue(), L"");
    DeleteDirTree(dir.c_str(), nullptr);
}

TEST(SetupDriver, SecondInstanceIsRefusedWhileTheLockIsHeld)
{
    MutexHandle held = nullptr;
    int created = 0;
    ASSERT_EQ(MutexCreateEx(0, "{D21FE500-7E57-4C0D-9A1B-0000000D71E0}", &created, &held), 0u);
    ASSERT_EQ(created, 1);
    EXPECT_EQ(RunProgramWait(kDriver, L"/S"), 3u);
    MutexClose(held);
    EXPECT_EQ(RunProgramWait(kDriver, L"/S"), 0u);
}
