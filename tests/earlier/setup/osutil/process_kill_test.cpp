// test-prefixes: win64 win32
// test-depends: fixture_child
// Ending processes in the earlier build: by image path or bare name, by id
// (asked to close through the window first), never the test itself, and the
// error of a termination that failed; "KillProcess" passes them on.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "common/base/error_codes.h"
#include "setup/actions/process_actions.h"
#include "setup/osutil/process_control.h"
#include "tests/fixtures/fixture_support.h"
#include "tests/setup/actions/action_script.h"
#include "tests/setup/osutil/process_children.h"

namespace {

class EarlierKill : public Children {
protected:
    // Starts from 0xFFFF so that a failed query is not mistaken for exit code 0. A process that is
    // still running gives STILL_ACTIVE, 259.
    static DWORD ExitCode(HANDLE h)
    {
        DWORD code = 0xFFFF;
        GetExitCodeProcess(h, &code);
        return code;
    }
};

TEST_F(EarlierKill, ByPathTable)
{
    // "Here" is the copy whose path is given and "there" a copy with the same file name at another
    // path. A full path ends the first alone, a bare name ends both.
    struct Case {
        const wchar_t* how;  // "full", "upper full", "bare", "upper bare"
        bool herePathEnds, thereEnds;
    } cases[] = {
        {L"full", true, false}, {L"upper full", true, false}, {L"bare", true, true}, {L"upper bare", true, true},
    };
    for (const Case& c : cases) {
        // A fresh name for each row keeps a kill by bare name away from every process but this
        // row's own.
        std::wstring name = fixture::UniqueName(L"tool") + L".exe";
        std::wstring here = Copy(name), there = Copy(name, true);
        std::wstring unrelated = Copy(fixture::UniqueName(L"other") + L".exe");
        PROCESS_INFORMATION a = Hold(here), b = Hold(there), u = Hold(unrelated);
        std::wstring how = c.how, arg = how.find(L"full") != std::wstring::npos ? here : name;
        // Changes the string in place. The files keep their lower-case names, so the upper-case
        // rows pass only if case is ignored.
        if (how.find(L"upper") != std::wstring::npos)
            CharUpperW(&arg[0]);
        EXPECT_EQ(KillProcessByPath(arg.c_str()), 0u) << fixture::Utf8(how);
        EXPECT_EQ(WaitForSingleObject(a.hProcess, 5000) == WAIT_OBJECT_0, c.herePathEnds) << fixture::Utf8(how);
        // Where the second copy must survive, this waits out the full second, so a late end would
        // still be noticed.
        EXPECT_EQ(WaitForSingleObject(b.hProcess, 1000) == WAIT_OBJECT_0, c.thereEnds) << fixture::Utf8(how);
        EXPECT_TRUE(fixture::Running(u.hProcess)) << fixture::Utf8(how);
        EXPECT_EQ(ExitCode(a.hProcess), 0u) << "terminated with exit code 0";
        // Each row starts with a new holder, so its children do not mix with those of the row
        // before.
        held_.reset(new fixture::HeldChildren);
    }
    EXPECT_EQ(KillProcessByPath(nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(KillProcessByPath(L""), CL_ERR_INVALID_PARAM);
    // Many processes have this library loaded but none has it as its image. Success with nothing
    // ended shows that having no match is not an error.
    EXPECT_EQ(KillProcessByPath(L"kernel32.dll"), 0u);
}

TEST_F(EarlierKill, SurvivesAKillByItsOwnNameAndId)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The module path is a full one and so has a backslash; the name starts right after the last.
    std::wstring selfName = wcsrchr(self, L'\\') + 1;
    // By path or name the test's own process is passed over and the call still succeeds, while by
    // id the refusal shows as FALSE.
    EXPECT_EQ(KillProcessByPath(self), 0u);
    EXPECT_EQ(KillProcessByPath(selfName.c_str()), 0u);
    EXPECT_EQ(KillProcessById(GetCurrentProcessId()), FALSE);
    ActionScript s("<KillProcess Name=\"" + XmlAttribute(selfName) + "\"/>", "");
    CKillProcessAction a(s.Node(0));
    EXPECT_EQ(a.Execute(nullptr), 0u);
    SUCCEED() << "still running";
}

TEST_F(EarlierKill, ByIdEndsWindowedAndPlainProcesses)
{
    std::wstring title = fixture::UniqueName(L"QvEarlierKillWindow");
    // The first child gets a window and the second has none, so both ways of ending a process by
    // id are taken.
    PROCESS_INFORMATION w = Hold(Copy(L"windowed.exe"), L"-window " + title);
    PROCESS_INFORMATION p = Hold(Copy(L"plain.exe"));
    EXPECT_EQ(KillProcessById(w.dwProcessId), TRUE);
    EXPECT_TRUE(fixture::Ends(w.hProcess));
    EXPECT_EQ(FindProcessTopWindow(w.dwProcessId), nullptr);
    EXPECT_EQ(KillProcessById(p.dwProcessId), TRUE);
    EXPECT_TRUE(fixture::Ends(p.hProcess));
    EXPECT_EQ(ExitCode(p.hProcess), 0u);
    // An id with no process behind it; the same number is written in decimal as 2147483632 in the
    // last test.
    EXPECT_EQ(KillProcessById(0x7FFFFFF0u), FALSE);
}

// Fails the way TerminateProcess does, with the reason left in the last error, from where
// KillProcessByPath has to pick it up.
BOOL WINAPI RefuseTerminate(HANDLE, UINT)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
BOOL WINAPI FailingEnum(DWORD*, DWORD, DWORD*)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

TEST_F(EarlierKill, AFailedTerminationIsTheResultAndAFailedListToo)
{
    std::wstring name = fixture::UniqueName(L"stay") + L".exe";
    PROCESS_INFORMATION a = Hold(Copy(name));
    // A null entry keeps the system's function: here the process list is real and only the
    // termination fails, and further down it is the other way round.
    ProcessControlHooks hooks = {RefuseTerminate, nullptr};
    SetProcessControlHooks(&hooks);
    EXPECT_EQ(KillProcessByPath(name.c_str()), (uint32_t)ERROR_ACCESS_DENIED);
    // A BOOL has no room for the reason, so by id the refused termination is just FALSE.
    EXPECT_EQ(KillProcessById(a.dwProcessId), FALSE);
    EXPECT_TRUE(fixture::Running(a.hProcess));
    hooks = {nullptr, FailingEnum};
    SetProcessControlHooks(&hooks);
    EXPECT_EQ(KillProcessByPath(name.c_str()), (uint32_t)ERROR_NOT_ENOUGH_MEMORY);
    // The real functions have to be back before the action runs, as it is expected to end the
    // child that survived both failures.
    SetProcessControlHooks(nullptr);
    ActionScript s("<KillProcess Pid=\"" + std::to_string(a.dwProcessId) + "\"/>", "");
    CKillProcessAction k(s.Node(0));
    EXPECT_EQ(k.Execute(nullptr), 0u) << "an ended process is a success";
    EXPECT_TRUE(fixture::Ends(a.hProcess));
    ActionScript none("<KillProcess Pid=\"2147483632\"/>", "");
    CKillProcessAction n(none.Node(0));
    EXPECT_EQ(n.Execute(nullptr), CL_ERR_NOT_FOUND) << "no such process";
}

}
