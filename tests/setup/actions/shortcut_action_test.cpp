// test-prefixes: win64 win32
// "CreateShortcut": attribute rules, description, and the links it leaves.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "setup/actions/shortcut_action.h"
#include "setup/osutil/dir_tree.h"
#include "tests/setup/actions/action_script.h"

namespace {

// Checks CCreateShortcutAction first on its attributes and description alone, then on the disk.
// The second test runs two actions against the same link in a temporary folder and reads the link
// back through the shell's own COM object, so what is compared is what Windows finds in the file.
// It ends with a target folder that cannot be created.
const char kTemplate[] = "<CreateShortcut><en_us>Link $[path]</en_us></CreateShortcut>";

TEST(CreateShortcutAction, AttributeRulesAndDescription)
{
    // A null description marks a refused element, for which only the codes are compared. In the
    // second row SubDirName is absent and counts as an empty part: "C:\M", "\", "", "\" and "Tool"
    // give the doubled backslash.
    struct Case {
        const char* element;
        ClErrorCode parse;
        const wchar_t* description;
    } cases[] = {
        {"<CreateShortcut RootPath=\"C:\\M\" SubDirName=\"Qv\" Name=\"Tool\" Src=\"C:\\a.exe\"/>", 0,
         L"Link C:\\M\\Qv\\Tool"},
        {"<CreateShortcut RootPath=\"C:\\M\" Name=\"Tool\" Src=\"C:\\a.exe\"/>", 0, L"Link C:\\M\\\\Tool"},
        {"<CreateShortcut Name=\"Tool\" Src=\"C:\\a.exe\"/>", CL_ERR_XML_NO_ATTRIBUTE, nullptr},
        {"<CreateShortcut RootPath=\"C:\\M\" Name=\"\" Src=\"C:\\a.exe\"/>", CL_ERR_INVALID_PARAM, nullptr},
        {"<CreateShortcut RootPath=\"C:\\M\" Name=\"Tool\"/>", CL_ERR_XML_NO_ATTRIBUTE, nullptr},
    };
    for (const Case& c : cases) {
        ActionScript s(c.element, kTemplate);
        CCreateShortcutAction a(s.Node(0));
        EXPECT_EQ(a.Parse(0), c.parse) << c.element;
        MultiCodeString d;
        EXPECT_EQ(a.Describe(s.Descriptions(), nullptr, d), c.parse) << c.element;
        if (c.description) {
            EXPECT_STREQ(d.m_wide, c.description);
        }
    }
    // Optional attributes do not fail the parse: an Index that is no number becomes 0, and an
    // absent Icon or CmdLine leaves a null string.
    ActionScript s("<CreateShortcut RootPath=\"C:\\M\" Name=\"T\" Src=\"C:\\a.exe\" Index=\"x\"/>", kTemplate);
    CCreateShortcutAction a(s.Node(0));
    ASSERT_EQ(a.Parse(0), 0u);
    EXPECT_EQ(a.m_index, 0);
    EXPECT_EQ(a.m_icon.m_wide, nullptr);
    EXPECT_EQ(a.m_cmdLine.m_wide, nullptr);
}

// Loads the link file and returns its arguments, storing the icon index through iconIndex. If any
// step up to the load fails, the text "<not loaded>" comes back and iconIndex is untouched, so a
// missing link cannot pass for one with empty arguments.
std::wstring LinkArguments(const std::wstring& file, int* iconIndex)
{
    std::wstring args = L"<not loaded>";
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* pf = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf))) &&
            SUCCEEDED(pf->Load(file.c_str(), STGM_READ))) {
            wchar_t buf[MAX_PATH] = {0};
            link->GetArguments(buf, MAX_PATH);
            // The arguments are copied out here because the next call reuses buf for the icon's
            // path.
            args = buf;
            link->GetIconLocation(buf, MAX_PATH, iconIndex);
        }
        // Tested apart from the load, because pf is also held when QueryInterface succeeded and
        // Load failed.
        if (pf)
            pf->Release();
        // The interfaces have to be released before CoUninitialize ends COM on this thread.
        link->Release();
    }
    CoUninitialize();
    return args;
}

TEST(CreateShortcutAction, MakesTheFolderAndReplacesTheLink)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring root = std::wstring(temp) + L"qv_shortcut_" + std::to_wstring(GetCurrentProcessId());
    // The running test program serves as shortcut target and icon source because it is a file sure
    // to exist.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string common = "RootPath=\"" + XmlAttribute(root) + "\" SubDirName=\"Key 2.1\" Name=\"Key Tool.lnk\" Src=\"" +
                         XmlAttribute(self) + "\"";
    // Both elements name the same link. Only the first has a command line, and only the second has
    // an icon and index.
    ActionScript s("<CreateShortcut " + common + " CmdLine=\"-first\"/><CreateShortcut " + common +
                       " Icon=\"" + XmlAttribute(self) + "\" Index=\"2\"/>",
                   kTemplate);
    std::wstring file = root + L"\\Key 2.1\\Key Tool.lnk";
    int index = -1;
    {
        CCreateShortcutAction first(s.Node(0));
        ASSERT_EQ(first.Execute(nullptr), 0u);
        EXPECT_EQ(LinkArguments(file, &index), L"-first");
        EXPECT_EQ(index, 0);
    }
    {
        CCreateShortcutAction second(s.Node(1));
        ASSERT_EQ(second.Execute(nullptr), 0u);
        // The empty arguments prove a replacement: had the old link been edited, "-first" would
        // still be there.
        EXPECT_EQ(LinkArguments(file, &index), L"");
        EXPECT_EQ(index, 2);
    }
    // Name already ends in ".lnk", so the action must not append the extension a second time.
    EXPECT_EQ(GetFileAttributesW((file + L".lnk").c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteDirTree(root.c_str(), nullptr);

    // A folder that cannot be made is the action's failure.
    ActionScript bad("<CreateShortcut RootPath=\"" + XmlAttribute(self) + "\" SubDirName=\"x\" Name=\"n\" Src=\"" +
                         XmlAttribute(self) + "\"/>",
                     kTemplate);
    // RootPath is the test program itself, a file, so no subfolder can be made under it and the
    // Win32 error has to come back as the action's code.
    CCreateShortcutAction a(bad.Node(0));
    EXPECT_EQ(a.Execute(nullptr), (ClErrorCode)ERROR_ALREADY_EXISTS);
}

}  // namespace
