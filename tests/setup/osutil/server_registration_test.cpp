// test-prefixes: win64 win32
// test-depends: fixture_child fixture_com_server fixture_com_server64 fixture_exe_server
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/base/error_codes.h"
#include "setup/osutil/server_registration.h"
#include "tests/fixtures/fixture_support.h"

namespace {

// A failed query counts as "no", the same answer as for a process that runs natively.
bool Wow64()
{
    BOOL w = FALSE;
    return IsWow64Process(GetCurrentProcess(), &w) && w;
}

// In a 32-bit process on 64-bit Windows the 32-bit tool lies in SysWOW64 and the 64-bit one in
// System32. Everywhere else System32 is used and native64 makes no difference. The quotes are part
// of the result, ready to be put in front of the arguments.
std::wstring Regsvr32(bool native64)
{
    wchar_t w[MAX_PATH];
    GetSystemWindowsDirectoryW(w, MAX_PATH);
    return L"\"" + std::wstring(w) + (Wow64() && !native64 ? L"\\SysWOW64" : L"\\System32") + L"\\regsvr32.exe\"";
}

// The ending of the path decides: .exe in either case is called directly with its own switch,
// anything else goes through regsvr32. In C:\P.exe\lib the .exe belongs to a folder, so the file
// counts as a library.
TEST(ServerCommand, ProgramsAndLibraries)
{
    struct Case {
        const wchar_t* path;
        int is64, doRegister;
        std::wstring expected;
    } cases[] = {
        {L"C:\\P\\srv.exe", 0, 1, L"\"C:\\P\\srv.exe\" /regserver"},
        {L"C:\\P\\SRV.EXE", 1, 0, L"\"C:\\P\\SRV.EXE\" /unregserver"},
        {L"C:\\P.exe\\lib", 0, 1, Regsvr32(false) + L" /s \"C:\\P.exe\\lib\""},
        {L"C:\\P Q\\a.dll", 0, 1, Regsvr32(false) + L" /s \"C:\\P Q\\a.dll\""},
        {L"C:\\P\\a.ocx", 0, 0, Regsvr32(false) + L" /u  /s \"C:\\P\\a.ocx\""},
    };
    for (const Case& c : cases) {
        wchar_t out[SERVER_COMMAND_MAX];
        ASSERT_EQ(BuildServerRegistrationCommand(c.path, c.is64, c.doRegister, out, SERVER_COMMAND_MAX), 0u);
        // Case is ignored because the Windows folder may be spelled differently by the code under
        // test.
        EXPECT_EQ(_wcsicmp(out, c.expected.c_str()), 0) << fixture::Utf8(out);
    }
    wchar_t out[SERVER_COMMAND_MAX];
    // A 64-bit library is accepted only in a 32-bit process on 64-bit Windows. The SRV.EXE case
    // above passes the same flag and works everywhere, so the limit concerns libraries alone.
    uint32_t r = BuildServerRegistrationCommand(L"C:\\P\\a.dll", 1, 1, out, SERVER_COMMAND_MAX);
    if (Wow64()) {
        ASSERT_EQ(r, 0u);
        EXPECT_EQ(_wcsicmp(out, (Regsvr32(true) + L" /s \"C:\\P\\a.dll\"").c_str()), 0);
    } else {
        EXPECT_EQ(r, CL_ERR_NOT_SUPPORTED);
    }
}

TEST(ServerCommand, RefusesWhatWouldChangeTheCommand)
{
    wchar_t out[SERVER_COMMAND_MAX];
    /* "\"" + path + "\" /unregserver" is exactly the longest command line. */
    std::wstring longest = L"C:\\" + std::wstring(SERVER_COMMAND_MAX - 1 - 15 - 3 - 4, L'a') + L".exe";
    EXPECT_EQ(BuildServerRegistrationCommand(longest.c_str(), 0, 0, out, SERVER_COMMAND_MAX), 0u);
    std::wstring tooLong = L"C:\\a" + longest.substr(3);
    EXPECT_EQ(BuildServerRegistrationCommand(tooLong.c_str(), 0, 0, out, SERVER_COMMAND_MAX), CL_ERR_BAD_LENGTH);
    // The quote inside the path would end the quoted part early and turn /i:x into an argument of
    // its own.
    EXPECT_EQ(BuildServerRegistrationCommand(L"C:\\a\" /i:x \"b.dll", 0, 1, out, SERVER_COMMAND_MAX),
              CL_ERR_INVALID_PARAM);
    // The command needs 21 characters and a null, far more than the 10 offered. A buffer that is
    // too small has its own error, apart from a command over the fixed maximum.
    EXPECT_EQ(BuildServerRegistrationCommand(L"C:\\a.exe", 0, 1, out, 10), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(BuildServerRegistrationCommand(nullptr, 0, 1, out, SERVER_COMMAND_MAX), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(BuildServerRegistrationCommand(L"C:\\a.exe", 0, 1, nullptr, 10), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RegisterServer(nullptr, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(UnregisterServer(L"", 0), CL_ERR_INVALID_PARAM);
}

/* Copies of the server fixtures under unique names in a temporary folder. */
class Servers : public ::testing::Test {
protected:
    // The space in the folder name makes every registration depend on correct quoting of the path.
    void SetUp() override { dir_ = fixture::NewTempDir(L"reg srv"); }
    void TearDown() override
    {
        // The wait set by the timeout test outlasts that test, so it is reset after each one.
        SetServerRegistrationWait(0);
        for (const std::wstring& k : keys_) {
            // A failed test may have left its key in either registry view, so both are tried. The
            // results are ignored, as the key is normally gone already.
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, k.c_str(), KEY_WOW64_32KEY, 0);
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, k.c_str(), KEY_WOW64_64KEY, 0);
        }
        fixture::RemoveDir(dir_);
    }
    /* Copies fixture as stem_N.ext; *key receives its registry key. */
    std::wstring Copy(const wchar_t* fixtureFile, const wchar_t* stem, const wchar_t* ext, std::wstring* key = nullptr)
    {
        std::wstring name = fixture::UniqueName(stem);
        std::wstring p = dir_ + L"\\" + name + ext;
        // EXPECT is used because a fatal assertion can only stand in a function returning void.
        EXPECT_TRUE(CopyFileW(fixture::Path(fixtureFile).c_str(), p.c_str(), FALSE)) << fixture::Utf8(p);
        // Noted before anything is registered, so TearDown can remove the key however the test
        // ends.
        keys_.push_back(fixture::ServerKey(name));
        if (key)
            *key = keys_.back();
        return p;
    }
    std::wstring dir_;
    std::vector<std::wstring> keys_;
};

TEST_F(Servers, LibraryAndProgramLeaveAndRemoveTheirKeysIn32BitView)
{
    std::wstring dllKey, exeKey;
    std::wstring dll = Copy(L"fixture_com_server.dll", L"qv com", L".dll", &dllKey);
    std::wstring exe = Copy(L"fixture_exe_server.exe", L"qvexe", L".exe", &exeKey);
    for (auto& s : {std::make_pair(dll, dllKey), std::make_pair(exe, exeKey)}) {
        ASSERT_EQ(RegisterServer(s.first.c_str(), 0), 0u) << fixture::Utf8(s.first);
        EXPECT_TRUE(fixture::KeyExists(s.second, KEY_WOW64_32KEY));
        if (Wow64()) {
            EXPECT_FALSE(fixture::KeyExists(s.second, KEY_WOW64_64KEY));
        }
        ASSERT_EQ(UnregisterServer(s.first.c_str(), 0), 0u);
        EXPECT_FALSE(fixture::KeyExists(s.second, KEY_WOW64_32KEY));
    }
}

TEST_F(Servers, SixtyFourBitLibraryUsesThe64BitView)
{
    std::wstring key;
    if (GetFileAttributesW(fixture::Path(L"fixture_com_server64.dll").c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "fixture_com_server64.dll was not built (no 64-bit compiler)";
    std::wstring dll = Copy(L"fixture_com_server64.dll", L"qvcom64", L".dll", &key);
    if (!Wow64()) {
        EXPECT_EQ(RegisterServer(dll.c_str(), 1), CL_ERR_NOT_SUPPORTED);
        return;
    }
    /* As while a file action exists: System32 is the 64-bit folder. */
    void* old = nullptr;
    // Redirection is off for this thread until it is reverted. The results are therefore collected
    // in variables and checked afterwards: an ASSERT in between would leave the test with
    // redirection still off.
    ASSERT_TRUE(Wow64DisableWow64FsRedirection(&old));
    uint32_t reg = RegisterServer(dll.c_str(), 1);
    bool in64 = fixture::KeyExists(key, KEY_WOW64_64KEY), in32 = fixture::KeyExists(key, KEY_WOW64_32KEY);
    uint32_t unreg = UnregisterServer(dll.c_str(), 1);
    Wow64RevertWow64FsRedirection(old);
    EXPECT_EQ(reg, 0u);
    EXPECT_TRUE(in64);
    EXPECT_FALSE(in32);
    EXPECT_EQ(unreg, 0u);
    EXPECT_FALSE(fixture::KeyExists(key, KEY_WOW64_64KEY));
}

// The same two fixtures register without error in the test above; here the _fail in the names of
// the copies goes with an expected failure, and no key may remain.
TEST_F(Servers, FailedRegistrationsAreReported)
{
    std::wstring dllKey, exeKey;
    std::wstring dll = Copy(L"fixture_com_server.dll", L"qvcom_fail", L".dll", &dllKey);
    std::wstring exe = Copy(L"fixture_exe_server.exe", L"qvexe_fail", L".exe", &exeKey);
    std::wstring missingDll = dir_ + L"\\missing.dll", missingExe = dir_ + L"\\missing.exe";
    EXPECT_EQ(RegisterServer(dll.c_str(), 0), CL_ERR_FAILED);
    EXPECT_EQ(UnregisterServer(dll.c_str(), 0), CL_ERR_FAILED);
    EXPECT_EQ(RegisterServer(exe.c_str(), 0), CL_ERR_FAILED);
    EXPECT_FALSE(fixture::KeyExists(dllKey, KEY_WOW64_32KEY));
    EXPECT_FALSE(fixture::KeyExists(exeKey, KEY_WOW64_32KEY));
    // For a missing library regsvr32 still starts and reports the failure itself. A missing
    // program cannot be started at all, so the Windows error of the start comes back instead.
    EXPECT_EQ(RegisterServer(missingDll.c_str(), 0), CL_ERR_FAILED);
    EXPECT_EQ(RegisterServer(missingExe.c_str(), 0), (uint32_t)ERROR_FILE_NOT_FOUND);
}

TEST_F(Servers, RegistrationThatDoesNotEndInTimeIsReported)
{
    std::wstring holdName = fixture::UniqueName(L"QvRegHold");
    // Manual reset and initially unset: the child is held until the event is set, and the event
    // then stays set.
    HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, holdName.c_str());
    std::wstring marker = dir_ + L"\\hang.txt";
    std::wstring exe = Copy(L"fixture_child.exe", L"qvhang", L".exe");
    // Both variables must be in place before the registration, because a child gets its
    // environment when it is created. They are cleared afterwards so that later children are not
    // held.
    SetEnvironmentVariableW(L"FIXTURE_CHILD_HOLD", holdName.c_str());
    SetEnvironmentVariableW(L"FIXTURE_CHILD_MARKER", marker.c_str());
    SetServerRegistrationWait(300);
    EXPECT_EQ(RegisterServer(exe.c_str(), 0), CL_ERR_TIMEOUT);
    SetEnvironmentVariableW(L"FIXTURE_CHILD_HOLD", nullptr);
    SetEnvironmentVariableW(L"FIXTURE_CHILD_MARKER", nullptr);
    std::string m = fixture::WaitForMarker(marker, "window=");
    EXPECT_NE(fixture::MarkerLine(m, "cmdline").find("\" /regserver"), std::string::npos) << m;
    // 0 is SW_HIDE, so the server was started without a visible window.
    EXPECT_EQ(fixture::MarkerLine(m, "show"), "0");
    SetEvent(hold);
    // The child outlives the timeout and must finish before TearDown, since the file of a running
    // program cannot be deleted.
    fixture::WaitForMarker(marker, "end");
    CloseHandle(hold);
}

} // namespace
