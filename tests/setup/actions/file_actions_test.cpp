// test-prefixes: win64 win32
// test-depends: ver_table ver_notable fixture_com_server fixture_com_server64
// "File", "DelFile" and "DelDir": attribute rules, descriptions, the os
// rule in both prefixes, and what they leave on disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/base/error_codes.h"
#include "setup/actions/file_actions.h"
#include "setup/osutil/dir_tree.h"
#include "tests/setup/actions/action_script.h"
#include "tests/setup/osutil/file_fixtures.h"

namespace {

// Runs the file actions from small XML elements and checks the result code, the description and
// what is left on disk and in the registry. RunAction carries each element through: it parses it,
// creates the action its name asks for, then describes, executes and releases it. The tests work
// in temporary folders, on the missing drive Q: or, for the 64-bit server, in the system folder.
// Is64 is true for a 32-bit process on 64-bit Windows, which decides whether os64 elements are
// expected to act.
bool Is64()
{
    BOOL wow = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow);
    return wow != FALSE;
}

const char kTemplates[] = "<File><en_us>Copy $[src] to $[dest]</en_us></File>"
                          "<DelFile><en_us>Delete $[src]</en_us></DelFile>"
                          "<DelDir><en_us>Remove $[src]</en_us></DelDir>";

/* Creates the action for the element, runs it, and answers its result. */
ClErrorCode RunAction(const std::wstring& element, std::wstring* description = nullptr)
{
    ActionScript e(fixture::Utf8(element), kTemplates);
    CScriptNode* n = e.Node(0);
    std::string name = n ? n->GetName() : "";
    // Any name other than the first two, even an empty one, goes to CreateDelDirAction, so the
    // element given must be a File, DelFile or DelDir.
    CSetupAction* a = name == "File"      ? CreateFileAction(n)
                      : name == "DelFile" ? CreateDelFileAction(n)
                                          : CreateDelDirAction(n);
    MultiCodeString text;
    // An error from Describe doesn't stop Execute: the caller gets Execute's result, and a failed
    // description shows only as empty text. The action works on nodes owned by e, so it is
    // released while e is still alive.
    ClErrorCode d = a->Describe(e.Descriptions(), nullptr, text);
    if (description)
        *description = d ? L"" : text.GetWide();
    ClErrorCode r = a->Execute(nullptr);
    a->Release();
    return r;
}

TEST(FileActions, AttributeRulesAndDescriptions)
{
    // A missing attribute and an empty one give different errors. The Q:\s\f case shows that
    // describing doesn't need the file: the text is complete though the copy fails. TRUE and true
    // both count and are written as True. Deleting something absent is a success, and DelDir
    // without CheckIsEmpty behaves as if it were true.
    struct Case {
        const wchar_t* element;
        ClErrorCode result;
        const wchar_t* description;
    } cases[] = {
        {L"<File Src=\"a\"/>", CL_ERR_XML_NO_ATTRIBUTE, L""},
        {L"<File Dest=\"Q:\\x\"/>", CL_ERR_XML_NO_ATTRIBUTE, L""},
        {L"<File Dest=\"\" Src=\"a\"/>", CL_ERR_INVALID_PARAM, L""},
        {L"<File Dest=\"Q:\\d\\f\" Src=\"Q:\\s\\f\" Register=\"TRUE\" CmpVer=\"true\"/>", ERROR_FILE_NOT_FOUND,
         L"Copy Q:\\s\\f to Q:\\d\\fRegister=\"True\"CmpVer=\"True\""},
        {L"<DelFile/>", CL_ERR_XML_NO_ATTRIBUTE, L""},
        {L"<DelFile Src=\"Q:\\f.txt\" Unregister=\"true\"/>", 0, L"Delete Q:\\f.txt UnRegister=\"True\""},
        {L"<DelDir Src=\"\"/>", CL_ERR_INVALID_PARAM, L""},
        {L"<DelDir Src=\"Q:\\d\"/>", 0, L"Remove Q:\\d CheckIsEmpty=\"True\""},
        {L"<DelDir Src=\"Q:\\d\" CheckIsEmpty=\"false\"/>", 0, L"Remove Q:\\d"},
    };
    for (const Case& c : cases) {
        std::wstring text;
        EXPECT_EQ(RunAction(c.element, &text), c.result) << c.element;
        EXPECT_EQ(text, c.description) << c.element;
    }
}

TEST(FileActions, FileCopiesFilesAndTrees)
{
    // The / of t binds tighter than +, so each path is joined before it is put into the element's
    // text.
    TempFolder t(L"fileact");
    ASSERT_EQ(CreateDirTree((t / L"pkg\\bin\\sub\\").c_str()), 0u);
    ASSERT_TRUE(Put(t / L"pkg\\bin\\a.txt", "a"));
    ASSERT_TRUE(Put(t / L"pkg\\bin\\sub\\b.txt", "b"));
    ASSERT_TRUE(Put(t / L"pkg\\readme.txt", "readme"));

    // A tree into a folder that is made, a name with a dot included.
    EXPECT_EQ(RunAction(L"<File Src=\"" + t / L"pkg\\bin\\*" + L"\" Dest=\"" + t / L"App 1.2\\*" + L"\"/>"), 0u);
    EXPECT_EQ(Text(t / L"App 1.2\\a.txt"), "a");
    EXPECT_EQ(Text(t / L"App 1.2\\sub\\b.txt"), "b");
    // Src ending in "\": Dest taken as written; a Dest without "*" keeps its
    // last letter.
    EXPECT_EQ(RunAction(L"<File Src=\"" + t / L"pkg\\bin\\" + L"\" Dest=\"" + t / L"Plain" + L"\"/>"), 0u);
    EXPECT_EQ(Text(t / L"Plain\\sub\\b.txt"), "b");
    EXPECT_EQ(RunAction(L"<File Src=\"" + t / L"pkg\\bin\\*" + L"\" Dest=\"" + t / L"Other" + L"\"/>"), 0u);
    EXPECT_EQ(Text(t / L"Other\\a.txt"), "a");
    EXPECT_FALSE(Exists(t / L"Othe"));

    // One file into a folder below a dotted folder that does not exist yet.
    std::wstring dest = t / L"john.doe\\New\\readme.txt";
    EXPECT_EQ(RunAction(L"<File Src=\"" + t / L"pkg\\readme.txt" + L"\" Dest=\"" + dest + L"\"/>"), 0u);
    EXPECT_EQ(Text(dest), "readme");
    EXPECT_EQ(RunAction(L"<File Src=\"" + t / L"pkg\\missing.txt" + L"\" Dest=\"" + dest + L"\"/>"),
              (ClErrorCode)ERROR_FILE_NOT_FOUND);
    // A single file needs a full target name; a Dest ending in a backslash is refused.
    EXPECT_EQ(RunAction(L"<File Src=\"" + t / L"pkg\\readme.txt" + L"\" Dest=\"" + t / L"dir\\" + L"\"/>"),
              CL_ERR_BAD_DATA);

    // CmpVer keeps a newer installed file, replaces an older one.
    std::wstring dll = t / L"lib\\v.dll";
    ASSERT_EQ(CreateDirTree((t / L"lib\\").c_str()), 0u);
    ASSERT_TRUE(CopyFileW(L"T:\\tests\\setup\\version\\ver_notable.dll", dll.c_str(), FALSE));
    std::wstring older = L"T:\\tests\\setup\\version\\ver_table.dll";
    EXPECT_EQ(RunAction(L"<File Src=\"" + older + L"\" Dest=\"" + dll + L"\" CmpVer=\"true\"/>"), 0u);
    // The action returned 0 though nothing was copied, so only the bytes tell a kept file from a
    // replaced one.
    EXPECT_EQ(Slurp(dll), Slurp(L"T:\\tests\\setup\\version\\ver_notable.dll"));
    EXPECT_EQ(RunAction(L"<File Src=\"" + older + L"\" Dest=\"" + dll + L"\"/>"), 0u);
    EXPECT_EQ(Slurp(dll), Slurp(older));
}

TEST(FileActions, FileRegistersTheCopiedServer)
{
    TempFolder t(L"fileactreg");
    // The server's key is looked up by the file's stem, so a unique stem keeps this run apart from
    // other registrations.
    std::wstring stem = fixture::UniqueName(L"qvfileact");
    std::wstring dest = t / (stem + L".dll");
    EXPECT_EQ(RunAction(L"<File Src=\"" + fixture::Path(L"fixture_com_server.dll") + L"\" Dest=\"" + dest +
                  L"\" Register=\"true\"/>"),
              0u);
    HKEY h;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, fixture::ServerKey(stem).c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &h),
              ERROR_SUCCESS);
    RegCloseKey(h);
    // No step of this test unregisters the server, so the key is deleted directly.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, fixture::ServerKey(stem).c_str(), KEY_WOW64_32KEY, 0);
}

bool ServerKeyExists(const std::wstring& stem, REGSAM view)
{
    HKEY h;
    // The view flag picks the 32-bit or 64-bit registry explicitly, so the answer doesn't depend
    // on the bitness of this process. Any failure to open, not only a missing key, counts as
    // absent.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, fixture::ServerKey(stem).c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

bool ExistsUnredirected(const std::wstring& path)
{
    PVOID old = nullptr;
    // For a 32-bit process Windows redirects System32 paths to SysWOW64; with that switched off
    // the real System32 is seen. The switch holds for the whole thread, so it is undone right
    // after the check, and only if it took effect, since old is valid only then.
    BOOL off = Wow64DisableWow64FsRedirection(&old);
    bool there = Exists(path);
    if (off)
        Wow64RevertWow64FsRedirection(old);
    return there;
}

// "DelFile" with Unregister="true" unregisters the server in the view
// "File" registered it in before deleting it: no registration is left
// pointing at a file that is gone. A file that was never registered is
// still deleted, and the result stays the deletion's.
TEST(FileActions, DelFileUnregistersBeforeDeleting)
{
    TempFolder t(L"delfilereg");
    std::wstring stem = fixture::UniqueName(L"qvdelreg");
    std::wstring dest = t / (stem + L".dll");
    ASSERT_EQ(RunAction(L"<File Src=\"" + fixture::Path(L"fixture_com_server.dll") + L"\" Dest=\"" + dest +
                        L"\" Register=\"true\"/>"),
              0u);
    // Without this, a key that was never written would pass the check after the deletion.
    ASSERT_TRUE(ServerKeyExists(stem, KEY_WOW64_32KEY));
    EXPECT_EQ(RunAction(L"<DelFile Src=\"" + dest + L"\" Unregister=\"true\"/>"), 0u);
    EXPECT_FALSE(Exists(dest));
    EXPECT_FALSE(ServerKeyExists(stem, KEY_WOW64_32KEY));

    // Elsewhere the os64 elements are skipped, and there would be no file or key to find.
    if (Is64()) {
        // The 64-bit server copied into the real System32 and registered
        // there; removed the same way.
        wchar_t system[MAX_PATH];
        ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
        std::wstring stem64 = fixture::UniqueName(L"qvdelreg64");
        std::wstring dest64 = std::wstring(system) + L"\\" + stem64 + L".dll";
        ASSERT_EQ(RunAction(L"<File Src=\"" + fixture::Path(L"fixture_com_server64.dll") + L"\" Dest=\"" + dest64 +
                            L"\" Register=\"true\" os=\"os64\"/>"),
                  0u);
        // A redirected copy would have landed in SysWOW64 and be missing here.
        ASSERT_TRUE(ExistsUnredirected(dest64));
        ASSERT_TRUE(ServerKeyExists(stem64, KEY_WOW64_64KEY));
        EXPECT_EQ(RunAction(L"<DelFile Src=\"" + dest64 + L"\" Unregister=\"true\" os=\"os64\"/>"), 0u);
        EXPECT_FALSE(ExistsUnredirected(dest64));
        EXPECT_FALSE(ServerKeyExists(stem64, KEY_WOW64_64KEY));
        // Finds no key after a successful unregistering; it clears the key if the check above
        // failed.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, fixture::ServerKey(stem64).c_str(), KEY_WOW64_64KEY, 0);
    }

    // Never registered (not even a library): deleted all the same.
    ASSERT_TRUE(Put(t / L"plain.dll", "not a library"));
    // A text file can't be loaded to unregister itself, so the 0 shows that this failure isn't
    // passed on.
    EXPECT_EQ(RunAction(L"<DelFile Src=\"" + t / L"plain.dll" + L"\" Unregister=\"true\"/>"), 0u);
    EXPECT_FALSE(Exists(t / L"plain.dll"));
    // Missing: the deletion's own result, as without Unregister.
    EXPECT_EQ(RunAction(L"<DelFile Src=\"" + t / L"missing.dll" + L"\" Unregister=\"true\"/>"),
              RunAction(L"<DelFile Src=\"" + t / L"missing.dll" + L"\"/>"));
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, fixture::ServerKey(stem).c_str(), KEY_WOW64_32KEY, 0);
}

TEST(FileActions, TheOsRuleActsOnlyOn64BitWindows)
{
    TempFolder t(L"fileactos");
    ASSERT_TRUE(Put(t / L"src.txt", "s"));
    // The condition hangs on the exact spelling os64: OS64 and an empty value act everywhere, like
    // no attribute at all. A skipped action still returns 0, so only the disk shows whether it
    // ran.
    struct Case {
        const wchar_t* os;
        bool acts;
    } cases[] = {{L" os=\"os64\"", Is64()}, {L" os=\"OS64\"", true}, {L" os=\"\"", true}, {L"", true}};
    for (const Case& c : cases) {
        std::wstring dest = t / L"dest.txt";
        EXPECT_EQ(RunAction(L"<File Src=\"" + t / L"src.txt" + L"\" Dest=\"" + dest + L"\"" + c.os + L"/>"), 0u) << c.os;
        EXPECT_EQ(Exists(dest), c.acts) << c.os;
        // Gives DelFile a file to find even where File was skipped. If DelFile is skipped too, the
        // file stays, hence the inverted check and the DeleteFileW that gives the next round a
        // clean start.
        ASSERT_TRUE(Put(dest, "d"));
        EXPECT_EQ(RunAction(L"<DelFile Src=\"" + dest + L"\"" + c.os + L"/>"), 0u) << c.os;
        EXPECT_EQ(Exists(dest), !c.acts) << c.os;
        DeleteFileW(dest.c_str());
    }
}

TEST(FileActions, DelFileAndDelDir)
{
    TempFolder t(L"delact");
    EXPECT_EQ(RunAction(L"<DelFile Src=\"" + t / L"missing.txt" + L"\"/>"), 0u);
    EXPECT_EQ(RunAction(L"<DelFile Src=\"" + t.path() + L"\"/>"), CL_ERR_INVALID_PARAM);

    std::wstring dir = t / L"full";
    ASSERT_EQ(CreateDirTree((dir + L"\\sub\\").c_str()), 0u);
    ASSERT_TRUE(Put(dir + L"\\sub\\f.txt", "f"));
    EXPECT_EQ(RunAction(L"<DelDir Src=\"" + dir + L"\"/>"), 0u);  // not empty: left alone
    EXPECT_TRUE(Exists(dir + L"\\sub\\f.txt"));
    EXPECT_EQ(RunAction(L"<DelDir Src=\"" + t / L"nowhere" + L"\"/>"), 0u);
    EXPECT_EQ(RunAction(L"<DelDir Src=\"" + dir + L"\" CheckIsEmpty=\"false\"/>"), 0u);
    // With CheckIsEmpty off the whole tree goes, sub\f.txt included.
    EXPECT_FALSE(Exists(dir));

    std::wstring empty = t / L"empty";
    ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));
    EXPECT_EQ(RunAction(L"<DelDir Src=\"" + empty + L"\"/>"), 0u);
    EXPECT_FALSE(Exists(empty));

    // A drive root is never deleted (Q: does not exist: nothing to lose).
    EXPECT_EQ(RunAction(L"<DelDir Src=\"Q:\\\" CheckIsEmpty=\"false\"/>"), CL_ERR_INVALID_PARAM);
}

}  // namespace
