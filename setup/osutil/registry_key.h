/* Deleting registry keys with all their subkeys, in one registry view.
 *
 * On 64-bit Windows each deletion names its view (RegDeleteKeyExW, looked up
 * once at run time); on 32-bit Windows RegDeleteKeyW deletes in the one view
 * there is. Results: 0, the registry's own error passed through (2 when the
 * key does not exist, 5 when it still has subkeys or access is refused), or
 * a ClErrorCode for bad arguments. */
#ifndef SETUP_OSUTIL_REGISTRY_KEY_H
#define SETUP_OSUTIL_REGISTRY_KEY_H

#include <windows.h>

#include <stdint.h>

#include "common/base/error_codes.h"
#include "setup/osutil/registry_value.h"

/* Longest key path (in characters) the tree deletion walks through. */
#define REG_TREE_PATH_MAX 1023u

/* Deletes the location's key (its value name is not read) with everything
 * below it. A null location or a null or empty key path is
 * CL_ERR_INVALID_PARAM, so a root is never emptied. */
ClErrorCode DeleteRegKey(const RegValueLocation* location);

/* The recursive deletion behind DeleteRegKey: the key goes at once when it
 * has no subkeys; else each subkey tree is deleted in turn, and the key
 * after them. It deletes what it can: a subkey that cannot go ends the walk
 * and the key's own deletion then fails, which is the result. A path (or a
 * subkey's path) longer than REG_TREE_PATH_MAX characters is never cut: the
 * path itself gives CL_ERR_INVALID_PARAM, a subkey's stops the walk. A null
 * or empty path is CL_ERR_INVALID_PARAM too. */
ClErrorCode DeleteRegKeyTree(HKEY root, const wchar_t* subKey, int use64);

/* Deletes one key that has no subkeys. On 64-bit Windows without
 * RegDeleteKeyExW the 32-bit view falls back to RegDeleteKeyW (the view a
 * 32-bit program deletes in) and the 64-bit view fails with the look-up's
 * error. */
ClErrorCode DeleteRegKeyInView(HKEY root, const wchar_t* subKey, int use64);

/* Test seam: resolves advapi32's exports through this function instead
 * (null restores the loaded module's own) and forgets what was resolved. */
typedef void* (*RegAdvapi32Resolver)(const char* exportName);
void RegSetAdvapi32Resolver(RegAdvapi32Resolver resolver);

#endif
