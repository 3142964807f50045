// test-prefixes: win64 win32
// Shell links written by the helper and loaded back through the shell, and
// the show command read from the file itself.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "common/base/error_codes.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/shell_link.h"

namespace {

struct LinkFacts {
    // False until the file has really been loaded, which tells a link with empty fields from one
    // that could not be read. The icon index starts at -1 for the same reason, as 0 is a valid
    // index.
    bool loaded = false;
    std::wstring path, workingFolder, arguments, icon;
    int iconIndex = -1;
};

// Reads the stored fields without asking the shell to resolve the link, so a target that has moved
// would not be searched for. A getter that fails leaves its field empty.
LinkFacts LoadLink(const std::wstring& file)
{
    LinkFacts f;
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    IPersistFile* pf = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf))) &&
            SUCCEEDED(pf->Load(file.c_str(), STGM_READ))) {
            wchar_t buf[MAX_PATH] = {0};
            f.loaded = true;
            // The raw path is the one stored in the link, with any environment variables left
            // unexpanded.
            if (SUCCEEDED(link->GetPath(buf, MAX_PATH, nullptr, SLGP_RAWPATH)))
                f.path = buf;
            // Cleared before each getter, so that text from the previous field cannot be taken for
            // the next one.
            buf[0] = 0;
            if (SUCCEEDED(link->GetWorkingDirectory(buf, MAX_PATH)))
                f.workingFolder = buf;
            buf[0] = 0;
            if (SUCCEEDED(link->GetArguments(buf, MAX_PATH)))
                f.arguments = buf;
            buf[0] = 0;
            if (SUCCEEDED(link->GetIconLocation(buf, MAX_PATH, &f.iconIndex)))
                f.icon = buf;
        }
        // Still null when the query for the interface failed. Both interfaces have to be released
        // before COM is shut down.
        if (pf)
            pf->Release();
        link->Release();
    }
    CoUninitialize();
    return f;
}

// The show command as the file holds it (the header's DWORD at 0x3C).
DWORD ShowCmdInFile(const std::wstring& file)
{
    // A file that cannot be opened or ends too early gives 0xFFFFFFFF, which cannot be mistaken
    // for SW_SHOW (5).
    DWORD show = 0, got = 0;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0xFFFFFFFF;
    SetFilePointer(h, 0x3C, nullptr, FILE_BEGIN);
    ReadFile(h, &show, sizeof show, &got, nullptr);
    CloseHandle(h);
    return got == sizeof show ? show : 0xFFFFFFFF;
}

bool Exists(const std::wstring& p)
{
    return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class ShellLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps test runs that overlap in separate folders.
        m_root = std::wstring(temp) + L"qv_link_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_root.c_str(), nullptr);
        m_app = m_root + L"\\App";
        CreateDirectoryW(m_app.c_str(), nullptr);
        m_target = m_app + L"\\QvKeyTool.exe";
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        // A copy of the test program serves as a target that really exists. If copying fails, the
        // fatal assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(CopyFileW(self, m_target.c_str(), FALSE));
    }
    // Removes the whole tree, so links and subfolders made below m_root need no cleanup in the
    // tests.
    void TearDown() override { DeleteDirTree(m_root.c_str(), nullptr); }

    std::wstring m_root, m_app, m_target;
};

TEST_F(ShellLink, WritesTargetFolderArgumentsIconAndShowCommand)
{
    std::wstring icon = m_app + L"\\icons.dll";
    // Any file will do as the icon source, as only the stored path and index are compared and no
    // icon is loaded.
    ASSERT_TRUE(CopyFileW(m_target.c_str(), icon.c_str(), FALSE));
    // A subfolder with a "." in its name is a folder, not a file name.
    ASSERT_EQ(CreateShellLink(m_root.c_str(), L"Qv Tools 2.0", L"Key Tool", m_target.c_str(), icon.c_str(), 3,
                              L"/manage \"x y\""),
              0u);
    std::wstring file = m_root + L"\\Qv Tools 2.0\\Key Tool.lnk";
    LinkFacts f = LoadLink(file);
    ASSERT_TRUE(f.loaded);
    EXPECT_EQ(_wcsicmp(f.path.c_str(), m_target.c_str()), 0) << f.path;
    // No working folder is passed in; it is derived from the target, here the App folder that
    // holds the program.
    EXPECT_EQ(_wcsicmp(f.workingFolder.c_str(), m_app.c_str()), 0) << f.workingFolder;
    EXPECT_EQ(f.arguments, L"/manage \"x y\"");
    EXPECT_EQ(_wcsicmp(f.icon.c_str(), icon.c_str()), 0) << f.icon;
    EXPECT_EQ(f.iconIndex, 3);
    EXPECT_EQ(ShowCmdInFile(file), (DWORD)SW_SHOW);
}

TEST_F(ShellLink, NamesDefaultsAndReplacement)
{
    // No subfolder, an upper-case extension, no icon and no arguments.
    ASSERT_EQ(CreateShellLink((m_root + L"\\").c_str(), nullptr, L"tool.LNK", m_target.c_str(), L"", 0, nullptr), 0u);
    // The root was given with a trailing backslash and the name with its own extension; neither
    // may be doubled.
    EXPECT_TRUE(Exists(m_root + L"\\tool.LNK"));
    EXPECT_FALSE(Exists(m_root + L"\\tool.LNK.lnk"));
    // The lower-case spelling opens the same file, because Windows file names ignore case.
    LinkFacts f = LoadLink(m_root + L"\\tool.lnk");
    ASSERT_TRUE(f.loaded);
    EXPECT_EQ(f.arguments, L"");
    // An empty icon path falls back to the target itself, with index 0.
    EXPECT_EQ(_wcsicmp(f.icon.c_str(), m_target.c_str()), 0) << f.icon;
    EXPECT_EQ(f.iconIndex, 0);

    // Another extension is part of the name; the same link again replaces it.
    ASSERT_EQ(CreateShellLink(m_root.c_str(), L"", L"my.tool", m_target.c_str(), nullptr, 0, L"first"), 0u);
    ASSERT_EQ(CreateShellLink(m_root.c_str(), L"", L"my.tool", m_target.c_str(), nullptr, 0, L"second"), 0u);
    // Reading "second" back shows that an existing link is overwritten and is neither kept nor
    // treated as an error.
    EXPECT_EQ(LoadLink(m_root + L"\\my.tool.lnk").arguments, L"second");

    // The ANSI twin makes the same link.
    std::string rootA(m_root.begin(), m_root.end()), targetA(m_target.begin(), m_target.end());
    ASSERT_EQ(CreateShellLinkA(rootA.c_str(), "Sub", "narrow", targetA.c_str(), nullptr, 0, "-a"), 0u);
    EXPECT_EQ(LoadLink(m_root + L"\\Sub\\narrow.lnk").arguments, L"-a");
}

TEST_F(ShellLink, SpecialFolderRoot)
{
    // This folder lies on the desktop shared by all users, outside m_root, so TearDown does not
    // reach it and the test has to delete it itself.
    std::wstring sub = L"qv_link_desk_" + std::to_wstring(GetCurrentProcessId());
    ASSERT_EQ(CreateShellLinkInFolder(CSIDL_COMMON_DESKTOPDIRECTORY, sub.c_str(), L"tool", m_target.c_str(), nullptr,
                                      0, nullptr),
              0u);
    wchar_t desk[MAX_PATH];
    // The final FALSE asks for the path without creating the folder.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desk, CSIDL_COMMON_DESKTOPDIRECTORY, FALSE));
    std::wstring folder = std::wstring(desk) + L"\\" + sub;
    EXPECT_TRUE(LoadLink(folder + L"\\tool.lnk").loaded);
    DeleteDirTree(folder.c_str(), nullptr);
}

TEST_F(ShellLink, Failures)
{
    const wchar_t* t = m_target.c_str();
    const wchar_t* r = m_root.c_str();
    EXPECT_EQ(CreateShellLink(nullptr, nullptr, L"n", t, nullptr, 0, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CreateShellLink(L"", nullptr, L"n", t, nullptr, 0, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CreateShellLink(r, nullptr, L"", t, nullptr, 0, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CreateShellLink(r, nullptr, L"n", nullptr, nullptr, 0, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CreateShellLinkInFolder(CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, L"", t, nullptr, 0, nullptr),
              CL_ERR_INVALID_PARAM);
    // The ANSI functions answer an empty root or a missing target with the out-of-memory code,
    // where the wide ones report an invalid parameter.
    EXPECT_EQ(CreateShellLinkA("", nullptr, "n", "C:\\x.exe", nullptr, 0, nullptr), CL_ERR_NO_MEMORY);
    EXPECT_EQ(CreateShellLinkInFolderA(CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, "n", nullptr, nullptr, 0, nullptr),
              CL_ERR_NO_MEMORY);

    // The folder cannot be made where a file stands.
    EXPECT_EQ(CreateShellLink(m_app.c_str(), L"QvKeyTool.exe", L"n", t, nullptr, 0, nullptr),
              (uint32_t)ERROR_ALREADY_EXISTS);

    // A link path that does not fit is refused, not cut into another name.
    std::wstring longName(MAX_PATH - m_root.size() - 5, L'n');
    // The backslash and .lnk add 5 characters to the name, which alone brings a link in the root
    // to MAX_PATH, 260. The \deep subfolder makes it 265, while a path may have 259 characters and
    // a null.
    EXPECT_EQ(CreateShellLink(r, L"deep", longName.c_str(), t, nullptr, 0, nullptr),
              (uint32_t)ERROR_FILENAME_EXCED_RANGE);
    // The length has to be checked before the subfolder is made, or a refused call would leave an
    // empty folder behind.
    EXPECT_FALSE(Exists(m_root + L"\\deep"));
}

}  // namespace
