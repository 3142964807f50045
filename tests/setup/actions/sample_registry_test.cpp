// test-prefixes: private64 private32
// test-depends: sample_package
// The sample package's registry elements run from its script: the product
// key, its imported settings and the uninstall entry land in the 32-bit
// view, and the uninstall set removes them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/base/os_wow64.h"
#include "tests/setup/actions/sample_script.h"
#include "tests/setup/osutil/registry_probe.h"

namespace {

const wchar_t kUninstall[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{5B2E7A14-3C9D-4F61-8E20-A7D1C0F3B964}";
const wchar_t kProduct[] = L"SOFTWARE\\Tamsin\\SecurityKey";

std::vector<ClErrorCode> RunRegistryElements(CSetupScript& script, const char* set)
{
    return RunSampleElements(script, set, {"AddRegister", "DelRegister", "RunRegFile"});
}

std::wstring Text(const wchar_t* key, const wchar_t* name)
{
    ProbeValue v = ProbeRead(HKEY_LOCAL_MACHINE, key, name, 32);
    return v.rc == ERROR_SUCCESS ? std::wstring(reinterpret_cast<const wchar_t*>(v.data.data())) : L"<none>";
}

TEST(SampleRegistry, InstallWritesAndUninstallRemoves)
{
    CSetupScript script;
    LoadSampleScript(script);
    MultiCodeString installDir;
    ASSERT_EQ(script.GetString("InstallDir", installDir), 0u);

    for (ClErrorCode r : RunRegistryElements(script, "Insall"))
        EXPECT_EQ(r, 0u);
    EXPECT_EQ(Text(kUninstall, L"DisplayVersion"), L"2.1.0.7");
    EXPECT_EQ(Text(kUninstall, L"Publisher"), L"Tamsin Security");
    EXPECT_NE(Text(kUninstall, L"DisplayName"), L"<none>");
    EXPECT_EQ(Text(kUninstall, L"UninstallString"), L"\"" + std::wstring(installDir.GetWide()) + L"\\Uninstall.exe\"");
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, kUninstall, L"NoModify", 32).data, (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(Text(kProduct, L"InstallDir"), installDir.GetWide());
    // The settings file, imported once whichever the system.
    std::wstring settings = std::wstring(kProduct) + L"\\Settings";
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, settings, L"ReaderPolling", 32).data,
              (std::vector<BYTE>{0xF4, 0x01, 0, 0}));
    EXPECT_EQ(Text(settings.c_str(), L"Language"), L"auto");
    if (OsIs64Bit()) {
        EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, kProduct, 64));
        EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, kUninstall, 64));
    }

    for (ClErrorCode r : RunRegistryElements(script, "Uninstall"))
        EXPECT_EQ(r, 0u);
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, kProduct, 32));
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, kUninstall, 32));
    // A second removal finds nothing, which the run lets pass.
    for (ClErrorCode r : RunRegistryElements(script, "Uninstall"))
        EXPECT_EQ(r, (ClErrorCode)ERROR_FILE_NOT_FOUND);
}

}  // namespace
