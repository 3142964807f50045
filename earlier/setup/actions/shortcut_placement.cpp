// The earlier build's shortcut folder rule: RootPath selects the first of
// the common Programs, Start Menu, Startup and desktop folders whose
// default path it contains (case-sensitive), and the link is made in that
// folder's current path; the rest of RootPath is not used.
#include "setup/actions/shortcut_placement.h"

#include <windows.h>
#include <shlobj.h>
#include <wchar.h>

#include "setup/osutil/shell_link.h"
#include "setup/osutil/special_folder.h"

namespace {
ShortcutFolderLookup g_lookup = GetSpecialFolder;
}

void SetShortcutFolderLookup(ShortcutFolderLookup lookup) { g_lookup = lookup ? lookup : GetSpecialFolder; }

uint32_t PlaceScriptShortcut(const wchar_t* rootPath, const wchar_t* subDir, const wchar_t* name,
                             const wchar_t* target, const wchar_t* icon, int iconIndex, const wchar_t* arguments)
{
    static const int kFolders[] = {CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_STARTUP,
                                   CSIDL_COMMON_DESKTOPDIRECTORY};
    int chosen = -1;
    for (int csidl : kFolders) {
        wchar_t path[MAX_PATH] = L"";
        /* A failed lookup has no path: it must not match every RootPath. */
        if (g_lookup(csidl, path, MAX_PATH) != 0 || !path[0])
            continue;
        if (rootPath && wcsstr(rootPath, path)) {
            chosen = csidl;
            break;
        }
    }
    if (chosen < 0)
        return ERROR_INVALID_PARAMETER;
    uint32_t r = CreateShellLinkInFolder(chosen, subDir, name, target, icon, iconIndex, arguments);
    NotifyAssociationsChanged();
    return r;
}
