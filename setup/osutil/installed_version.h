// The version of an installed product, from its uninstall entry
// (HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<product code>,
// always in the 32-bit registry view, where the script writes it).
#ifndef SETUP_OSUTIL_INSTALLED_VERSION_H
#define SETUP_OSUTIL_INSTALLED_VERSION_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "setup/version_parts.h"

#define INSTALLED_CODE_LENGTH 260
#define INSTALLED_COMMAND_LENGTH 520
// "DisplayVersion" texts longer than this are refused.
#define INSTALLED_VERSION_LENGTH 128

struct InstalledProductInfo {
    wchar_t productCode[INSTALLED_CODE_LENGTH];
    wchar_t uninstallCommand[INSTALLED_COMMAND_LENGTH];  // "UninstallString"
    VersionParts version;                                // "DisplayVersion"
    uint32_t language;                                   // "Language", 0 when unreadable
};

// 0 and the version of "DisplayVersion" (0.0.0.0 when the text is no valid
// version: the product counts as installed). The registry's error when the
// entry or value cannot be read (2 when the product is not installed);
// CL_ERR_BUFFER_TOO_SMALL for a text over 128 characters;
// CL_ERR_INVALID_PARAM for a null or empty code or a null out.
ClErrorCode GetInstalledVersion(const wchar_t* productCode, VersionParts* out);

// As GetInstalledVersion, filling the whole record.
ClErrorCode GetInstalledProductInfo(const wchar_t* productCode, InstalledProductInfo* info);

#endif
