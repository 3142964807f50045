/* Where a "CreateShortcut" element's link goes and how it is made; the
 * installer builds differ here. The newer build writes the link in RootPath
 * itself; the earlier build takes RootPath only to choose one of the common
 * Programs, Start Menu, Startup and desktop folders. */
#ifndef SETUP_ACTIONS_SHORTCUT_PLACEMENT_H
#define SETUP_ACTIONS_SHORTCUT_PLACEMENT_H

#include <stdint.h>

/* Makes the link rootPath\subDir\name (see CreateShellLink) and tells the
 * shell that associations changed, whatever the making gave. Its result. */
uint32_t PlaceScriptShortcut(const wchar_t* rootPath, const wchar_t* subDir, const wchar_t* name,
                             const wchar_t* target, const wchar_t* icon, int iconIndex, const wchar_t* arguments);

#endif
