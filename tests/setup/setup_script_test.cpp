// test-prefixes: win64 win32
// test-locales: zh_CN.UTF-8
// The setup script: a realistic script loaded from a folder whose name the
// ANSI code page cannot hold, expanded in the run's language; the built-in
// folders of the 64-bit and the 32-bit Windows; the expansion's failures.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <stdio.h>

#include <string>

#include "common/base/os_language.h"
#include "setup/osutil/dir_tree.h"
#include "setup/script_node.h"
#include "setup/setup_script.h"

namespace {

// The comment at the top holds a reference on purpose: expansion also reaches into XML comments,
// so $(ProductCode) must resolve there too. The hex escapes are UTF-8 bytes for the Chinese texts.
// InstallDir is the deepest chain: $(ProductDir) gives Qv\$(Sub), and $(Sub) gives Key <Tools>
// "1". The tests look up the set names exactly as they are spelled here, so a name changed here
// must change there as well.
const char kScript[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- $(ProductCode) setup script -->\n"
    "<Config version=\"1\">\n"
    "  <SetupInfo>\n"
    "    <ProductCode>{6E1D2A53-QV-TEST}</ProductCode>\n"
    "    <ProductName>$(IDS_PRODUCT)</ProductName>\n"
    "    <Publisher>Qv &amp; Sons</Publisher>\n"
    "    <Version>1.2.3.4</Version>\n"
    "    <InstallDir>$(pf32)\\$(ProductDir)</InstallDir>\n"
    "  </SetupInfo>\n"
    "  <CustomInfo>\n"
    "    <ProductDir>Qv\\$(Sub)</ProductDir>\n"
    "    <Sub>Key &lt;Tools&gt; \"1\"</Sub>\n"
    "    <pf32>not the folder</pf32>\n"
    "    <Silent>true</Silent>\n"
    "    <Cased>True</Cased>\n"
    "    <Retries>3</Retries>\n"
    "    <Empty></Empty>\n"
    "  </CustomInfo>\n"
    "  <Ignored><Nothing>x</Nothing></Ignored>\n"
    "  <CustomString>\n"
    "    <IDS_PRODUCT><zh_cn>\xE4\xB8\xAD\xE6\x96\x87\xE4\xBA\xA7\xE5\x93\x81</zh_cn>"
    "<zh_tw>TW</zh_tw><en_us>A &amp; B</en_us></IDS_PRODUCT>\n"
    "    <IDS_TITLE><zh_cn>\xE5\xAE\x89\xE8\xA3\x85 $(ProductName)</zh_cn><en_us>Install $(ProductName)</en_us></IDS_TITLE>\n"
    "  </CustomString>\n"
    "  <ActionDescString>\n"
    "    <File><zh_cn>\xE5\xA4\x8D\xE5\x88\xB6 $[Src]</zh_cn><en_us>Copying $[Src]</en_us></File>\n"
    "  </ActionDescString>\n"
    "  <Action name=\"Insall\">\n"
    "    <File Src=\"$(srcroot)\\PackageFiles\\a.dll\" Dst=\"$(InstallDir)\\a.dll\" CmpVer=\"true\"/>\n"
    "    <AddRegister Root=\"HKLM\" Key=\"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$(ProductCode)\""
    " Name=\"DisplayName\" Value=\"$(ProductName)\"/>\n"
    "  </Action>\n"
    "  <Action name=\"Install Finish\"><StartProcess Path=\"$(InstallDir)\\tool.exe\"/></Action>\n"
    "  <Action name=\"Uninstall\"><DelFile Path=\"$(InstallDir)\\a.dll\"/></Action>\n"
    "  <Action name=\"Uninstall Finish\"/>\n"
    "  <Action>no name</Action>\n"
    "</Config>\n";

std::wstring Get(CSetupScript& script, const char* name)
{
    MultiCodeString out(L"<none>", CP_UTF8);
    script.GetString(name, out);
    return out.GetWide();
}

// A folder under the temporary folder whose name holds a Thai and a Chinese
// letter, which neither code page 1252 nor 936 can hold. Wine stores such
// names only when the host has the run's locale; without it the folder gets
// a plain name and the run says so.
std::wstring ScratchFolder(const wchar_t* tag)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring suffix = std::wstring(tag) + L"_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    // A \x escape takes every hex digit that follows it. The backslash ends the first one and the
    // underscore ends the second, so neither letter swallows the text after it.
    std::wstring d = std::wstring(base) + L"script_\x0E01\x4E2D_" + suffix;
    // A process id can come round again, so a folder left by an earlier run may carry the same
    // name; clearing it first keeps old files out of this run.
    DeleteDirTree(d.c_str(), nullptr);
    if (CreateDirTree(d.c_str()) != 0) {
        printf("note: this host cannot store non-ASCII file names in this locale; plain folder used\n");
        d = std::wstring(base) + L"script_" + suffix;
        DeleteDirTree(d.c_str(), nullptr);
        EXPECT_EQ(CreateDirTree(d.c_str()), 0u);
    }
    return d;
}

// Writes the bytes unchanged, with no newline or code page conversion, because the tests depend on
// the exact encoding and byte order mark. A failed ASSERT here returns from this helper only; the
// calling test runs on and then fails when it loads the file.
void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    CloseHandle(h);
}

// Asks the shell for the default location of a folder, so a redirected folder is not reported at
// its current place. A failed call gives an empty string.
std::wstring Folder(int csidl)
{
    wchar_t p[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_DEFAULT, p);
    return p;
}

// True only for a 32-bit process on 64-bit Windows, the case where the 32-bit and 64-bit folders
// differ. A failed call leaves FALSE and counts as native.
bool IsWow64()
{
    BOOL wow = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow);
    return wow != FALSE;
}

// The preset 99 keeps a failed call from passing for a real language. EXPECT is used because
// ASSERT needs a function that returns void.
LanguageIndex RunLanguage()
{
    LanguageIndex index = 99;
    EXPECT_EQ(OsGetLanguageIndex(&index), 0u);
    return index;
}

TEST(SetupScript, RealisticScriptLoadsAndExpands)
{
    std::wstring dir = ScratchFolder(L"real");
    const std::string bom = "\xEF\xBB\xBF";
    WriteBytes(dir + L"with_bom.xml", bom + kScript);
    WriteBytes(dir + L"plain.xml", kScript);

    // Both files must give the same results, so a byte order mark may not change how the script is
    // read. The order inside is fixed: load, set the built-in variables, expand, then query.
    for (const wchar_t* file : {L"with_bom.xml", L"plain.xml"}) {
        CSetupScript script;
        ASSERT_EQ(script.LoadFile((dir + file).c_str()), 0u) << file;
        EXPECT_EQ(script.GetCodePage(), 65001u);
        // The pkg folder is never created. It only becomes the text of $(srcroot), which the File
        // node's Src is checked against further down.
        ASSERT_TRUE(script.SetupVariables((dir + L"pkg").c_str()));
        ASSERT_EQ(script.ExpandVariables(), 0u);

        LanguageIndex lang = RunLanguage();
        printf("language index %u, ANSI code page %u\n", (unsigned)lang, (unsigned)GetACP());
        // The expected texts know two outcomes: zh_cn, or the en_us text. A run language with its
        // own entry in the script, such as zh_tw, is not covered by them.
        bool chinese = lang == LANG_INDEX_ZH_CN;
        EXPECT_EQ(script.GetLanguage(), lang);
        EXPECT_EQ(Get(script, "ProductCode"), L"{6E1D2A53-QV-TEST}");
        // ProductName holds only $(IDS_PRODUCT), so this shows that a reference to a localized
        // string takes the text of the run's language and that &amp; is decoded once.
        EXPECT_EQ(Get(script, "ProductName"), chinese ? L"\x4E2D\x6587\x4EA7\x54C1" : L"A & B");
        EXPECT_EQ(Get(script, "IDS_TITLE"), chinese ? L"\x5B89\x88C5 \x4E2D\x6587\x4EA7\x54C1" : L"Install A & B");
        EXPECT_EQ(Get(script, "Publisher"), L"Qv & Sons");
        EXPECT_EQ(Get(script, "Version"), L"1.2.3.4");
        // Nested three deep; the built-in folder wins over the script's pf32.
        EXPECT_EQ(Get(script, "InstallDir"),
                  Folder(IsWow64() ? CSIDL_PROGRAM_FILESX86 : CSIDL_PROGRAM_FILES) + L"\\Qv\\Key <Tools> \"1\"");
        // Only the $(...) form is expanded here. $[Src] has to survive unchanged, and the texts of
        // ActionDescString are found by the same GetString.
        EXPECT_EQ(Get(script, "File"), chinese ? L"\x590D\x5236 $[Src]" : L"Copying $[Src]");
        EXPECT_EQ(Get(script, "Empty"), L"");
        EXPECT_EQ(Get(script, "Nothing"), L"<none>");  // outside the known sections
        // The preset text shows that a failed lookup leaves the output as it was.
        MultiCodeString out(L"keep", CP_UTF8);
        EXPECT_EQ(script.GetString("Missing", out), CL_ERR_NOT_FOUND);
        EXPECT_STREQ(out.GetWide(), L"keep");
        EXPECT_EQ(script.GetBool("Silent", FALSE), TRUE);
        // The default is TRUE so that FALSE can only come from the stored value: a name that
        // exists but isn't "true" reads as false and does not fall back to the default.
        EXPECT_EQ(script.GetBool("Cased", TRUE), FALSE);  // exactly "true" only
        EXPECT_EQ(script.GetBool("Missing", TRUE), TRUE);
        EXPECT_EQ(script.GetInt("Retries", 0), 3);
        // The name exists but its text is no number, so the default comes back.
        EXPECT_EQ(script.GetInt("ProductName", -7), -7);
        // ProductName exists, but as plain text in SetupInfo and not as a set of per-language
        // texts, so the localized lookup misses it.
        EXPECT_EQ(script.GetLocalizedString("ProductName", out), CL_ERR_NOT_FOUND);

        const char* sets[] = {"Insall", "Install Finish", "Uninstall", "Uninstall Finish"};
        // Child elements per set, in the order of the names above: the install set holds File and
        // AddRegister, so 2. The last set is an empty element; it must still be found, with a
        // count of 0, and not be taken for missing.
        const uint32_t counts[] = {2, 1, 1, 0};
        for (int i = 0; i < 4; ++i) {
            CScriptNode* node = script.FindConfigNode("Action", sets[i]);
            ASSERT_NE(node, nullptr) << sets[i];
            EXPECT_EQ(node->GetChildCount(), counts[i]) << sets[i];
            // FindConfigNode hands the node to the caller, who deletes it. The children reached
            // through it are not deleted separately.
            delete node;
        }
        // Set names are compared with case.
        EXPECT_EQ(script.FindConfigNode("Action", "insall"), nullptr);
        CScriptNode* install = script.FindConfigNode("Action", "Insall");
        ASSERT_NE(install, nullptr);
        MultiCodeString src;
        ASSERT_EQ(install->GetFirstChild()->GetAttribute("Src", src), 0u);
        EXPECT_EQ(std::wstring(src.GetWide()), dir + L"pkg\\PackageFiles\\a.dll");
        // GetFirstChild goes back to the first child each time it is called, so this still reads
        // the File element, and the GetNextChild below moves on to AddRegister.
        EXPECT_EQ(install->GetFirstChild()->GetAttributeBool("CmpVer", FALSE), TRUE);
        MultiCodeString value;
        ASSERT_EQ(install->GetNextChild()->GetAttribute("Value", value), 0u);
        EXPECT_EQ(std::wstring(value.GetWide()), Get(script, "ProductName"));
        delete install;
        // A null name matches on the element alone and gives the first Action in the document.
        CScriptNode* first = script.FindConfigNode("Action", nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first->GetAttributeRaw("name", ""), "Insall");
        delete first;
        CScriptNode* info = script.FindConfigNode("SetupInfo", nullptr);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetChildCount(), 5u);
        delete info;

        // Another language: the localized values follow it, while references
        // keep the texts of the language the script was parsed in.
        std::wstring name = Get(script, "ProductName");
        // ProductName was filled in during expansion, so only IDS_PRODUCT, which is looked up per
        // language, changes with the index. The built-in "language" variable follows too and reads
        // "0" afterwards.
        ASSERT_EQ(script.SetLanguage(0), 0u);
        EXPECT_EQ(Get(script, "IDS_PRODUCT"), L"\x4E2D\x6587\x4EA7\x54C1");
        EXPECT_EQ(Get(script, "ProductName"), name);
        EXPECT_EQ(Get(script, "language"), L"0");
        ASSERT_EQ(script.SetLanguage(2), 0u);
        EXPECT_EQ(Get(script, "IDS_PRODUCT"), L"TW");
        ASSERT_EQ(script.SetLanguage(5), 0u);  // no text of its own: en_us
        EXPECT_EQ(Get(script, "IDS_PRODUCT"), L"A & B");
    }
    // Windows refuses to delete a file that is still open, so this also fails if a load left its
    // file handle behind.
    EXPECT_EQ(DeleteDirTree(dir.c_str(), nullptr), 0u);
}

// Puts each built-in variable into an element of its own with a neutral one-letter name, so that
// the script defines none of the built-in names itself. The expected values come from the shell or
// from the Windows folder.
TEST(SetupScript, BuiltinFolders)
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><Config><CustomInfo>"
        "<a>$(pf32)</a><b>$(pf)</b><c>$(pf64)</c><d>$(sys32)</d><e>$(sys)</e><f>$(sys64)</f>"
        "<g>$(win)</g><h>$(userappdata)</h><i>$(commonappdata)</i><j>$(usercommon)</j>"
        "<k>$(userprograms)</k><l>$(commonprograms)</l><m>$(srcroot)</m><n>$(userdesktop)</n>"
        "<o>$(commondesktop)</o><p>$(srcexe)</p><q>$(language)</q>"
        "</CustomInfo></Config>";
    CSetupScript script;
    ASSERT_EQ(script.LoadBuffer(text.data(), (uint32_t)text.size()), 0u);
    // An empty or null source folder is refused, and the refusal must leave the script usable for
    // the valid call that follows.
    EXPECT_FALSE(script.SetupVariables(L""));
    EXPECT_FALSE(script.SetupVariables(nullptr));
    ASSERT_TRUE(script.SetupVariables(L"C:\\pkg\\\x0E01"));
    ASSERT_EQ(script.ExpandVariables(), 0u);

    std::wstring windows = Folder(CSIDL_WINDOWS);
    // The first three characters of the Windows folder are its drive root, for example C:\, so the
    // program folders are expected on that drive. Under WOW64 the 32-bit and 64-bit names lead to
    // different folders; in a native process both lead to the same one.
    if (IsWow64()) {
        EXPECT_EQ(Get(script, "a"), windows.substr(0, 3) + L"Program Files (x86)");
        EXPECT_EQ(Get(script, "c"), windows.substr(0, 3) + L"Program Files");
        // The system folder names are compared without case because their spelling varies between
        // systems.
        EXPECT_EQ(_wcsicmp(Get(script, "d").c_str(), (windows + L"\\SysWow64").c_str()), 0) << Get(script, "d");
        EXPECT_EQ(_wcsicmp(Get(script, "f").c_str(), (windows + L"\\System32").c_str()), 0) << Get(script, "f");
    } else {
        EXPECT_EQ(Get(script, "a"), windows.substr(0, 3) + L"Program Files");
        EXPECT_EQ(Get(script, "c"), Get(script, "a"));
        EXPECT_EQ(_wcsicmp(Get(script, "d").c_str(), (windows + L"\\System32").c_str()), 0) << Get(script, "d");
        EXPECT_EQ(Get(script, "f"), Get(script, "d"));
    }
    // The names without a number, pf and sys, stand for the 32-bit folders.
    EXPECT_EQ(Get(script, "b"), Get(script, "a"));
    EXPECT_EQ(Get(script, "e"), Get(script, "d"));
    EXPECT_EQ(Get(script, "g"), windows);
    EXPECT_EQ(Get(script, "h"), Folder(CSIDL_APPDATA));
    EXPECT_EQ(Get(script, "i"), Folder(CSIDL_COMMON_APPDATA));
    std::wstring desktop = Folder(CSIDL_COMMON_DESKTOPDIRECTORY);
    // Unlike the other folders, this one keeps its trailing backslash: C:\Users\Public\Desktop
    // gives C:\Users\Public\.
    EXPECT_EQ(Get(script, "j"), desktop.substr(0, desktop.rfind(L'\\') + 1));
    EXPECT_EQ(Get(script, "k"), Folder(CSIDL_PROGRAMS));
    EXPECT_EQ(Get(script, "l"), Folder(CSIDL_COMMON_PROGRAMS));
    EXPECT_EQ(Get(script, "m"), L"C:\\pkg\\\x0E01");
    EXPECT_EQ(Get(script, "n"), Folder(CSIDL_DESKTOP));
    EXPECT_EQ(Get(script, "o"), desktop);
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    EXPECT_EQ(Get(script, "p"), exe);
    EXPECT_EQ(Get(script, "q"), std::to_wstring(RunLanguage()));
}

// ParentFolder changes its argument in place. It ignores one trailing backslash and keeps the one
// that ends the parent. A drive root or a bare name has no parent, so the call returns FALSE and
// the text must stay as it was.
TEST(SetupScript, ParentFolder)
{
    struct Case {
        const wchar_t* path;
        BOOL ok;
        const wchar_t* parent;
    } cases[] = {
        {L"C:\\Users\\Public\\Desktop", TRUE, L"C:\\Users\\Public\\"},
        {L"C:\\Users\\Public\\Desktop\\", TRUE, L"C:\\Users\\Public\\"},
        {L"C:\\", FALSE, L"C:\\"},
        {L"Desktop", FALSE, L"Desktop"},
    };
    for (const Case& c : cases) {
        MultiCodeString p(c.path, CP_UTF8);
        EXPECT_EQ(CSetupScript::ParentFolder(p), c.ok) << c.path;
        EXPECT_STREQ(p.GetWide(), c.parent);
    }
    // The path is 3 + 300 + 2 = 305 characters, over MAX_PATH (260), and is refused although it
    // has a parent.
    std::wstring longPath = L"C:\\" + std::wstring(300, L'a') + L"\\b";
    MultiCodeString p(longPath.c_str(), CP_UTF8);
    EXPECT_FALSE(CSetupScript::ParentFolder(p));
}

// Wraps the items in the smallest script that loads: a declaration, the Config root and one known
// section. This adds 80 characters, which count towards the size limit tested below.
std::string Doc(const std::string& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Config><CustomInfo>" + items + "</CustomInfo></Config>";
}

// Covers two ways for expansion to fail. References that cannot be resolved or never settle are
// bad data, while text that grows too far is a buffer error. A plain self reference keeps its
// length and never settles. The growing one adds at least 40 characters a pass to a script of 131,
// so it passes twice that size (262) within four passes and reports the buffer error instead.
TEST(SetupScript, ExpansionFailsCleanly)
{
    std::string longName(128, 'n');
    // With 400 characters in A, the script of 506 characters would grow to 506 - 12 + 1200 = 1694,
    // beyond twice its size (1012).
    std::string big(400, 'x');
    struct Case {
        const char* what;
        std::string text;
        ClErrorCode expected;
    } cases[] = {
        {"no closing parenthesis", Doc("<A>$(B</A><B>b</B>"), CL_ERR_BAD_DATA},
        {"unknown name", Doc("<A>$(Nope)</A>"), CL_ERR_BAD_DATA},
        {"empty name", Doc("<A>$()</A>"), CL_ERR_BAD_DATA},
        {"name of 128", Doc("<A>$(" + longName + ")</A>"), CL_ERR_BAD_DATA},
        {"self reference", Doc("<A>$(A)</A>"), CL_ERR_BAD_DATA},
        {"mutual reference", Doc("<A>$(B)</A><B>$(A)</B>"), CL_ERR_BAD_DATA},
        {"growing self reference", Doc("<A>" + std::string(40, 'x') + "$(A)</A>"), CL_ERR_BUFFER_TOO_SMALL},
        {"over twice the size", Doc("<A>" + big + "</A><B>$(A)$(A)$(A)</B>"), CL_ERR_BUFFER_TOO_SMALL},
        {"reference in a comment", Doc("<!-- $(Nope) --><A>a</A>"), CL_ERR_BAD_DATA},
        {"nested 31 deep", "", 0},
    };
    // A chain of 31 variables, each naming the next: 31 passes, which fit.
    std::string chain;
    // V0 names V1, V1 names V2 and so on up to V30, which names V31.
    for (int i = 0; i < 31; ++i)
        chain += "<V" + std::to_string(i) + ">$(V" + std::to_string(i + 1) + ")</V" + std::to_string(i) + ">";
    chain += "<V31>end</V31>";
    // The index is the position of the "nested 31 deep" row, so that row has to stay at 9 when
    // cases are added.
    cases[9].text = Doc(chain);
    for (Case& c : cases) {
        CSetupScript script;
        // Loading succeeds even for these scripts; bad references show only when they are
        // expanded.
        ASSERT_EQ(script.LoadBuffer(c.text.data(), (uint32_t)c.text.size()), 0u) << c.what;
        ASSERT_TRUE(script.SetupVariables(L"C:\\pkg"));
        EXPECT_EQ(script.ExpandVariables(), c.expected) << c.what;
        if (c.expected) {
            // After a failed expansion no node may be found, not even a section that was in the
            // text, so a caller cannot run a half-expanded script.
            EXPECT_EQ(script.FindConfigNode("CustomInfo", nullptr), nullptr) << c.what;
        } else {
            EXPECT_EQ(Get(script, "V0"), L"end");
        }
    }

    // A script that was never loaded reports an error from expansion and finds no nodes.
    CSetupScript empty;
    EXPECT_EQ(empty.ExpandVariables(), CL_ERR_BAD_DATA);
    EXPECT_EQ(empty.FindConfigNode("Action", nullptr), nullptr);
}

// Separates two kinds of refusal at load time. Text that is not well-formed gives the parse error,
// while well-formed XML without a declaration or without the Config root is bad data.
TEST(SetupScript, MalformedScriptsAreRefused)
{
    struct Case {
        const char* what;
        std::string text;
        ClErrorCode expected;
    } cases[] = {
        {"no declaration", "<Config/>", CL_ERR_BAD_DATA},
        {"not XML", "just text", CL_ERR_XML_PARSE},
        {"unclosed", "<?xml version=\"1.0\"?><Config><A>", CL_ERR_XML_PARSE},
        {"no Config", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Other/>", CL_ERR_BAD_DATA},
    };
    for (const Case& c : cases) {
        CSetupScript script;
        EXPECT_EQ(script.LoadBuffer(c.text.data(), (uint32_t)c.text.size()), c.expected) << c.what;
    }
    CSetupScript script;
    EXPECT_EQ(script.LoadFile(L"T:\\no\\such\\script.xml"), CL_ERR_OPEN_FAILED);
    // A null buffer with a length is a caller's mistake and gets a code of its own, apart from the
    // errors about content.
    EXPECT_EQ(script.LoadBuffer(nullptr, 3), CL_ERR_INVALID_PARAM);
}

// The Action is the last child, after n - 1 fillers. With n = 128 it is child 128 and is found.
// With 129 it lies past the limit: loading and expansion still succeed, but the search gives null,
// and deleting null is harmless.
TEST(SetupScript, ConfigWithTooManyChildren)
{
    for (int n : {128, 129}) {
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Config>";
        for (int i = 0; i < n - 1; ++i)
            text += "<Filler/>";
        text += "<Action name=\"Insall\"><File/></Action></Config>";
        CSetupScript script;
        ASSERT_EQ(script.LoadBuffer(text.data(), (uint32_t)text.size()), 0u);
        ASSERT_EQ(script.ExpandVariables(), 0u);
        CScriptNode* node = script.FindConfigNode("Action", "Insall");
        EXPECT_EQ(node != nullptr, n == 128) << n;
        delete node;
    }
}

TEST(SetupScript, GbkScriptAndPutItems)
{
    // "中文" in code page 936.
    std::string text = "<?xml version=\"1.0\" encoding=\"gbk\"?><Config><SetupInfo>"
                       "<ProductName>\xD6\xD0\xCE\xC4 $(X)</ProductName><X>&amp;</X></SetupInfo></Config>";
    CSetupScript script;
    ASSERT_EQ(script.LoadBuffer(text.data(), (uint32_t)text.size()), 0u);
    EXPECT_EQ(script.GetCodePage(), 936u);
    // SetupVariables is not called here, so names defined by the script itself expand without the
    // built-in ones. The &amp; in X must come out as a single & after it is put into ProductName.
    ASSERT_EQ(script.ExpandVariables(), 0u);
    EXPECT_EQ(Get(script, "ProductName"), L"\x4E2D\x6587 &");
    EXPECT_EQ(script.PutString("Put", L"\x4E2D"), 0u);
    EXPECT_EQ(script.PutUInt("Count", 42), 0u);
    EXPECT_EQ(script.PutBool("Flag", TRUE), 0u);
    // Flag is stored a second time: putting a name that already exists must succeed too.
    EXPECT_EQ(script.PutBool("Flag", FALSE), 0u);
}

// Runs the sample script from disk through the same steps. C:\pkg need not exist, since the checks
// compare expanded text and look for the four sets without running them.
TEST(SetupScript, SamplePackageScript)
{
    CSetupScript script;
    ASSERT_EQ(script.LoadFile(L"T:\\tests\\setup\\SampleSetupScript.xml"), 0u);
    ASSERT_TRUE(script.SetupVariables(L"C:\\pkg"));
    ASSERT_EQ(script.ExpandVariables(), 0u);
    bool chinese = RunLanguage() == LANG_INDEX_ZH_CN;
    EXPECT_EQ(Get(script, "ProductName"),
              chinese ? L"Tamsin \x5B89\x5168\x5BC6\x94A5\x8F6F\x4EF6" : L"Tamsin Security Key Software");
    EXPECT_EQ(Get(script, "Version"), L"2.1.0.7");
    EXPECT_EQ(Get(script, "InstallDir"),
              Folder(IsWow64() ? CSIDL_PROGRAM_FILESX86 : CSIDL_PROGRAM_FILES) + L"\\Tamsin\\SecurityKey");
    EXPECT_EQ(Get(script, "BinDir"), L"C:\\pkg\\PackageFiles\\bin");
    for (const char* set : {"Insall", "Install Finish", "Uninstall", "Uninstall Finish"}) {
        CScriptNode* node = script.FindConfigNode("Action", set);
        // EXPECT lets the loop go on, so one run reports every missing set.
        EXPECT_NE(node, nullptr) << set;
        delete node;
    }
}

}  // namespace
