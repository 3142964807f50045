// The earlier controller in a program of its own: an install leaves no
// package folder; an installed "Uninstall.exe" relaunches as a copy
// "Uninstallation_XXXXXXXX.exe" in the temporary folder, started with
// "/UNINSTALL" (and " /S" when silent), which runs the uninstall set and
// deletes itself; every uninstall-mode run deletes its program; a second
// instance is refused while the lock exists.
// test-prefixes: win64 win32
// test-depends: earlier_driver fixture_child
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
std::wstring Markers() { return driver::Markers(L"QvEarlierDriverTest"); }

// The cases copy this one fixture under different names, because how it behaves depends on its
// file name and switches. Running it directly with "/S" serves as the plain silent install.
const wchar_t kDriver[] = L"T:\\tests\\fixtures\\earlier_driver.exe";

int CountDriverPackageFolders() { return driver::CountPackageFolders(L"BriselV2Package_", "E4A1D300"); }

std::wstring InstalledFile() { return driver::ProgramFiles32() + L"\\EarlierDriverTest\\payload.txt"; }

bool ValueInstalled()
{
    HKEY k;
    // KEY_WOW64_32KEY selects the 32-bit registry view, so the win64 and win32 builds of this test
    // look at the same key.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QvEarlierDriverTest", 0, KEY_READ | KEY_WOW64_32KEY, &k) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

class EarlierDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteDirTree(Markers().c_str(), nullptr);
        CreateDirTree(Markers().c_str());
        // The process id keeps parallel runs out of each other's folder. The space in the name
        // means that paths below it need quotes on a command line.
        dir = Temp() + L"edrv " + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirTree(dir.c_str());
        log = dir + L"commands.txt";
        // Child processes inherit the environment, so this must be set before a test starts its
        // first program.
        SetEnvironmentVariableW(L"QV_DRIVER_LOG", log.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"QV_DRIVER_LOG", nullptr);
        DeleteDirTree(dir.c_str(), nullptr);
    }
    // The copy's command line as the log shows it, once its uninstall set
    // has ended.
    std::string RelaunchedCopy(const std::wstring& launcher, const std::wstring& args)
    {
        // A marker left by an earlier run already contains "end" and would satisfy the wait below
        // at once.
        DeleteFileW((Markers() + L"uninstall.txt").c_str());
        EXPECT_EQ(RunProgramWait(launcher, args), 10u) << "the launcher ends once the copy runs";
        std::wstring marker = Markers() + L"uninstall.txt";
        // The launcher has returned by now while its copy may still be working, so the marker file
        // is polled instead of read once.
        EXPECT_TRUE(WaitFor([&] { return ReadText(marker).find("end") != std::string::npos; }, 60));
        std::string text = ReadText(log);
        size_t at = text.find("Uninstallation_");
        // Returning the whole log lets the caller's failed assertion print what was logged
        // instead.
        if (at == std::string::npos)
            return text;
        size_t start = text.rfind('\n', at);
        // With no earlier newline the match is on the first line, which starts at 0; otherwise the
        // line starts just after that newline. If no newline follows, the count below is huge and
        // substr stops at the end of the text.
        start = start == std::string::npos ? 0 : start + 1;
        return text.substr(start, text.find('\n', at) - start);
    }
    std::wstring dir, log;
};
}

TEST_F(EarlierDriver, InstallRunsItsSetsAndLeavesNoPackageFolder)
{
    std::wstring exe = dir + L"QvEarlierSetup.exe";
    ASSERT_TRUE(CopyFileW(kDriver, exe.c_str(), FALSE));
    EXPECT_EQ(RunProgramWait(exe, L"/S"), 0u);
    EXPECT_NE(ReadText(Markers() + L"install.txt").find("QvEarlierSetup.exe"), std::string::npos);
    EXPECT_EQ(ReadText(InstalledFile()), "driver payload\n");
    EXPECT_TRUE(ValueInstalled());
    EXPECT_TRUE(Exists(Markers() + L"install_finish.txt"));
    EXPECT_EQ(CountDriverPackageFolders(), 0);
    EXPECT_TRUE(Exists(exe)) << "an installing program never deletes itself";
}

TEST_F(EarlierDriver, InstalledUninstallerRelaunchesWithUninstallAndTheCopyDeletesItself)
{
    std::wstring exe = dir + L"Uninstall.exe";
    ASSERT_TRUE(CopyFileW(kDriver, exe.c_str(), FALSE));
    for (const wchar_t* args : {L"/S", L""}) {
        // The round before has uninstalled the payload, so each round needs its own install;
        // otherwise the checks that it is gone would prove nothing.
        ASSERT_EQ(RunProgramWait(kDriver, L"/S"), 0u);  // installed first
        ASSERT_TRUE(Exists(InstalledFile()));
        // RelaunchedCopy takes the first match in the log, which would otherwise be the silent
        // round's line when the second round looks.
        DeleteFileW(log.c_str());
        std::string line = RelaunchedCopy(exe, args);
        const std::wstring wtemp = Temp();
        const std::string temp(wtemp.begin(), wtemp.end());
        size_t at = line.find(temp + "Uninstallation_");
        ASSERT_NE(at, std::string::npos) << line;
        // The prefix "Uninstallation_" has 15 characters, then come 8 digits and the 4 of ".exe":
        // digits start at index 15 and the extension at 23.
        std::string name = line.substr(at + temp.size(), 15 + 8 + 4);
        EXPECT_EQ(name.substr(15, 4), "0000") << line;
        EXPECT_EQ(name.substr(23), ".exe") << line;
        std::string after = line.substr(line.find(name) + name.size());
        // A quoted program path leaves its closing quote in front of the arguments: `" /UNINSTALL
        // /S` becomes ` /UNINSTALL /S`. An unquoted path leaves no quote, and the text is compared
        // as it is.
        size_t quote = after.find('"');
        if (quote != std::string::npos)
            after = after.substr(quote + 1);
        EXPECT_EQ(after, *args ? " /UNINSTALL /S" : " /UNINSTALL") << line;
        std::wstring copy = Temp() + std::wstring(name.begin(), name.end());
        // Windows does not delete a running program's file in the ordinary way, so the copy can
        // outlive its "end" marker for a while.
        EXPECT_TRUE(WaitFor([&] { return !Exists(copy); }, 60)) << "the copy deletes itself after it ends";
        EXPECT_TRUE(Exists(exe)) << "the installed uninstaller stays";
        EXPECT_FALSE(Exists(InstalledFile()));
        EXPECT_FALSE(ValueInstalled());
    }
}

TEST_F(EarlierDriver, EveryUninstallModeRunDeletesItsProgram)
{
    std::wstring exe = dir + L"QvEarlierSetup.exe";
    ASSERT_TRUE(CopyFileW(kDriver, exe.c_str(), FALSE));
    ASSERT_EQ(RunProgramWait(kDriver, L"/S"), 0u);  // something to uninstall
    // The switches are in lower case here, unlike the "/S" and "/UNINSTALL" of the other cases,
    // and must work the same.
    EXPECT_EQ(RunProgramWait(exe, L"/uninstall /s"), 0u);
    EXPECT_TRUE(WaitFor([&] { return !Exists(exe); }, 60));
}

TEST_F(EarlierDriver, SecondInstanceIsRefusedWhileTheLockExists)
{
    MutexHandle held = nullptr;
    // The test itself plays the first instance by holding the mutex under the driver's lock name.
    ASSERT_EQ(MutexCreate("{E4A1D300-7E57-4C0D-9A1B-0000000ED7E0}", &held), 0u);
    EXPECT_EQ(RunProgramWait(kDriver, L"/S"), 3u);
    MutexClose(held);
    // The same command succeeds once the handle is closed, which ties the exit code 3 above to the
    // lock and not to some other failure.
    EXPECT_EQ(RunProgramWait(kDriver, L"/S"), 0u);
}
