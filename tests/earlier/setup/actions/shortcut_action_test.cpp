// test-prefixes: win64 win32
// "CreateShortcut" of the earlier build: RootPath only chooses one of the
// four common folders, tested in that order; any other root makes nothing.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "setup/actions/shortcut_action.h"
#include "setup/actions/shortcut_placement.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/special_folder.h"
#include "tests/setup/actions/action_script.h"

namespace {

// Asks for the folder's default path, not its current one. The buffer starts empty, so a lookup
// that writes nothing gives an empty string.
std::wstring Folder(int csidl)
{
    wchar_t p[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_DEFAULT, p);
    return p;
}

// True for files and folders alike, as it only asks whether the path has attributes.
bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The action puts the link's path, without its extension, where the placeholder stands; the last
// test checks the result.
const char kTemplate[] = "<CreateShortcut><en_us>Link $[path]</en_us></CreateShortcut>";

class EarlierShortcut : public ::testing::Test {
protected:
    // The process id keeps the folder apart from that of another test process running at the same
    // time.
    void SetUp() override { sub = L"QvEarlierLink" + std::to_wstring(GetCurrentProcessId()); }
    void TearDown() override
    {
        // The lookup is global, so a replacement set by one test would otherwise still be in force
        // in the next.
        SetShortcutFolderLookup(nullptr);
        // Covers more folders than a correct run fills, the user's own desktop among them, so a
        // link made in the wrong place is removed too.
        for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_STARTUP,
                          CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY})
            DeleteDirTree((Folder(csidl) + L"\\" + sub).c_str(), nullptr);
    }
    // Only the root varies between calls; link name, target and subfolder stay fixed, so Link can
    // tell where the result must lie.
    ClErrorCode Run(const std::wstring& root)
    {
        std::string e = "<CreateShortcut RootPath=\"" + XmlAttribute(root) + "\" SubDirName=\"" + XmlAttribute(sub) +
                        "\" Name=\"Tool\" Src=\"C:\\windows\\notepad.exe\"/>";
        ActionScript s(e, kTemplate);
        CCreateShortcutAction a(s.Node(0));
        return a.Execute(nullptr);
    }
    std::wstring Link(int csidl) const { return Folder(csidl) + L"\\" + sub + L"\\Tool.lnk"; }
    std::wstring sub;
};

TEST_F(EarlierShortcut, RootPathChoosesTheFirstCommonFolderItContains)
{
    const std::wstring programs = Folder(CSIDL_COMMON_PROGRAMS), startMenu = Folder(CSIDL_COMMON_STARTMENU),
                       startup = Folder(CSIDL_COMMON_STARTUP), desktop = Folder(CSIDL_COMMON_DESKTOPDIRECTORY);
    // The startup row below means something only if that path contains the Programs path and so
    // matches both folders.
    ASSERT_NE(startup.find(programs), std::wstring::npos) << "the Startup folder lies in Programs";
    // The Start Menu row is no contradiction to Programs being tested first: the Programs path is
    // the longer one, so the Start Menu path cannot contain it.
    struct Case {
        std::wstring root;
        ClErrorCode result;
        int madeIn;  // -1: no link anywhere
    } cases[] = {
        {programs + L"\\Further", 0, CSIDL_COMMON_PROGRAMS},   // the further folder is not used
        {startup, 0, CSIDL_COMMON_PROGRAMS},                   // Programs is tested first
        {startMenu, 0, CSIDL_COMMON_STARTMENU},
        {L"X" + desktop + L"\\x", 0, CSIDL_COMMON_DESKTOPDIRECTORY},  // anywhere in the text
        {Folder(CSIDL_DESKTOPDIRECTORY), ERROR_INVALID_PARAMETER, -1},  // the user's own desktop
        {Folder(CSIDL_PROGRAMS), ERROR_INVALID_PARAMETER, -1},
        {L"C:\\Somewhere", ERROR_INVALID_PARAMETER, -1},
    };
    for (const Case& c : cases) {
        // Removes what the previous row made; its link would otherwise be counted against this
        // row.
        TearDown();
        EXPECT_EQ(Run(c.root), c.result) << fixture::Utf8(c.root);
        // A madeIn of -1 equals none of these folder numbers, so such a row requires the link to
        // be absent from all of them.
        for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_DESKTOPDIRECTORY})
            EXPECT_EQ(Exists(Link(csidl)), csidl == c.madeIn) << fixture::Utf8(c.root) << " folder " << csidl;
        // This folder would lie outside the test's own subfolder, where TearDown does not reach.
        EXPECT_FALSE(Exists(Folder(CSIDL_COMMON_PROGRAMS) + L"\\Further"));
        EXPECT_FALSE(Exists(Folder(CSIDL_DESKTOPDIRECTORY) + L"\\" + sub));
    }
}

// Fails for the Startup folder alone and passes every other request on to the real lookup.
ClErrorCode StartupLookupFails(int csidl, wchar_t* out, uint32_t count)
{
    // Leaves an empty path behind. Every text contains the empty string, so an action that ignored
    // the error would find a match in any root.
    out[0] = 0;
    return csidl == CSIDL_COMMON_STARTUP ? (ClErrorCode)E_FAIL : GetSpecialFolder(csidl, out, count);
}

TEST_F(EarlierShortcut, AFolderWhoseLookupFailsMatchesNothing)
{
    SetShortcutFolderLookup(StartupLookupFails);
    // With the empty Startup path taken as a match this would return 0; the error shows that the
    // failed folder was passed over.
    EXPECT_EQ(Run(L"C:\\Somewhere"), (ClErrorCode)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(Exists(Folder(CSIDL_COMMON_STARTUP) + L"\\" + sub));
    EXPECT_EQ(Run(Folder(CSIDL_COMMON_STARTUP)), 0u);  // the Programs folder still matches
    EXPECT_TRUE(Exists(Link(CSIDL_COMMON_PROGRAMS)));
}

TEST_F(EarlierShortcut, AttributesAreReadAsInTheNewerBuild)
{
    // Lacks both RootPath and SubDirName, and the failure comes from reading the attributes,
    // before any folder is looked up.
    ActionScript s("<CreateShortcut Name=\"Tool\" Src=\"C:\\a.exe\"/>", kTemplate);
    CCreateShortcutAction a(s.Node(0));
    EXPECT_EQ(a.Execute(nullptr), CL_ERR_XML_NO_ATTRIBUTE);
    ActionScript t("<CreateShortcut RootPath=\"C:\\M\" SubDirName=\"Qv\" Name=\"Tool\" Src=\"C:\\a.exe\"/>", kTemplate);
    CCreateShortcutAction b(t.Node(0));
    MultiCodeString d;
    // Describing does not test the root: C:\M is none of the common folders, yet its path is put
    // together and shown.
    EXPECT_EQ(b.Describe(t.Descriptions(), nullptr, d), 0u);
    EXPECT_STREQ(d.m_wide, L"Link C:\\M\\Qv\\Tool");
}

}
