/*
 * Makes the link and then notifies the shell, holding the link's result across the notification so
 * that a failure still reaches the caller.
 */
#include "setup/actions/shortcut_placement.h"

#include "setup/osutil/shell_link.h"

uint32_t PlaceScriptShortcut(const wchar_t* rootPath, const wchar_t* subDir, const wchar_t* name,
                             const wchar_t* target, const wchar_t* icon, int iconIndex, const wchar_t* arguments)
{
    uint32_t r = CreateShellLink(rootPath, subDir, name, target, icon, iconIndex, arguments);
    NotifyAssociationsChanged();
    return r;
}
