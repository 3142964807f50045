// The earlier controller without a window: its command line, the package
// folder it makes under the system's temporary folder, a temporary folder
// where nothing can be made, the single-instance lock, a run without the
// icon refresh and the clean-up of an uninstall-mode run.
// test-prefixes: win64 win32
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "setup/command_line.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/temp_folder.h"
#include "setup/setup_action.h"
#include "setup/setup_controller.h"

namespace {
// The package's "TestStep" elements succeed or answer their Result.
class CTestStepAction : public CSetupAction {
public:
    explicit CTestStepAction(CScriptNode* n) : CSetupAction(n) {}
    // Name is the one attribute read, and an element without it fails here.
    ClErrorCode ReadAttributes() override { return ReadRequired("Name", m_name); }
    ClErrorCode DescribeParsed(CScriptNode*, MultiCodeString& out) override
    {
        out.Assign(m_name);
        return 0;
    }
    ClErrorCode ExecuteParsed(CSetupContext*) override { return 0; }

private:
    MultiCodeString m_name;
};
// Has the form RegisterAction expects: the controller calls it with the script node whenever it
// meets a TestStep element.
CSetupAction* CreateTestStep(CScriptNode* n) { return new CTestStepAction(n); }

// Counted by the fakes below and set to zero in SetUp, since globals would carry over from one
// test to the next.
int g_refreshes, g_selfDeletes;
// Answers yes so that the tests do not depend on the rights they run with.
BOOL FakeAdmin() { return TRUE; }
void FakeError(const wchar_t*, const wchar_t*) {}
void FakeRefresh() { ++g_refreshes; }
// Only counts. The running program is the test itself, so a real deletion must not happen here.
uint32_t FakeSelfDelete(const wchar_t*) { ++g_selfDeletes; return 0; }

const wchar_t kScript[] = L"\\PackageFiles\\SetupScript.xml";

// GetTempPathW ends its result with a backslash, so callers append a name directly.
std::wstring Temp()
{
    wchar_t t[MAX_PATH];
    GetTempPathW(MAX_PATH, t);
    return t;
}

// Draws the given numbers, then repeats the last: two runs "in the same
// second" ask for the same name first.
std::vector<uint32_t> g_draws;
size_t g_drawn;
uint32_t Draws()
{
    // With the draws 7FFF, 7FFF and 1234, the first two calls give 7FFF and every later one gives
    // 1234. The list must not be empty, as its last entry is used once the draws run out.
    uint32_t n = g_draws[g_drawn < g_draws.size() ? g_drawn : g_draws.size() - 1];
    ++g_drawn;
    return n;
}

class EarlierController : public ::testing::Test {
protected:
    void SetUp() override { g_refreshes = g_selfDeletes = 0; }
    void TearDown() override
    {
        SetTempNameRandom(nullptr);
        // A null value removes the variable, which is right when m_tmp is empty because TMP was
        // not set at the start.
        SetEnvironmentVariableW(L"TMP", m_tmp.empty() ? nullptr : m_tmp.c_str());
    }
    // Returns a controller the caller has to delete; the deletion also removes its package folder
    // and releases its lock. Tests that expect the preparation to fail, or only need the lock,
    // pass false for prepare.
    CSetupController* Make(std::vector<const wchar_t*> args = {}, bool prepare = true)
    {
        auto* c = new CSetupController();
        CSetupController::Hooks h = {FakeAdmin, FakeError, FakeRefresh, FakeSelfDelete};
        c->SetHooks(&h);
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(c->RegisterAction(MultiCodeString(L"TestStep"), CreateTestStep));
        // Arguments start at index 1, as in a real command line, so a program name goes in front.
        args.insert(args.begin(), L"prog");
        int launched = 0;
        EXPECT_TRUE(c->HandleArguments(static_cast<int>(args.size()), args.data(), L"C:\\dl\\setup.exe", &launched));
        if (prepare) {
            EXPECT_TRUE(c->PreparePackage(170, kScript, 0));
        }
        return c;
    }
    // A controller without a package folder gives a null text, which turns into an empty string
    // here. The copy outlives the local d.
    std::wstring PackageDir(CSetupController* c)
    {
        MultiCodeString d;
        c->GetPackageDir(d);
        return d.GetWide() ? d.GetWide() : L"";
    }
    // Read when the fixture is constructed, before a test body can change TMP, so TearDown has the
    // original value to put back.
    std::wstring m_tmp = [] {
        wchar_t v[MAX_PATH] = L"";
        DWORD n = GetEnvironmentVariableW(L"TMP", v, MAX_PATH);
        // The call returns 0 for an unset variable and the needed size, MAX_PATH or more, for one
        // that does not fit; both give an empty string.
        return n && n < MAX_PATH ? std::wstring(v) : std::wstring();
    }();
};
}

TEST(EarlierCommandLine, Table)
{
    // The program's own name counts as well: one ending in uninstall.exe, in any case, selects the
    // launcher mode, unless a switch such as /REPAIR names another mode. Switches are compared
    // without regard to case.
    struct Case {
        std::vector<const wchar_t*> args;
        const wchar_t* program;
        SetupMode mode;
        uint32_t silent;
    } cases[] = {
        {{}, L"C:\\dl\\setup.exe", SETUP_MODE_INSTALL, 0},
        {{L"/UNINSTALL_COPY"}, L"C:\\dl\\setup.exe", SETUP_MODE_INSTALL, 0},  // no such switch here
        {{L"/uninstall_copy", L"/s"}, L"C:\\dl\\setup.exe", SETUP_MODE_INSTALL, 1},
        {{L"/UNINSTALL_COPY"}, L"C:\\P\\Uninstall.exe", SETUP_MODE_UNINSTALL_LAUNCHER, 0},
        {{L"/uninstall", L"/s"}, L"C:\\dl\\setup.exe", SETUP_MODE_UNINSTALL, 1},
        {{L"-S", L"/UNINSTALL_COPY", L"/Repair"}, L"C:\\dl\\setup.exe", SETUP_MODE_REPAIR, 1},
        {{L"/upgrade", L"/UNINSTALL"}, L"C:\\dl\\setup.exe", SETUP_MODE_UPGRADE, 0},
        {{L"/REPAIR"}, L"C:\\P\\Uninstall.exe", SETUP_MODE_REPAIR, 0},
        {{L"/SILENT"}, L"C:\\P\\MyUNINSTALL.EXE", SETUP_MODE_UNINSTALL_LAUNCHER, 1},
    };
    for (const Case& c : cases) {
        std::vector<const wchar_t*> argv = c.args;
        argv.insert(argv.begin(), L"prog");
        SetupCommandLine cl;
        ParseSetupCommandLine(static_cast<int>(argv.size()), argv.data(), c.program, &cl);
        // Narrows the first argument for the failure message, which works because the switches are
        // ASCII. The empty list has to be tested first, as it has no element 0.
        std::string what = std::to_string(c.args.size()) + " arguments, first " +
                           (c.args.empty() ? std::string("-") : std::string(c.args[0], c.args[0] + wcslen(c.args[0])));
        EXPECT_EQ(cl.mode, c.mode) << what;
        EXPECT_EQ(cl.silent, c.silent) << what;
        // Stays 0 even in the rows that pass /UNINSTALL_COPY, since this build ignores that
        // switch.
        EXPECT_EQ(cl.uninstallCopy, 0u) << what;
    }
}

TEST_F(EarlierController, PackageFolderPatternAndASecondRunInTheSameSecond)
{
    // The first controller uses up one 7FFF and makes that folder. The second draws 7FFF again,
    // finds the folder taken and goes on to 1234.
    g_draws = {0x7FFF, 0x7FFF, 0x1234};
    g_drawn = 0;
    SetTempNameRandom(Draws);
    // Has to stay alive while the second controller prepares; deleting it would free the name and
    // there would be no clash.
    CSetupController* a = Make();
    CSetupController* b = Make();
    std::wstring da = PackageDir(a), db = PackageDir(b);
    EXPECT_EQ(da, Temp() + L"BriselV2Package_00007FFF\\");
    EXPECT_EQ(db, Temp() + L"BriselV2Package_00001234\\") << "another folder, never the first run's";
    EXPECT_NE(GetFileAttributesW((db + L"PackageFiles\\SetupScript.xml").c_str()), INVALID_FILE_ATTRIBUTES);
    delete b;
    EXPECT_EQ(GetFileAttributesW(db.c_str()), INVALID_FILE_ATTRIBUTES) << "cleaned up";
    EXPECT_NE(GetFileAttributesW(da.c_str()), INVALID_FILE_ATTRIBUTES) << "the other run's folder stays";
    delete a;

    SetTempNameRandom(nullptr);
    CSetupController* c = Make();
    std::wstring dc = PackageDir(c);
    // 25 is 16 characters of "BriselV2Package_", 8 hexadecimal digits and the closing backslash.
    // Asserted because the checks below cut the text at these positions.
    ASSERT_EQ(dc.size(), Temp().size() + 25) << std::string(dc.begin(), dc.end());
    EXPECT_EQ(dc.compare(0, Temp().size() + 16, Temp() + L"BriselV2Package_"), 0);
    // The largest draw is 0x7FFF, which fills only four of the eight digits, so the upper four are
    // zeros.
    EXPECT_EQ(dc.substr(Temp().size() + 16, 4), L"0000");
    EXPECT_LE(wcstoul(dc.substr(Temp().size() + 16, 8).c_str(), nullptr, 16), 0x7FFFul);
    EXPECT_EQ(dc.back(), L'\\');
    delete c;
}

TEST_F(EarlierController, TemporaryFolderWhereNothingCanBeMadeFailsThePreparation)
{
    // The system's temporary folder names a folder below a file.
    std::wstring file = Temp() + L"qv_earlier_tmp_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // GetTempPathW looks at TMP first. The path leads through a plain file, so no folder can be
    // created there, whatever rights the test has.
    SetEnvironmentVariableW(L"TMP", (file + L"\\sub").c_str());
    // The preparation is left out here, because Make would report its failure as an error while
    // this test requires it.
    CSetupController* c = Make({}, false);
    EXPECT_FALSE(c->PreparePackage(170, kScript, 0));
    EXPECT_EQ(PackageDir(c), L"") << "no package folder kept";
    delete c;
    DeleteFileW(file.c_str());
}

TEST_F(EarlierController, SecondInstanceIsRefused)
{
    CSetupController* a = Make({}, false);
    CSetupController* b = Make({}, false);
    // The process id keeps the name apart from that of another test process, which would otherwise
    // count as the first instance.
    std::string name = "QvEarlierLock" + std::to_string(GetCurrentProcessId());
    EXPECT_TRUE(a->CheckSingleInstance(name.c_str()));
    EXPECT_FALSE(b->CheckSingleInstance(name.c_str())) << "the mutex existed: another instance";
    delete a;
    // Also shows that the refused attempt left no handle open in this controller: a handle of its
    // own would keep the mutex in existence and the second try would fail too.
    EXPECT_TRUE(b->CheckSingleInstance(name.c_str())) << "free again once the holder cleaned up";
    delete b;
}

TEST_F(EarlierController, RunWithoutIconRefreshAndUninstallRunsDeleteTheProgram)
{
    CSetupController* c = Make();
    EXPECT_TRUE(c->RunActions(nullptr, nullptr));
    EXPECT_EQ(g_refreshes, 0);
    // Called explicitly so that the count can be checked while the controller still exists.
    c->Cleanup();
    EXPECT_EQ(g_selfDeletes, 0) << "an installation never deletes itself";
    delete c;

    CSetupController* u = Make({L"/UNINSTALL"});
    // Switching self-deletion off has no effect on this run: the count below still has to reach 1.
    u->SetSelfDeleteAllowed(0);
    EXPECT_TRUE(u->RunActions(nullptr, nullptr));
    u->Cleanup();
    EXPECT_EQ(g_selfDeletes, 1) << "every uninstall-mode run deletes the running program";
    delete u;
    // The destructor comes after an explicit Cleanup and must not ask for the deletion a second
    // time.
    EXPECT_EQ(g_selfDeletes, 1) << "once";
    EXPECT_EQ(g_refreshes, 0);
}
