/* Where a "CreateShortcut" element's link goes in the earlier build:
 * RootPath only chooses one of the common Programs, Start Menu, Startup and
 * desktop folders. */
#ifndef SETUP_ACTIONS_SHORTCUT_PLACEMENT_H
#define SETUP_ACTIONS_SHORTCUT_PLACEMENT_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* The first of the common Programs, Start Menu, Startup and desktop
 * folders whose default path occurs in rootPath (case-sensitive; a folder
 * whose lookup fails is none) is chosen; none: ERROR_INVALID_PARAMETER (87)
 * and nothing else. Else the link folder\subDir\name is made in the chosen
 * folder's current path (CreateShellLinkInFolder; its result) and the shell
 * is told that associations changed. */
uint32_t PlaceScriptShortcut(const wchar_t* rootPath, const wchar_t* subDir, const wchar_t* name,
                             const wchar_t* target, const wchar_t* icon, int iconIndex, const wchar_t* arguments);

/* Test seam: the default-path lookup of the folder rule (GetSpecialFolder's
 * form; null restores it). */
typedef ClErrorCode (*ShortcutFolderLookup)(int csidl, wchar_t* out, uint32_t count);
void SetShortcutFolderLookup(ShortcutFolderLookup lookup);

#endif
