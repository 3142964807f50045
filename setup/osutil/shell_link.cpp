/*
 * Creates shell shortcuts by composing the full path of the link, making its folder and then
 * having the shell's link object save itself there. The variant for a special folder looks up the
 * root and joins the same path, and the ANSI variants convert their texts and forward to the
 * UTF-16 ones. COM is entered only for the writing step, after the arguments, the path length and
 * the folder have been dealt with. A separate call tells the shell that file associations have
 * changed.
 */
#include "setup/osutil/shell_link.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdlib.h>
#include <string>

#include "common/base/error_codes.h"
#include "common/base/memory.h"
#include "setup/osutil/ansi_text.h"
#include "setup/osutil/com_apartment.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/last_error.h"

namespace {
bool Empty(const wchar_t* s)
{
    return !s || !*s;
}

/* The target's folder; a target directly under a drive keeps the root
 * ("C:\"), since "C:" alone names the drive's current folder. */
std::wstring WorkingFolder(const std::wstring& target)
{
    size_t slash = target.rfind(L'\\');
    if (slash == std::wstring::npos)
        return target;
    // In "C:\app.exe" the last backslash is at index 2, so three characters are kept, giving
    // "C:\"; "C:\Tools\app.exe" has it at 8 and gives "C:\Tools".
    if (slash == 2 && target[1] == L':')
        return target.substr(0, 3);
    return target.substr(0, slash);
}

bool HasLinkExtension(const wchar_t* name)
{
    wchar_t ext[_MAX_EXT] = {0};
    // A name this long is not split. The caller then appends the extension and refuses the path
    // for its length, so the answer false has no other effect.
    if (wcslen(name) >= MAX_PATH)
        return false;
    _wsplitpath(name, nullptr, nullptr, nullptr, ext);
    return _wcsicmp(ext, L".lnk") == 0;
}

void WriteLink(const std::wstring& linkPath, const wchar_t* target, const std::wstring& workingFolder,
               const wchar_t* icon, int iconIndex, const wchar_t* arguments)
{
    // Declared before the interface pointers and destroyed after both are released, so COM stays
    // entered for as long as they are in use.
    CComApartment com;
    if (!com.IsReady())
        return;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))) || !link)
        return;
    link->SetPath(target);
    link->SetWorkingDirectory(workingFolder.c_str());
    link->SetShowCmd(SW_SHOW);
    // Without an icon file the target supplies the icon, and iconIndex then counts within the
    // target.
    link->SetIconLocation(Empty(icon) ? target : icon, iconIndex);
    if (!Empty(arguments))
        link->SetArguments(arguments);
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file) {
        file->Save(linkPath.c_str(), TRUE);
        file->Release();
    }
    link->Release();
}
}

uint32_t CreateShellLink(const wchar_t* rootFolder, const wchar_t* subFolder, const wchar_t* name,
                         const wchar_t* target, const wchar_t* icon, int iconIndex, const wchar_t* arguments)
{
    if (Empty(rootFolder) || Empty(name) || Empty(target))
        return CL_ERR_INVALID_PARAM;

    /* The folder is passed with its trailing "\" so that a subfolder with a
     * "." in its name ("Tools 2.0") is made as a folder. */
    std::wstring folder(rootFolder);
    // Trailing separators are stripped before one is added, so "C:\Menu\\" and "C:\Menu" both give
    // "C:\Menu\". With subfolder "Tools 2.0" and name "App" the link becomes "C:\Menu\Tools
    // 2.0\App.lnk".
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    folder += L'\\';
    if (!Empty(subFolder)) {
        folder += subFolder;
        if (folder.back() != L'\\')
            folder += L'\\';
    }
    std::wstring linkPath = folder + name;
    // Only a real ".lnk" ending, in any case, is kept. "App 1.2" has the extension ".2" and
    // becomes "App 1.2.lnk".
    if (!HasLinkExtension(name))
        linkPath += L".lnk";
    /* A path cut to fit would put the link under another name. */
    if (linkPath.size() >= MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;

    // Comes after the length check, so a refused path leaves no new folders behind; it must come
    // before the save, which needs the folder to exist.
    uint32_t r = CreateDirTree(folder.c_str());
    if (r)
        return r;
    WriteLink(linkPath, target, WorkingFolder(target), icon, iconIndex, arguments);
    return 0;
}

uint32_t CreateShellLinkInFolder(int csidl, const wchar_t* subFolder, const wchar_t* name, const wchar_t* target,
                                 const wchar_t* icon, int iconIndex, const wchar_t* arguments)
{
    if (Empty(name) || Empty(target))
        return CL_ERR_INVALID_PARAM;
    wchar_t root[MAX_PATH] = {0};
    // Cleared so that an error left by an earlier call is not reported as the reason this lookup
    // failed.
    SetLastError(0);
    if (!SHGetSpecialFolderPathW(nullptr, root, csidl, FALSE) || !root[0])
        return LastErrorOr(CL_ERR_NOT_FOUND);
    return CreateShellLink(root, subFolder, name, target, icon, iconIndex, arguments);
}

void NotifyAssociationsChanged(void)
{
    // The event concerns the associations as a whole, so both item arguments are null.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

namespace {
/* Converts the texts, calls the UTF-16 helper for them, frees the copies. */
struct LinkTextsA {
    // Each pointer is owned by this object and freed in the destructor. Copying the object would
    // free them twice, so it is used only as a local.
    wchar_t* root;
    wchar_t* sub;
    wchar_t* name;
    wchar_t* target;
    wchar_t* icon;
    wchar_t* arguments;
    LinkTextsA(const char* r, const char* s, const char* n, const char* t, const char* i, const char* a)
        : root(AnsiToWideNew(r)), sub(AnsiToWideNew(s)), name(AnsiToWideNew(n)), target(AnsiToWideNew(t)),
          icon(AnsiToWideNew(i)), arguments(AnsiToWideNew(a))
    {
    }
    ~LinkTextsA()
    {
        MemFree(&root);
        MemFree(&sub);
        MemFree(&name);
        MemFree(&target);
        MemFree(&icon);
        MemFree(&arguments);
    }
};
}

uint32_t CreateShellLinkA(const char* rootFolder, const char* subFolder, const char* name, const char* target,
                          const char* icon, int iconIndex, const char* arguments)
{
    LinkTextsA t(rootFolder, subFolder, name, target, icon, arguments);
    // Only the required texts are checked. A null subfolder, icon or arguments is passed on and
    // read as absent.
    if (!t.root || !t.name || !t.target)
        return CL_ERR_NO_MEMORY;
    return CreateShellLink(t.root, t.sub, t.name, t.target, t.icon, iconIndex, t.arguments);
}

uint32_t CreateShellLinkInFolderA(int csidl, const char* subFolder, const char* name, const char* target,
                                  const char* icon, int iconIndex, const char* arguments)
{
    // The root comes from csidl later, so none is converted and t.root is left out of the check.
    LinkTextsA t(nullptr, subFolder, name, target, icon, arguments);
    if (!t.name || !t.target)
        return CL_ERR_NO_MEMORY;
    return CreateShellLinkInFolder(csidl, t.sub, t.name, t.target, t.icon, iconIndex, t.arguments);
}
