// test-prefixes: win64 win32
// test-depends: fixture_child
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/base/error_codes.h"
#include "setup/osutil/process_control.h"
#include "tests/fixtures/fixture_support.h"
#include "tests/setup/osutil/process_children.h"

namespace {

// The program's name and folder both contain a blank, and the path is accepted with or without
// quotes. A hidden run gives the child show state 0, a visible one 1.
TEST_F(Children, RunProgramShowStateWaitAndQuotedPaths)
{
    std::wstring exe = Copy(L"child prog.exe");
    struct Case {
        bool quoted;
        int hidden;
        const char* show;
    } cases[] = {{false, 1, "0"}, {true, 1, "0"}, {true, 0, "1"}};
    for (const Case& c : cases) {
        std::wstring marker = dir_ + L"\\" + fixture::UniqueName(L"run marker") + L".txt";
        // The marker path is quoted because the folder's name has a blank and would otherwise
        // split into two arguments.
        std::wstring params = L"-marker \"" + marker + L"\" -exit 3";
        std::wstring src = c.quoted ? L"\"" + exe + L"\"" : exe;
        // The child exits with 3 but 0 is expected: the result tells whether the program was run,
        // not how it ended.
        ASSERT_EQ(RunProgram(src.c_str(), params.c_str(), c.hidden, INFINITE), 0u);
        /* Waited: the child has written its last line. */
        std::string m = fixture::ReadMarker(marker);
        EXPECT_NE(m.find("\nend\n"), std::string::npos) << m;
        EXPECT_EQ(fixture::MarkerLine(m, "show"), c.show);
        EXPECT_NE(fixture::MarkerLine(m, "cmdline").find(fixture::Utf8(params)), std::string::npos) << m;
    }
}

TEST_F(Children, RunProgramWithoutOrWithShortWaitReturnsWhileChildRuns)
{
    std::wstring exe = Copy(L"held.exe");
    // 0 does not wait at all, and 200 ms runs out while the child is still held. Running into the
    // time limit counts as success.
    for (DWORD wait : {0u, 200u}) {
        std::wstring marker = dir_ + L"\\" + fixture::UniqueName(L"m") + L".txt";
        std::wstring params = L"-hold " + held_->EventName() + L" -marker \"" + marker + L"\"";
        // The first round ends by releasing its child, so the event has to be made ready again
        // before the next child can be held by it.
        held_->Rearm();
        ASSERT_EQ(RunProgram(exe.c_str(), params.c_str(), 1, wait), 0u);
        // RunProgram may return before the child has written anything, so the marker is polled
        // until the window line shows that it is up.
        std::string m = fixture::WaitForMarker(marker, "window=");
        ASSERT_NE(m.find("window="), std::string::npos);
        EXPECT_EQ(m.find("end"), std::string::npos) << "the child cannot end before the event";
        held_->Release();
        EXPECT_NE(fixture::WaitForMarker(marker, "end").find("end"), std::string::npos);
    }
}

TEST(RunProgram, Failures)
{
    EXPECT_EQ(RunProgram(nullptr, nullptr, 1, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RunProgram(L"", L"x", 1, 0), CL_ERR_INVALID_PARAM);
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    // GetTempPathW ends its result in a backslash. This folder exists and only the file is
    // missing; further down the folder is missing too, which gives a different error.
    std::wstring missing = tmp + fixture::UniqueName(L"none") + L".exe";
    EXPECT_EQ(RunProgram(missing.c_str(), nullptr, 1, INFINITE), (uint32_t)ERROR_FILE_NOT_FOUND);
    missing = L"C:\\" + fixture::UniqueName(L"no such dir") + L"\\none.exe";
    EXPECT_EQ(RunProgram(missing.c_str(), nullptr, 1, INFINITE), (uint32_t)ERROR_PATH_NOT_FOUND);
}

TEST_F(Children, KillByFullPathEndsOnlyThatImage)
{
    std::wstring name = fixture::UniqueName(L"tool") + L".exe";
    std::wstring here = Copy(name), there = Copy(name, true);
    PROCESS_INFORMATION a = Hold(here), b = Hold(here), other = Hold(there);
    // An upper-cased path must still find the processes: the comparison ignores case.
    std::wstring upper = here;
    CharUpperW(&upper[0]);
    ASSERT_EQ(KillProcessByPath(upper.c_str()), 0u);
    EXPECT_TRUE(Ends(a.hProcess));
    EXPECT_TRUE(Ends(b.hProcess));
    EXPECT_TRUE(Running(other.hProcess)) << "same name, other folder";
    // Hold starts its children with -exit 7, so a child that ended by itself would leave 7.
    // Starting the variable at 7 makes a failed query fail the check as well.
    DWORD code = 7;
    GetExitCodeProcess(a.hProcess, &code);
    EXPECT_EQ(code, 0u) << "terminated, not ended by itself";
}

TEST_F(Children, KillByBareNameEndsEveryProcessOfThatName)
{
    std::wstring name = fixture::UniqueName(L"tool") + L".exe";
    std::wstring unrelated = Copy(fixture::UniqueName(L"other") + L".exe");
    // The two copies share a name but lie in different folders; a name without a folder has to
    // reach both.
    PROCESS_INFORMATION a = Hold(Copy(name)), b = Hold(Copy(name, true)), c = Hold(unrelated);
    CharUpperW(&name[0]);
    ASSERT_EQ(KillProcessByPath(name.c_str()), 0u);
    EXPECT_TRUE(Ends(a.hProcess));
    EXPECT_TRUE(Ends(b.hProcess));
    EXPECT_TRUE(Running(c.hProcess));
}

TEST_F(Children, KillNamingNoImageOrItselfEndsNothing)
{
    PROCESS_INFORMATION a = Hold(Copy(fixture::UniqueName(L"keep") + L".exe"));
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring selfName = wcsrchr(self, L'\\') + 1;
    // The two library names are modules, not the image of a process. The last two name this test
    // program, which must leave itself running. Finding nothing to end still returns 0.
    for (const wchar_t* p : {L"kernel32.dll", L"C:\\windows\\system32\\kernel32.dll", (const wchar_t*)self,
                             selfName.c_str()})
        EXPECT_EQ(KillProcessByPath(p), 0u) << fixture::Utf8(p);
    EXPECT_TRUE(Running(a.hProcess));
    EXPECT_EQ(KillProcessByPath(nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(KillProcessByPath(L""), CL_ERR_INVALID_PARAM);
}

/* More than 1024 processes: the list grows until the system leaves room. */
std::vector<DWORD> g_askedBytes;
DWORD g_victim;
// Stands in for the system's process list. Up to 8192 bytes it fills the whole buffer, which looks
// like a list cut short, so the caller has to ask again with more room; at 16384 bytes it returns
// 5 ids and leaves space over.
BOOL WINAPI BigEnum(DWORD* ids, DWORD bytes, DWORD* returned)
{
    g_askedBytes.push_back(bytes);
    DWORD n = bytes / sizeof(DWORD), fill = bytes <= 8192 ? n : 5;
    for (DWORD i = 0; i < fill; ++i)
        ids[i] = GetCurrentProcessId();
    // The other ids are this process's own, which is never ended. The victim sits in the last
    // slot, so it is found only if the list is read to its end.
    ids[fill - 1] = g_victim;
    *returned = fill * sizeof(DWORD);
    return TRUE;
}
// The last error is set because KillProcessByPath is expected to hand it back as its result.
BOOL WINAPI FailingEnum(DWORD*, DWORD, DWORD*)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

TEST_F(Children, KillListsBeyondOneThousandProcessesAndReportsListFailure)
{
    std::wstring name = fixture::UniqueName(L"many") + L".exe";
    PROCESS_INFORMATION a = Hold(Copy(name));
    g_victim = a.dwProcessId;
    // Only the listing is replaced. The terminate hook stays null, and the child must still really
    // end.
    ProcessControlHooks hooks = {nullptr, BigEnum};
    SetProcessControlHooks(&hooks);
    EXPECT_EQ(KillProcessByPath(name.c_str()), 0u);
    // Room for 1024, 2048 and 4096 ids: the buffer doubles until the list no longer fills it.
    EXPECT_EQ(g_askedBytes, (std::vector<DWORD>{4096, 8192, 16384}));
    EXPECT_TRUE(Ends(a.hProcess));

    hooks.enumProcesses = FailingEnum;
    SetProcessControlHooks(&hooks);
    EXPECT_EQ(KillProcessByPath(name.c_str()), (uint32_t)ERROR_ACCESS_DENIED);
}

TEST_F(Children, KillByIdClosesTheWindowProcess)
{
    std::wstring title = fixture::UniqueName(L"QvKillWindow");
    PROCESS_INFORMATION a = Hold(Copy(L"windowed.exe"), L"-window " + title);
    // The child reports its window handle as hexadecimal text. Window handles have 32 significant
    // bits even in 64-bit programs, so strtoul is wide enough.
    HWND fromMarker = (HWND)(ULONG_PTR)strtoul(fixture::MarkerLine(lastMarker_, "window").c_str(), nullptr, 16);
    ASSERT_NE(fromMarker, nullptr) << lastMarker_;
    EXPECT_EQ(FindProcessTopWindow(a.dwProcessId), fromMarker);
    // The unique title finds the window by a second route, independent of the process id lookup.
    EXPECT_EQ(FindWindowW(nullptr, title.c_str()), fromMarker);
    EXPECT_EQ(KillProcessById(a.dwProcessId), TRUE);
    EXPECT_TRUE(Ends(a.hProcess));
    EXPECT_EQ(FindProcessTopWindow(a.dwProcessId), nullptr);
}

TEST_F(Children, KillByIdEndsOnlyThatProcessAndNeverItself)
{
    std::wstring exe = Copy(L"same.exe");
    PROCESS_INFORMATION a = Hold(exe), b = Hold(exe);
    EXPECT_EQ(KillProcessById(a.dwProcessId), TRUE);
    EXPECT_TRUE(Ends(a.hProcess));
    EXPECT_TRUE(Running(b.hProcess));
    // Refused with FALSE. Had it gone through, the test program itself would end here.
    EXPECT_EQ(KillProcessById(GetCurrentProcessId()), FALSE);
    EXPECT_EQ(KillProcessById(0x7FFFFFF0u), FALSE);
    EXPECT_EQ(FindProcessTopWindow(0x7FFFFFF0u), nullptr);
}

// Makes every termination through the hook fail, so that KillProcessById has to take its fallback.
BOOL WINAPI RefuseTerminate(HANDLE, UINT)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

/* When terminating fails, the system's taskkill ends the process, and a
 * taskkill.exe in the current folder is never the one started. */
TEST_F(Children, KillByIdFallsBackToSystemTaskkill)
{
    PROCESS_INFORMATION a = Hold(Copy(L"stubborn.exe"));
    // A copy of the child under the tool's name, in the folder that becomes the current one. A
    // bare name given to CreateProcessW would be searched for there before the system folder.
    std::wstring planted = Copy(L"taskkill.exe", true);
    std::wstring plantedMarker = dir_ + L"\\planted.txt";
    wchar_t oldDir[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, oldDir);
    ASSERT_TRUE(SetCurrentDirectoryW((dir_ + L"\\sub").c_str()));
    // Processes inherit the environment when they start, so this reaches whatever is started from
    // here on, but not the child already held.
    SetEnvironmentVariableW(L"FIXTURE_CHILD_MARKER", plantedMarker.c_str());
    ProcessControlHooks hooks = {RefuseTerminate, nullptr};
    SetProcessControlHooks(&hooks);

    EXPECT_EQ(KillProcessById(a.dwProcessId), TRUE);
    EXPECT_TRUE(Ends(a.hProcess));

    SetProcessControlHooks(nullptr);
    SetEnvironmentVariableW(L"FIXTURE_CHILD_MARKER", nullptr);
    // Windows does not remove a folder that is a process's current one, so the test has to leave
    // sub before TearDown deletes it.
    SetCurrentDirectoryW(oldDir);
    EXPECT_EQ(GetFileAttributesW(plantedMarker.c_str()), INVALID_FILE_ATTRIBUTES);
}

bool DebugPrivilegeEnabled()
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    LUID luid;
    LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &luid);
    DWORD size = 0;
    // This first call is meant to fail: it just reports how many bytes the privilege list takes,
    // and the second call fills a buffer of that size.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buf(size);
    bool on = false;
    if (GetTokenInformation(token, TokenPrivileges, buf.data(), size, &size)) {
        TOKEN_PRIVILEGES* tp = reinterpret_cast<TOKEN_PRIVILEGES*>(buf.data());
        // A privilege is identified by both halves of its LUID. One that the token does not hold
        // is never met, and the answer stays false.
        for (DWORD i = 0; i < tp->PrivilegeCount; ++i)
            if (tp->Privileges[i].Luid.LowPart == luid.LowPart && tp->Privileges[i].Luid.HighPart == luid.HighPart)
                on = (tp->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    CloseHandle(token);
    return on;
}

TEST(SetProcessPrivilege, SwitchesTheTokenAndRefusesUnknownNames)
{
    // Switched off first, so that the later check for "enabled" cannot pass on a state the process
    // started with. Windows can enable only privileges the token already holds, so the test needs
    // an account that has this one.
    EXPECT_EQ(SetProcessPrivilege(L"SeDebugPrivilege", 0), TRUE);
    EXPECT_FALSE(DebugPrivilegeEnabled());
    EXPECT_EQ(SetProcessPrivilege(L"SeDebugPrivilege", 1), TRUE);
    EXPECT_TRUE(DebugPrivilegeEnabled());
    EXPECT_EQ(SetProcessPrivilege(L"SeNoSuchPrivilege", 1), FALSE);
    EXPECT_EQ(SetProcessPrivilege(nullptr, 1), FALSE);
    EXPECT_EQ(SetProcessPrivilege(L"", 1), FALSE);
}

} // namespace
