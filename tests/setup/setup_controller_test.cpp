// The controller without a window: package preparation (all at once or on
// demand), runs with and without a progress callback, cancellation, finish
// sets, clean-up, the single-instance lock and the installed-version check.
// test-prefixes: win64 win32
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "setup/osutil/deferred_files.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/known_contents.h"
#include "setup/setup_action.h"
#include "setup/package_reader.h"
#include "setup/setup_controller.h"

namespace {
// A script action of the tests: "TestStep" with Name and Result (the code
// Execute answers; a queue in g_results overrides it per name).
std::vector<std::string> g_executed;
// Results are taken from the front, one for each Execute, so {5, 5, 0} fails twice and then
// succeeds. When the queue is empty, the Result from the script applies again.
std::map<std::string, std::vector<uint32_t>> g_results;

class CTestStepAction : public CSetupAction {
public:
    explicit CTestStepAction(CScriptNode* n) : CSetupAction(n), m_result(0) {}
    // When BeginParse answers false there is nothing to read, and rc already holds the answer to
    // return. Describe and Execute both start with Parse(0), so either may be called first.
    ClErrorCode Parse(int force) override
    {
        ClErrorCode rc;
        if (!BeginParse(force, &rc))
            return rc;
        rc = ReadRequired("Name", m_name);
        // Result is read even when Name is missing; the failure from Name is still what EndParse
        // receives.
        m_result = static_cast<uint32_t>(m_node->GetAttributeInt("Result", 0));
        return EndParse(rc);
    }
    // The wording comes from the TestStep element among the descriptions, with $[name] replaced by
    // this action's name. Without descriptions, or without that element, the answer is
    // SETUP_ERR_ITEM_MISSING and out is not touched.
    ClErrorCode Describe(CScriptNode* descriptions, CSetupContext*, MultiCodeString& out) override
    {
        ClErrorCode rc = Parse(0);
        if (rc)
            return rc;
        CScriptNode* t = descriptions ? descriptions->FindChild("TestStep") : nullptr;
        if (!t)
            return SETUP_ERR_ITEM_MISSING;
        rc = t->GetLocalizedText(out);
        out.ReplaceAll(L"$[name]", m_name.GetWide());
        return rc;
    }
    ClErrorCode Execute(CSetupContext*) override
    {
        ClErrorCode rc = Parse(0);
        if (rc)
            return rc;
        std::string name = m_name.m_ansi;
        // The name is noted before the result is chosen, so g_executed lists failed runs and
        // retries as well as successes.
        g_executed.push_back(name);
        // Indexing the map creates an empty queue for a name that has none, which then falls
        // through to m_result.
        auto& q = g_results[name];
        if (!q.empty()) {
            uint32_t r = q.front();
            q.erase(q.begin());
            return r;
        }
        return m_result;
    }

private:
    MultiCodeString m_name;
    uint32_t m_result;
};

CSetupAction* CreateTestStep(CScriptNode* n) { return new CTestStepAction(n); }

// The fakes below are plain functions that cannot hold state, so their counters and the
// administrator answer are globals, which SetUp resets.
int g_refreshes, g_errors, g_selfDeletes;
BOOL g_admin = TRUE;
BOOL FakeAdmin() { return g_admin; }
void FakeError(const wchar_t*, const wchar_t*) { ++g_errors; }
void FakeRefresh() { ++g_refreshes; }
uint32_t FakeSelfDelete(const wchar_t*) { ++g_selfDeletes; return 0; }

// The controller takes a plain function pointer, so a capturing lambda cannot be passed directly.
// Callback forwards to this one, and answers PROGRESS_CONTINUE while it is empty.
std::function<int(CProgressInfo*)> g_answer;
std::vector<std::string> g_calls;
int Callback(CProgressInfo* info, CPropertyBag*)
{
    // Each call becomes "action:phase:result:done/total", for example "TestStep:1:5:2/3" for a
    // second action of three that ended with 5. A null name is turned into an empty text first,
    // because a std::string must not be built from a null pointer.
    g_calls.push_back(std::string(info->m_actionName.m_ansi ? info->m_actionName.m_ansi : "") + ":" +
                      std::to_string(info->m_phase) + ":" + std::to_string(info->m_result) + ":" +
                      std::to_string(info->m_done) + "/" + std::to_string(info->m_total));
    return g_answer ? g_answer(info) : PROGRESS_CONTINUE;
}

const wchar_t kScript[] = L"\\PackageFiles\\SetupScript.xml";

class Controller : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive each test, so they are cleared here. The on-demand test also calls
        // this directly, once for each pass of its loop.
        g_executed.clear();
        g_results.clear();
        g_calls.clear();
        g_answer = nullptr;
        g_refreshes = g_errors = g_selfDeletes = 0;
        g_admin = TRUE;
    }
    // A controller with the test action and the seams, in the given mode.
    CSetupController* Make(std::vector<const wchar_t*> args = {}, uint32_t resource = 170)
    {
        // The caller owns the controller and must delete it; its destructor also removes the
        // package folder.
        auto* c = new CSetupController();
        CSetupController::Hooks h = {FakeAdmin, FakeError, FakeRefresh, FakeSelfDelete};
        c->SetHooks(&h);
        EXPECT_TRUE(c->RegisterAction(MultiCodeString(L"TestStep"), CreateTestStep));
        args.insert(args.begin(), L"prog");
        int launched = 0;
        EXPECT_TRUE(c->HandleArguments(static_cast<int>(args.size()), args.data(), L"C:\\dl\\setup.exe", &launched));
        EXPECT_EQ(launched, 0);
        // Resource 0 leaves the package unprepared, for tests that check PreparePackage itself or
        // must change a setting before it.
        if (resource) {
            EXPECT_TRUE(c->PreparePackage(resource, kScript, 0));
        }
        return c;
    }
};
}

TEST_F(Controller, PreparesANewPackageFolderAndCleansUpOnlyItsOwn)
{
    CSetupController* a = Make();
    CSetupController* b = Make();
    MultiCodeString da, db;
    a->GetPackageDir(da);
    b->GetPackageDir(db);
    std::wstring pa = da.GetWide(), pb = db.GetWide();
    EXPECT_NE(pa, pb) << "two runs never share a package folder";
    EXPECT_NE(pa.find(L"TamsinPackage_"), std::wstring::npos);
    EXPECT_TRUE(IsDirectoryPath((pa + L"PackageFiles").c_str()));
    EXPECT_NE(GetFileAttributesW((pa + L"PackageFiles\\payload.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_STREQ(a->Context()->m_productName.GetWide(), L"Controller Test & Co");
    EXPECT_EQ(a->Context()->m_version.major, 1u);
    EXPECT_EQ(a->Context()->m_version.revision, 4u);
    // With both folders present, cleaning up one has to leave the other in place.
    EXPECT_TRUE(a->Cleanup());
    EXPECT_FALSE(IsDirectoryPath(pa.c_str()));
    EXPECT_TRUE(IsDirectoryPath(pb.c_str()));
    EXPECT_TRUE(a->Cleanup());  // a second clean-up is harmless
    delete a;
    delete b;  // the destructor cleans up too
    EXPECT_FALSE(IsDirectoryPath(pb.c_str()));
}

TEST_F(Controller, OnlyTheScriptOnRequestAndMissingItemsRefused)
{
    auto* c = Make({}, 0);
    // The last argument of 1 asks for the script alone: the package folder is made, but the
    // payload file is not written into it.
    EXPECT_TRUE(c->PreparePackage(170, kScript, 1));
    MultiCodeString d;
    c->GetPackageDir(d);
    EXPECT_EQ(GetFileAttributesW((std::wstring(d.GetWide()) + L"PackageFiles\\payload.txt").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(c->PreparePackage(170, nullptr, 0));
    EXPECT_FALSE(c->PreparePackage(170, L"", 0));
    delete c;
    auto* n = Make({}, 0);
    EXPECT_FALSE(n->PreparePackage(172, kScript, 0));  // no "Version" item
    EXPECT_FALSE(n->PreparePackage(199, kScript, 0));  // no such resource
    delete n;
}

TEST_F(Controller, RunWithoutCallbackKeepsTheFirstFailure)
{
    auto* c = Make();
    // The queue makes c succeed after b's failure, so a run that kept the last result would report
    // 0 here. Without a callback a failure does not stop the run, but it does make RunActions
    // return FALSE.
    g_results["c"] = {0};
    EXPECT_FALSE(c->RunActions(nullptr, nullptr));
    EXPECT_EQ(c->LastRunResult(), 5u);  // b failed; c's success does not hide it
    EXPECT_EQ(g_executed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(g_refreshes, 1);
    delete c;
}

TEST_F(Controller, CallbackSeesEveryPhaseAndMayLetAFailurePass)
{
    auto* c = Make();
    EXPECT_TRUE(c->RunActions(Callback, nullptr));
    // Each action is announced twice: phase 0 before it runs, not yet counted in done, and phase 1
    // afterwards with its result and done raised by one. The callback answers b's 5 with
    // PROGRESS_CONTINUE, which lets RunActions return TRUE, unlike the run without a callback.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"TestStep:0:0:0/3", "TestStep:1:0:1/3", "TestStep:0:0:1/3",
                                                 "TestStep:1:5:2/3", "TestStep:0:0:2/3", "TestStep:1:0:3/3"}));
    delete c;
}

TEST_F(Controller, RetryRunsTheSameActionAgain)
{
    auto* c = Make();
    g_results["b"] = {5, 5, 0};
    int retries = 0;
    g_answer = [&](CProgressInfo* i) {
        // The first two failures use up both retries and the third Execute takes the 0 from the
        // queue. The limit keeps the test from retrying without end if b went on failing.
        if (i->m_phase == PROGRESS_PHASE_EXECUTED && i->m_result != 0 && retries < 2) {
            ++retries;
            return PROGRESS_RETRY;
        }
        return PROGRESS_CONTINUE;
    };
    EXPECT_TRUE(c->RunActions(Callback, nullptr));
    EXPECT_EQ(g_executed, (std::vector<std::string>{"a", "b", "b", "b", "c"}));
    EXPECT_EQ(g_calls.back(), "TestStep:1:0:3/3");  // done counts b once
    delete c;
}

TEST_F(Controller, AbortBeforeTheFirstExecuteRunsNothing)
{
    auto* c = Make();
    // The first call comes before the first action runs, so the abort leaves g_executed empty.
    g_answer = [](CProgressInfo*) { return PROGRESS_ABORT; };
    EXPECT_FALSE(c->RunActions(Callback, nullptr));
    EXPECT_EQ(c->LastRunResult(), SETUP_ERR_ABORTED);
    EXPECT_TRUE(g_executed.empty());
    delete c;
}

TEST_F(Controller, AbortAfterAFailureEndsTheRun)
{
    auto* c = Make();
    // The result is still 0 in the call before an action, so this aborts only after b has failed.
    // The run then reports the abort and not b's 5.
    g_answer = [](CProgressInfo* i) { return i->m_result != 0 ? PROGRESS_ABORT : PROGRESS_CONTINUE; };
    EXPECT_FALSE(c->RunActions(Callback, nullptr));
    EXPECT_EQ(c->LastRunResult(), SETUP_ERR_ABORTED);
    EXPECT_EQ(g_executed, (std::vector<std::string>{"a", "b"}));
    delete c;
}

TEST_F(Controller, CancelStopsBeforeTheNextActionAndIsReportedAsCancelled)
{
    auto* c = Make();
    // Cancel is called while b's result is being reported, and the callback itself answers
    // PROGRESS_CONTINUE. The run must therefore notice the flag on its own before it starts c.
    g_answer = [&](CProgressInfo* i) {
        if (i->m_phase == PROGRESS_PHASE_EXECUTED && i->m_done == 2)
            c->Cancel();
        return PROGRESS_CONTINUE;
    };
    EXPECT_FALSE(c->RunActions(Callback, nullptr));
    EXPECT_EQ(c->LastRunResult(), SETUP_ERR_ABORTED);
    EXPECT_EQ(g_executed, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(c->RunFinishActions());  // the flag stays
    EXPECT_EQ(g_executed.size(), 2u);
    delete c;
}

TEST_F(Controller, UnknownElementEndsAMainRunButIsSkippedInAFinishRun)
{
    auto* c = Make({}, 171);
    EXPECT_FALSE(c->RunActions(Callback, nullptr));
    EXPECT_EQ(c->LastRunResult(), CL_ERR_NOT_FOUND);
    // The unknown element is reported with its own name and its error, printed as a signed number.
    // The done count stays at 1, as Foo was never executed.
    EXPECT_EQ(g_calls.back(), "Foo:1:-1:1/3");  // the phase is left from the action before
    EXPECT_EQ(g_executed, (std::vector<std::string>{"a"}));
    delete c;
    g_executed.clear();
    auto* m = Make();
    EXPECT_TRUE(m->RunFinishActions());
    EXPECT_EQ(g_executed, (std::vector<std::string>{"f1", "f2"}));
    delete m;
}

TEST_F(Controller, EmptySetSucceedsAndFinishStopsAtTheFirstFailure)
{
    auto* c = Make({L"/UNINSTALL"});
    // The uninstall set of this package has no main actions: the run succeeds without a single
    // callback, but still refreshes the icons once.
    EXPECT_TRUE(c->RunActions(Callback, nullptr));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(g_refreshes, 1);
    EXPECT_FALSE(c->RunFinishActions());
    // The 7 comes from u2: a finish run ends at its first failure, so u1 must have succeeded for
    // u2 to run at all.
    EXPECT_EQ(c->LastRunResult(), 7u);
    EXPECT_EQ(g_executed, (std::vector<std::string>{"u1", "u2"}));
    delete c;
}

TEST_F(Controller, RepairAndUpgradeHaveNoSets)
{
    for (const wchar_t* mode : {L"/REPAIR", L"/UPGRADE"}) {
        // SetUp runs once for the whole test, so the counter is reset for each mode. A mode
        // without a set fails, whereas a set that is present but empty succeeds.
        g_refreshes = 0;
        auto* c = Make({mode});
        EXPECT_FALSE(c->RunActions(Callback, nullptr));
        EXPECT_FALSE(c->RunFinishActions());
        EXPECT_TRUE(g_executed.empty());
        EXPECT_EQ(g_refreshes, 1);  // the main run still refreshes the icons
        delete c;
    }
}

TEST_F(Controller, WithoutAdministratorRightsNothingRuns)
{
    // The refusal is shown once through the error hook and ends the run before the first action,
    // yet the icon refresh still takes place.
    g_admin = FALSE;
    auto* c = Make();
    EXPECT_FALSE(c->RunActions(Callback, nullptr));
    EXPECT_EQ(c->LastRunResult(), CL_ERR_FAILED);
    EXPECT_EQ(g_errors, 1);
    EXPECT_TRUE(g_executed.empty());
    EXPECT_EQ(g_refreshes, 1);
    delete c;
}

TEST_F(Controller, SelfDeletionOnlyAfterAnUninstallationAndOnlyOnce)
{
    auto* i = Make();
    EXPECT_TRUE(i->Cleanup());
    EXPECT_EQ(g_selfDeletes, 0);
    delete i;
    auto* u = Make({L"/UNINSTALL_COPY"});
    EXPECT_TRUE(u->Cleanup());
    // The second Cleanup and the destructor each offer another chance to start the deletion; the
    // count of 1 shows that only the first took it. The count also covers the deleted install
    // controller, whose destructor must not add to it.
    EXPECT_TRUE(u->Cleanup());
    delete u;
    EXPECT_EQ(g_selfDeletes, 1);
    auto* off = Make({L"/UNINSTALL"});
    // With self-deletion switched off, neither Cleanup nor the destructor adds to the count,
    // although the mode is an uninstallation.
    off->SetSelfDeleteAllowed(0);
    EXPECT_TRUE(off->Cleanup());
    delete off;
    EXPECT_EQ(g_selfDeletes, 1);
}

TEST_F(Controller, SingleInstanceLock)
{
    auto* a = Make();
    auto* b = Make();
    EXPECT_TRUE(a->CheckSingleInstance(nullptr));
    EXPECT_FALSE(b->CheckSingleInstance(nullptr));
    // A null name and an empty one lead to the same lock, which a still holds. It is a's Cleanup
    // that lets go of it, so b succeeds before a is deleted.
    EXPECT_FALSE(b->CheckSingleInstance(""));
    a->Cleanup();
    EXPECT_TRUE(b->CheckSingleInstance(nullptr));
    delete a;
    delete b;
}

TEST_F(Controller, InstalledVersionFromTheUninstallEntry)
{
    auto* c = Make();
    const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{C0417A11-7E57-4C0D-9A1B-00000000C7E0}";
    // An entry left by an interrupted run would spoil the first check, so it is deleted
    // beforehand. KEY_WOW64_32KEY selects the 32-bit registry view in both the 64-bit and the
    // 32-bit build, so each works on the same place.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, 0);
    uint32_t state = 99;
    EXPECT_TRUE(c->CheckInstalledVersion(&state));
    EXPECT_EQ(state, INSTALLED_VERSION_NONE);
    const struct { const wchar_t* text; uint32_t state; } rows[] = {
        {L"1.2.3.4", INSTALLED_VERSION_SAME}, {L"1.2.3.10", INSTALLED_VERSION_NEWER},
        {L"1.2.2.40", INSTALLED_VERSION_OLDER}, {L"0.9", INSTALLED_VERSION_OLDER}};
    for (const auto& r : rows) {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &k, nullptr), 0);
        // The registry wants the size in bytes with the terminating null included, hence one more
        // character and two bytes for each.
        RegSetValueExW(k, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(r.text),
                       static_cast<DWORD>((wcslen(r.text) + 1) * 2));
        RegCloseKey(k);
        // The value 99 is reset for each row so that a check which leaves state unwritten cannot
        // pass on the result of the row before.
        state = 99;
        EXPECT_TRUE(c->CheckInstalledVersion(&state));
        EXPECT_EQ(state, r.state) << std::string(r.text, r.text + wcslen(r.text));
    }
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, 0);
    delete c;
}

// The package's files are known by their bytes in the program's file after
// the preparation; any action other than a file copy may change them, so
// the run forgets them before it.
TEST_F(Controller, PackageFilesAreKnownUntilAnActionOtherThanAFileCopyRuns)
{
    CSetupController* c = Make();
    MultiCodeString d;
    c->GetPackageDir(d);
    std::wstring file = std::wstring(d.GetWide()) + L"PackageFiles\\payload.txt";
    WIN32_FILE_ATTRIBUTE_DATA info = {};
    // Size and write time are read once, before the run. The second lookup uses the same values,
    // so its different answer comes from the controller forgetting the file, not from a changed
    // query.
    ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &info));
    KnownContents known;
    EXPECT_TRUE(FindFileContents(file.c_str(), info.nFileSizeLow, info.ftLastWriteTime, &known));
    g_results["c"] = {0};
    // The return value is ignored because b still fails with 5; what matters here is only that an
    // action other than a file copy has run.
    c->RunActions(nullptr, nullptr);
    EXPECT_FALSE(FindFileContents(file.c_str(), info.nFileSizeLow, info.ftLastWriteTime, &known));
    delete c;
}

namespace {
// Takes the place of the function that writes package files. It reports no bytes written and sets
// ERROR_DISK_FULL, the code the test later expects as the result of the run.
BOOL WINAPI DiskFull(HANDLE, const void*, DWORD, DWORD* written, OVERLAPPED*)
{
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
}

// On demand the package's files wait in the payload; before an action
// other than a file copy they are all written, and one that cannot be
// written is that action's failure: it does not run.
TEST_F(Controller, OnDemandTheFilesAreWrittenBeforeAnActionOtherThanAFileCopy)
{
    for (bool fails : {false, true}) {
        SetUp();
        CSetupController* c = Make({}, 0);
        // The setting has to be made before PreparePackage, which otherwise writes the files at
        // once. The script is still read, as the product name shows.
        c->SetExtractOnDemand(1);
        ASSERT_TRUE(c->PreparePackage(170, kScript, 0));
        EXPECT_STREQ(c->Context()->m_productName.GetWide(), L"Controller Test & Co");
        MultiCodeString d;
        c->GetPackageDir(d);
        std::wstring payload = std::wstring(d.GetWide()) + L"PackageFiles\\payload.txt";
        EXPECT_EQ(GetFileAttributesW(payload.c_str()), INVALID_FILE_ATTRIBUTES);
        // The file is not on disk but is registered as waiting, so other code can tell a deferred
        // file from one that does not exist.
        EXPECT_TRUE(IsDeferredFile(payload.c_str()));
        // The script gives b a failure of 5. The queued 0 removes it, so only a failed write can
        // make this run fail.
        g_results["b"] = {0};
        if (fails)
            SetPackageWriteFunction(DiskFull);
        BOOL ran = c->RunActions(nullptr, nullptr);
        // The normal write function is back before the checks, so the failing write covers the run
        // alone and ExtractPackageFile below can succeed.
        SetPackageWriteFunction(nullptr);
        if (fails) {
            EXPECT_FALSE(ran);
            EXPECT_EQ(c->LastRunResult(), static_cast<ClErrorCode>(ERROR_DISK_FULL));
            // Even the first action is missing from the list, because the files are written before
            // it and their failure takes the place of its result.
            EXPECT_TRUE(g_executed.empty());
            EXPECT_EQ(GetFileAttributesW(payload.c_str()), INVALID_FILE_ATTRIBUTES) << "no short file";
            // Asked for alone, as the dialog asks for its picture.
            EXPECT_TRUE(c->ExtractPackageFile(L"\\PackageFiles\\payload.txt"));
            EXPECT_FALSE(c->ExtractPackageFile(L"\\PackageFiles\\none.txt"));
        } else {
            EXPECT_TRUE(ran);
            EXPECT_EQ(g_executed, (std::vector<std::string>{"a", "b", "c"}));
            EXPECT_FALSE(IsDeferredFile(payload.c_str()));
        }
        WIN32_FILE_ATTRIBUTE_DATA info = {};
        // In the pass that succeeds, the file must exist. In the failing pass it is examined only
        // if present, after ExtractPackageFile has written it.
        if (!fails || GetFileAttributesExW(payload.c_str(), GetFileExInfoStandard, &info)) {
            ASSERT_TRUE(GetFileAttributesExW(payload.c_str(), GetFileExInfoStandard, &info));
            EXPECT_GT(info.nFileSizeLow, 0u);
        }
        delete c;
        // Deleting the controller also drops the files still waiting in its payload; otherwise the
        // failing pass could leave entries behind for later tests.
        EXPECT_EQ(DeferredFileCount(), 0u);
    }
}
