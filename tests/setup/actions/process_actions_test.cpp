// test-prefixes: win64 win32
// test-depends: fixture_child
// "KillProcess" and "StartProcess": attribute rules, descriptions, and
// their effect on fixture children; file-system redirection while a
// "KillProcess" exists.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/base/xml_document.h"
#include "setup/actions/process_actions.h"
#include "setup/setup_errors.h"
#include "tests/fixtures/fixture_support.h"
#include "tests/setup/actions/action_script.h"

namespace {

// Runs the two process elements of a setup script against real child processes. Script turns
// element text and these templates into nodes; a test wraps a node in an action and calls Parse,
// Describe or Execute on it. For the tests that run programs, the fixture supplies a temporary
// folder, copies of the child program and a holder for children that must stay alive until killed
// or released. The last test watches redirection from outside, by reading the machine type of a
// system DLL before, during and after an action's life.
const char kTemplates[] = "<KillProcess><en_us>End $[pname]</en_us></KillProcess>"
                          "<StartProcess><en_us>Run $[src]</en_us></StartProcess>";

// Actions take their nodes from this object, so each test declares the Script before the actions
// that use it.
struct Script : ActionScript {
    explicit Script(const std::string& elements, LanguageIndex language = 1)
        : ActionScript(elements, kTemplates, language)
    {
    }
};

TEST(KillProcessAction, AttributeRules)
{
    // A null description marks a row that must fail; its parse code is then also expected from
    // Describe and Execute. Name wins over Pid when both are given, but an empty Name is refused
    // even beside a valid Pid. A Pid of "0" or "none" counts as no Pid at all.
    struct Case {
        const char* element;
        ClErrorCode parse;
        const wchar_t* description;
    } cases[] = {
        {"<KillProcess Name=\"C:\\P\\tool.exe\" Pid=\"5\" os=\"os64\"/>", 0, L"End C:\\P\\tool.exe"},
        {"<KillProcess Pid=\"1234\"/>", 0, L"End 1234"},
        {"<KillProcess Name=\"\" Pid=\"1234\"/>", CL_ERR_INVALID_PARAM, nullptr},
        {"<KillProcess/>", SETUP_ERR_ITEM_MISSING, nullptr},
        {"<KillProcess Pid=\"0\"/>", SETUP_ERR_ITEM_MISSING, nullptr},
        {"<KillProcess Pid=\"none\"/>", SETUP_ERR_ITEM_MISSING, nullptr},
    };
    for (const Case& c : cases) {
        Script s(c.element);
        CKillProcessAction a(s.Node(0));
        EXPECT_EQ(a.Parse(0), c.parse) << c.element;
        EXPECT_EQ(a.IsParsed(), c.parse == 0);
        MultiCodeString out;
        EXPECT_EQ(a.Describe(s.Descriptions(), nullptr, out), c.parse);
        // Rows that parse are not executed, since Pid 1234 could belong to an unrelated process on
        // the test machine.
        if (c.description)
            EXPECT_EQ(std::wstring(out.GetWide()), c.description);
        else
            EXPECT_EQ(a.Execute(nullptr), c.parse) << "nothing runs";
    }
    CKillProcessAction orphan(nullptr);
    EXPECT_EQ(orphan.Parse(0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(orphan.Execute(nullptr), CL_ERR_INVALID_PARAM);
}

TEST(StartProcessAction, AttributeRulesDefaultsAndParseOnce)
{
    {
        Script s("<StartProcess CmdLine=\"x\"/><StartProcess Src=\"\"/>");
        // An absent Src and an empty one give different codes, so a caller can tell them apart.
        CStartProcessAction missing(s.Node(0)), empty(s.Node(1));
        EXPECT_EQ(missing.Parse(0), CL_ERR_XML_NO_ATTRIBUTE);
        EXPECT_EQ(empty.Parse(0), CL_ERR_INVALID_PARAM);
        EXPECT_FALSE(empty.IsParsed());
    }
    Script s("<StartProcess Src=\"a.exe\"/><StartProcess Src=\"b.exe\" CmdLine=\"-q\" Silent=\"FALSE\" "
             "Wait=\"no\"/>");
    CStartProcessAction a(s.Node(0)), b(s.Node(1));
    ASSERT_EQ(a.Parse(0), 0u);
    EXPECT_EQ(a.m_silent, 1u);
    EXPECT_EQ(a.m_wait, 1u);
    // Checks the pointer itself: without CmdLine there is no wide text, not even an empty string.
    EXPECT_EQ(a.m_cmdLine.m_wide, nullptr);
    ASSERT_EQ(b.Parse(0), 0u);
    // "FALSE" in capitals and "no" both read as 0, against the default of 1.
    EXPECT_EQ(b.m_silent, 0u);
    EXPECT_EQ(b.m_wait, 0u);
    EXPECT_EQ(std::wstring(b.m_cmdLine.GetWide()), L"-q");

    /* Read once: a changed attribute is seen only when forced. */
    s.Node(0)->SetAttribute("Src", "c.exe");
    s.Node(0)->SetAttribute("Wait", "false");
    ASSERT_EQ(a.Parse(0), 0u);
    EXPECT_EQ(std::wstring(a.m_src.GetWide()), L"a.exe");
    ASSERT_EQ(a.Parse(1), 0u);
    EXPECT_EQ(std::wstring(a.m_src.GetWide()), L"c.exe");
    EXPECT_EQ(a.m_wait, 0u);
    // A forced read that fails also drops the parsed state left by the earlier success.
    s.Node(0)->SetAttribute("Src", "");
    EXPECT_EQ(a.Parse(1), CL_ERR_INVALID_PARAM);
    EXPECT_FALSE(a.IsParsed());

    // $[src] expands to more than the Src text: the other attributes follow it, with the flags in
    // one spelling, so "FALSE" and "no" both come out as "false".
    MultiCodeString out;
    ASSERT_EQ(b.Describe(s.Descriptions(), nullptr, out), 0u);
    EXPECT_EQ(std::wstring(out.GetWide()), L"Run b.exe CmdLine=\"-q\" Silent=\"false\" Wait=\"false\"");
}

class ProcessActionRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fixture::NewTempDir(L"proc act");
        CreateDirectoryW((dir_ + L"\\other").c_str(), nullptr);
    }
    void TearDown() override
    {
        // The holder goes first because Windows won't delete the file of a running program, and
        // held children run from copies in dir_. Left to the destructor, it would go only after
        // TearDown.
        held_.reset();
        fixture::RemoveDir(dir_ + L"\\other");
        fixture::RemoveDir(dir_);
    }
    // A subfolder in relative must already exist, as CopyFileW creates none; SetUp makes "other"
    // for this.
    std::wstring Copy(const std::wstring& relative)
    {
        std::wstring p = dir_ + L"\\" + relative;
        EXPECT_TRUE(CopyFileW(fixture::Path(L"fixture_child.exe").c_str(), p.c_str(), FALSE));
        return p;
    }
    PROCESS_INFORMATION Hold(const std::wstring& exe) { return held_->Start(exe, dir_); }
    static bool Ends(HANDLE h) { return fixture::Ends(h); }
    static bool Running(HANDLE h) { return fixture::Running(h); }

    std::wstring dir_;
    std::unique_ptr<fixture::HeldChildren> held_{new fixture::HeldChildren};
};

TEST_F(ProcessActionRuns, StartProcessRunsQuotedSrcWithCmdLine)
{
    std::wstring exe = Copy(L"child app.exe");
    // A null silent leaves the attribute out, so the first row tests the default: hidden, show
    // value 0. "false" gives a normal window, 1.
    struct Case {
        const char* silent;
        const char* show;
    } cases[] = {{nullptr, "0"}, {"false", "1"}};
    for (const Case& c : cases) {
        std::wstring marker = dir_ + L"\\" + fixture::UniqueName(L"start marker") + L".txt";
        // The child exits with 4 while Execute must still return 0: the child's exit code is not
        // the action's result.
        std::wstring cmdLine = L"-marker \"" + marker + L"\" -exit 4";
        std::string element = "<StartProcess Src=\"" + XmlAttribute(L"\"" + exe + L"\"") + "\" CmdLine=\"" +
                              XmlAttribute(cmdLine) + "\"" + (c.silent ? std::string(" Silent=\"") + c.silent + "\"" : "") +
                              "/>";
        Script s(element);
        CStartProcessAction a(s.Node(0));
        ASSERT_EQ(a.Execute(nullptr), 0u) << element;
        std::string m = fixture::ReadMarker(marker);
        // The marker is read at once, without polling, so its "end" line proves that Execute
        // waited.
        EXPECT_NE(m.find("\nend\n"), std::string::npos) << "waited by default: " << m;
        EXPECT_EQ(fixture::MarkerLine(m, "show"), c.show);
        EXPECT_NE(fixture::MarkerLine(m, "cmdline").find(fixture::Utf8(cmdLine)), std::string::npos) << m;
    }
}

TEST_F(ProcessActionRuns, StartProcessWithoutWaitAndMissingProgram)
{
    std::wstring exe = Copy(L"held.exe");
    std::wstring marker = dir_ + L"\\nowait.txt";
    Script s("<StartProcess Src=\"" + XmlAttribute(exe) + "\" CmdLine=\"" +
             XmlAttribute(L"-hold " + held_->EventName() + L" -marker \"" + marker + L"\"") +
             "\" Wait=\"false\"/><StartProcess Src=\"" + XmlAttribute(dir_ + L"\\missing.exe") + "\"/>");
    CStartProcessAction a(s.Node(0)), missing(s.Node(1));
    ASSERT_EQ(a.Execute(nullptr), 0u);
    std::string m = fixture::WaitForMarker(marker, "window=");
    // Without proof that the child has started, the missing "end" below would mean nothing.
    ASSERT_NE(m.find("window="), std::string::npos);
    EXPECT_EQ(m.find("end"), std::string::npos) << "returned while the child holds";
    held_->Release();
    EXPECT_NE(fixture::WaitForMarker(marker, "end").find("end"), std::string::npos);
    // The Windows error of the failed start comes back unchanged as the action's code.
    EXPECT_EQ(missing.Execute(nullptr), (ClErrorCode)ERROR_FILE_NOT_FOUND);
}

TEST_F(ProcessActionRuns, KillProcessByPathNameAndPid)
{
    // The unique name keeps the kill by bare name at the end from hitting any other process.
    std::wstring name = fixture::UniqueName(L"victim") + L".exe";
    std::wstring here = Copy(name), there = Copy(L"other\\" + name);
    // Each step must end one child and spare a near match: the full path spares b, which has the
    // same name in another folder; b's Pid spares c, which runs the same file; the bare name then
    // ends c.
    PROCESS_INFORMATION a = Hold(here), b = Hold(there), c = Hold(there);
    {
        Script s("<KillProcess Name=\"" + XmlAttribute(here) + "\"/>");
        ASSERT_EQ(CKillProcessAction(s.Node(0)).Execute(nullptr), 0u);
        EXPECT_TRUE(Ends(a.hProcess));
        EXPECT_TRUE(Running(b.hProcess));
    }
    {
        Script s("<KillProcess Pid=\"" + std::to_string(b.dwProcessId) + "\"/>");
        ASSERT_EQ(CKillProcessAction(s.Node(0)).Execute(nullptr), 0u);
        EXPECT_TRUE(Ends(b.hProcess));
        EXPECT_TRUE(Running(c.hProcess));
    }
    {
        // The number is valid, so the action gets past parsing and fails in the lookup, with a
        // code other than the one for a missing Pid.
        Script s("<KillProcess Pid=\"2147483632\"/>");
        EXPECT_EQ(CKillProcessAction(s.Node(0)).Execute(nullptr), CL_ERR_NOT_FOUND) << "no such process";
    }
    {
        Script s("<KillProcess Name=\"" + XmlAttribute(name) + "\"/>");
        ASSERT_EQ(CKillProcessAction(s.Node(0)).Execute(nullptr), 0u);
        EXPECT_TRUE(Ends(c.hProcess));
    }
}

/* The machine of the system folder's kernel32.dll as this process sees it:
 * 0x8664 while redirection is off on 64-bit Windows, else 0x14C. */
WORD SystemKernelMachine()
{
    wchar_t w[MAX_PATH];
    GetSystemWindowsDirectoryW(w, MAX_PATH);
    HANDLE f = CreateFileW((std::wstring(w) + L"\\System32\\kernel32.dll").c_str(), GENERIC_READ, FILE_SHARE_READ,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    // 0 matches neither expected machine value, so a failed open fails the test.
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    BYTE buf[4096];
    DWORD got = 0;
    ReadFile(f, buf, sizeof(buf), &got, nullptr);
    CloseHandle(f);
    // Offset 0x3C holds the position of the PE header, whose 4-byte signature is followed by the
    // 2-byte machine field. With a header at 240, the field takes bytes 244 and 245, so at least
    // 246 must have been read.
    DWORD pe = *reinterpret_cast<DWORD*>(buf + 0x3C);
    return pe + 6 <= got ? *reinterpret_cast<WORD*>(buf + pe + 4) : 0;
}

TEST(ProcessActions, RedirectionIsOffWhileKillProcessExists)
{
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    Script s("<KillProcess Name=\"x.exe\"/><StartProcess Src=\"x.exe\"/>");
    // This baseline presumes a 32-bit test process, for which System32 leads to 32-bit DLLs on
    // either kind of Windows.
    EXPECT_EQ(SystemKernelMachine(), 0x14C);
    {
        CStartProcessAction start(s.Node(1));
        EXPECT_EQ(SystemKernelMachine(), 0x14C) << "StartProcess leaves redirection alone";
    }
    {
        // Creating the action is enough to switch redirection off; neither Parse nor Execute is
        // called. Destroying it must restore the old state, as the last check shows.
        std::unique_ptr<CSetupAction> kill(CreateKillProcessAction(s.Node(0)));
        EXPECT_EQ(SystemKernelMachine(), wow64 ? 0x8664 : 0x14C);
    }
    EXPECT_EQ(SystemKernelMachine(), 0x14C);
}

} // namespace
