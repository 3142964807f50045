// The command line and program name into a run mode, and the temporary
// names of a run.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "setup/command_line.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/temp_folder.h"

namespace {
// Checks how arguments and program name become a SetupCommandLine, and how temporary folders and
// files get their names. The first test runs a table of these cases through ParseSetupCommandLine
// and compares four result fields. The second swaps the random source behind the temporary names
// for a fixed one to force a name clash, then removes it again to see that repeated calls get
// distinct folders.
struct Case {
    // Arguments without the program name; the test puts a filler in front of them.
    std::vector<const wchar_t*> args;
    const wchar_t* program;
    SetupMode mode;
    // Expected 0 or 1 for silent, uninstallCopy and selfDeleteAllowed, in that order.
    uint32_t silent, copy, selfDelete;
};
}

// Switches match in any letter case after "/" or "-". Without a mode switch, a file name
// containing "uninstall.exe" selects the launcher, so "MyUNINSTALL.EXE" and "uninstall.exe.bak"
// both do. Self-deletion is expected off in the launcher rows and on in the others.
TEST(CommandLine, Table)
{
    const wchar_t* setup = L"C:\\dl\\QvSetupNew.exe";
    const Case cases[] = {
        {{}, setup, SETUP_MODE_INSTALL, 0, 0, 1},
        {{L"/S"}, setup, SETUP_MODE_INSTALL, 1, 0, 1},
        {{L"-s"}, setup, SETUP_MODE_INSTALL, 1, 0, 1},
        {{L"/silent"}, setup, SETUP_MODE_INSTALL, 1, 0, 1},
        {{L"/s", L"/UNINSTALL", L"/REPAIR"}, setup, SETUP_MODE_UNINSTALL, 1, 0, 1},  // the first mode wins
        {{L"/REPAIR", L"/S", L"/UNINSTALL"}, setup, SETUP_MODE_REPAIR, 1, 0, 1},      // silent counts anywhere
        {{L"/upgrade"}, setup, SETUP_MODE_UPGRADE, 0, 0, 1},
        {{L"/uninstall_copy"}, setup, SETUP_MODE_UNINSTALL, 0, 1, 1},
        {{L"/X", L"install", L"S"}, setup, SETUP_MODE_INSTALL, 0, 0, 1},             // not switches
        {{}, L"C:\\P\\Uninstall.exe", SETUP_MODE_UNINSTALL_LAUNCHER, 0, 0, 0},
        {{}, L"C:\\P\\MyUNINSTALL.EXE", SETUP_MODE_UNINSTALL_LAUNCHER, 0, 0, 0},
        {{}, L"C:\\P\\uninstall.exe.bak", SETUP_MODE_UNINSTALL_LAUNCHER, 0, 0, 0},
        {{L"/S"}, L"C:\\P\\Uninstall.exe", SETUP_MODE_UNINSTALL_LAUNCHER, 1, 0, 0},
        {{L"/REPAIR"}, L"C:\\P\\Uninstall.exe", SETUP_MODE_REPAIR, 0, 0, 1},         // a switch wins over the name
        {{}, L"C:\\uninstall.exe\\setup.exe", SETUP_MODE_INSTALL, 0, 0, 1},          // only the file name counts
        {{}, L"Uninstall.exe", SETUP_MODE_INSTALL, 0, 0, 1},                        // no folder: no name test
    };
    for (const auto& c : cases) {
        // The filler at index 0 is no switch; the name that counts is handed over separately as
        // c.program.
        std::vector<const wchar_t*> argv = {L"prog"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SetupCommandLine cl;
        ParseSetupCommandLine(static_cast<int>(argv.size()), argv.data(), c.program, &cl);
        std::wstring what = c.program;
        for (auto a : c.args) what += std::wstring(L" ") + a;
        // The label is narrowed character by character, which keeps it readable because the table
        // holds only ASCII.
        EXPECT_EQ(cl.mode, c.mode) << std::string(what.begin(), what.end());
        EXPECT_EQ(cl.silent, c.silent) << std::string(what.begin(), what.end());
        EXPECT_EQ(cl.uninstallCopy, c.copy) << std::string(what.begin(), what.end());
        EXPECT_EQ(cl.selfDeleteAllowed, c.selfDelete) << std::string(what.begin(), what.end());
    }
}

namespace {
uint32_t g_next;
// Stands in for the random source, so the test decides which number each name gets.
uint32_t Fixed() { return g_next; }
}

TEST(TempFolder, NewFoldersNeverReuseAnExistingName)
{
    std::wstring temp = FindTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'\\');
    // Two runs drawing the same number still get folders of their own.
    g_next = 0x1234;
    SetTempNameRandom(Fixed);
    // Starts nonzero so that the check for 0 proves the call wrote it.
    uint32_t err = 1;
    std::wstring a = CreateUniqueFolder(temp, L"UniqTest_%08X", &err);
    EXPECT_EQ(err, 0u);
    // 0x1234 printed with %08X is "00001234", and the returned path carries a closing backslash.
    EXPECT_EQ(a, temp + L"UniqTest_00001234\\");
    std::wstring b = CreateUniqueFolder(temp, L"UniqTest_%08X", &err);
    EXPECT_TRUE(b.empty());            // every draw names the existing folder
    EXPECT_EQ(err, static_cast<uint32_t>(ERROR_ALREADY_EXISTS));
    // From here the fixed number is no longer drawn; otherwise the loop below would fail on the
    // folder that still exists.
    SetTempNameRandom(nullptr);
    std::set<std::wstring> made;
    for (int i = 0; i < 5; ++i) {
        std::wstring f = CreateUniqueFolder(temp, L"UniqTest_%08X", &err);
        ASSERT_FALSE(f.empty());
        // The insertion reports false for a path seen before, which would mean a folder was handed
        // out twice.
        EXPECT_TRUE(made.insert(f).second);
    }
    for (const auto& f : made) DeleteDirTree(f.c_str(), nullptr);
    DeleteDirTree(a.c_str(), nullptr);

    std::wstring name = UniqueFileName(temp, L"Uninstallation_%08X.exe");
    // 15 characters of "Uninstallation_", 8 hex digits and 4 of ".exe" make 27.
    ASSERT_EQ(name.size(), temp.size() + 27);
    EXPECT_EQ(name.compare(temp.size(), 15, L"Uninstallation_"), 0);
    // Skips the prefix and reads the 8 digits as hex; with an upper limit of 0x7FFF the first four
    // are zeros.
    EXPECT_LE(wcstoul(name.substr(temp.size() + 15, 8).c_str(), nullptr, 16), 0x7FFFu);
}
