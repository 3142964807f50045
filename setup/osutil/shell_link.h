/* Shell links (".lnk" files) written through the shell's link object.
 *
 * Results: 0, CL_ERR_INVALID_PARAM for a null or empty required text, the
 * error of creating the link's folder, or ERROR_FILENAME_EXCED_RANGE for a
 * folder or link path longer than MAX_PATH - 1 characters. A link that the
 * shell cannot make or save is not reported (the result stays 0): a missing
 * shortcut must not stop an installation. */
#ifndef SETUP_OSUTIL_SHELL_LINK_H
#define SETUP_OSUTIL_SHELL_LINK_H

#include <stdint.h>

/* Writes rootFolder\subFolder\name, ".lnk" appended unless the name already
 * ends so (any case), after creating the folder. Required: rootFolder, name,
 * target. The link runs target with arguments (none when empty) in the
 * target's own folder, shown normally, with the icon iconIndex of icon
 * (the target when icon is empty). An existing link is replaced. */
uint32_t CreateShellLink(const wchar_t* rootFolder, const wchar_t* subFolder, const wchar_t* name,
                         const wchar_t* target, const wchar_t* icon, int iconIndex, const wchar_t* arguments);

/* The same below the shell's special folder of the CSIDL value, which must
 * exist already; when the shell cannot name it, its Windows error. */
uint32_t CreateShellLinkInFolder(int csidl, const wchar_t* subFolder, const wchar_t* name, const wchar_t* target,
                                 const wchar_t* icon, int iconIndex, const wchar_t* arguments);

/* Tells the shell that file associations changed, so that new links are
 * shown with their icons. */
void NotifyAssociationsChanged(void);

/* ANSI twins: CL_ERR_NO_MEMORY when a required text (root folder, name,
 * target) cannot be converted, an empty one included. */
uint32_t CreateShellLinkA(const char* rootFolder, const char* subFolder, const char* name, const char* target,
                          const char* icon, int iconIndex, const char* arguments);
uint32_t CreateShellLinkInFolderA(int csidl, const char* subFolder, const char* name, const char* target,
                                  const char* icon, int iconIndex, const char* arguments);

#endif
