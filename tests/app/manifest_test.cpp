// The installers' application manifest read back from the programs
// (elevation, Common Controls 6, the supported systems), the version 6
// controls taken by the running sample installer, and its dialog showing
// the sample package's logo inside the picture area.
// test-depends: QvSetupNew QvUiTest_full QvPlanted
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/base/xml_document.h"
#include "tests/app/installer_process.h"
#include "tests/app/ui_shot.h"

namespace {

const wchar_t* const kInstallers[] = {L"T:\\app\\QvSetupNew.exe", L"T:\\tests\\app\\QvUiTest_full.exe",
                                      L"T:\\tests\\app\\planted\\QvPlanted.exe"};

std::string ManifestOf(const wchar_t* exe)
{
    std::string text;
    HMODULE m = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!m)
        return text;
    HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    HGLOBAL g = r ? LoadResource(m, r) : nullptr;
    const char* p = g ? static_cast<const char*>(LockResource(g)) : nullptr;
    if (p)
        text.assign(p, SizeofResource(m, r));
    FreeLibrary(m);
    return text;
}

// The element at the end of a path of child names, or null.
XmlNode Child(XmlNode from, std::initializer_list<const char*> path)
{
    for (const char* name : path)
        if (!from || XmlFindChild(from, name, &from) != 0)
            return nullptr;
    return from;
}

std::string Attr(XmlNode node, const char* name)
{
    const char* v = nullptr;
    return node && XmlGetAttribute(node, name, &v) == 0 && v ? v : "";
}

TEST(Manifest, EveryInstallerAsksForAdminAndCommonControls6OnVistaTo11)
{
    const std::set<std::string> systems = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
    };
    for (const wchar_t* exe : kInstallers) {
        std::string text = ManifestOf(exe);
        ASSERT_FALSE(text.empty()) << exe;
        XmlDocument doc = nullptr;
        ASSERT_EQ(XmlParseBuffer(text.data(), static_cast<uint32_t>(text.size()), &doc), 0u) << exe;
        XmlNode assembly = Child(doc, {"assembly"});
        ASSERT_TRUE(assembly) << exe;
        XmlNode level = Child(assembly, {"trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"});
        EXPECT_EQ(Attr(level, "level"), "requireAdministrator") << exe;
        EXPECT_EQ(Attr(level, "uiAccess"), "false") << exe;
        XmlNode controls = Child(assembly, {"dependency", "dependentAssembly", "assemblyIdentity"});
        EXPECT_EQ(Attr(controls, "name"), "Microsoft.Windows.Common-Controls") << exe;
        EXPECT_EQ(Attr(controls, "version"), "6.0.0.0") << exe;
        EXPECT_EQ(Attr(controls, "publicKeyToken"), "6595b64144ccf1df") << exe;
        EXPECT_EQ(Attr(controls, "type"), "win32") << exe;
        std::set<std::string> found;
        XmlNode application = Child(assembly, {"compatibility", "application"});
        ASSERT_TRUE(application) << exe;
        XmlNode list[16];
        uint32_t count = 16;
        ASSERT_EQ(XmlGetChildElements(application, list, &count), 0u);
        for (uint32_t i = 0; i < count; ++i)
            found.insert(Attr(list[i], "Id"));
        EXPECT_EQ(found, systems) << exe;
        XmlFreeDocument(doc);
    }
}

std::wstring Lower(std::wstring s)
{
    for (wchar_t& c : s)
        c = towlower(c);
    return s;
}

// The path of the process's comctl32, once its dialog is up.
std::wstring CommonControlsOf(HANDLE process)
{
    HMODULE mods[512];
    DWORD used = 0;
    if (!EnumProcessModules(process, mods, sizeof(mods), &used))
        return L"";
    for (DWORD i = 0; i < used / sizeof(HMODULE); ++i) {
        wchar_t path[MAX_PATH] = L"";
        GetModuleFileNameExW(process, mods[i], path, MAX_PATH);
        std::wstring p = Lower(path);
        if (p.size() >= 12 && p.compare(p.size() - 12, 12, L"comctl32.dll") == 0)
            return p;
    }
    return L"";
}

// The sample logo: a blue field (20, 70..110, 160) with a yellow key.
bool IsLogoBlue(COLORREF c) { return GetRValue(c) < 60 && GetGValue(c) >= 60 && GetGValue(c) <= 120 && GetBValue(c) > 130; }
bool IsLogoYellow(COLORREF c) { return GetRValue(c) > 220 && GetGValue(c) > 170 && GetGValue(c) < 230 && GetBValue(c) < 80; }

TEST(Manifest, SampleInstallerUsesControls6AndShowsItsLogo)
{
    InstallerProcess setup(L"T:\\app\\QvSetupNew.exe", L"");
    ASSERT_TRUE(setup.ok);
    HWND dialog = nullptr;
    for (int i = 0; i < 3000 && !dialog && setup.Running(); ++i) {
        for (HWND h : setup.Windows())
            if (GetDlgItem(h, 1000) && IsWindowVisible(h))
                dialog = h;
        if (!dialog)
            Sleep(20);
    }
    ASSERT_TRUE(dialog);

    // Wine honours the dependency: version 6 from the assembly store.
    std::wstring controls = CommonControlsOf(setup.pi.hProcess);
    EXPECT_NE(controls.find(L"\\winsxs\\"), std::wstring::npos) << controls;
    EXPECT_NE(controls.find(L"common-controls_6595b64144ccf1df_6."), std::wstring::npos) << controls;

    // The picture is fitted into the area, its border on the face colour:
    // the blue field and the yellow key counted in the same shot.
    auto whole = [](const LogoShot& s) {
        return s.redInside > s.areaPixels / 8 && s.redBelow == 0 && s.alsoInside > 0 && s.alsoInside < s.redInside;
    };
    LogoShot shot = ShootLogoUntil(dialog, 15000, whole, IsLogoBlue, IsLogoYellow);
    EXPECT_GT(shot.redInside, shot.areaPixels / 8);
    EXPECT_EQ(shot.redBelow, 0);
    EXPECT_GT(shot.alsoInside, 0);
    EXPECT_LT(shot.alsoInside, shot.redInside);

    PostMessageW(GetDlgItem(dialog, 1003), BM_CLICK, 0, 0);
    EXPECT_TRUE(setup.Ended());
}

}
