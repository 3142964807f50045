/*
 * Looks up an installed product by its code in the machine's uninstall entries. EntryKey checks
 * the code's length and builds the key path that both public functions read from.
 * GetInstalledProductInfo reads the uninstall command first, then calls GetInstalledVersion for
 * the version, and ends with the optional language.
 */
#include "setup/osutil/installed_version.h"

#include <windows.h>
#include <string.h>

#include "common/base/bounded_strings.h"
#include "setup/osutil/registry_value.h"

namespace {

const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The entry's key path; FALSE when the code makes it too long.
BOOL EntryKey(const wchar_t* productCode, wchar_t* out, uint32_t count)
{
    // This bound also lets the code fit InstalledProductInfo::productCode. The 52-character
    // prefix, up to 259 characters of code and the terminator take 312 of the callers' 324
    // elements.
    if (StrLengthW(productCode) >= INSTALLED_CODE_LENGTH)
        return FALSE;
    out[0] = 0;
    return StrCopyW(out, count, kUninstallKey) && StrAppendW(out, count, productCode);
}

}  // namespace

ClErrorCode GetInstalledVersion(const wchar_t* productCode, VersionParts* out)
{
    if (!productCode || !*productCode || !out)
        return CL_ERR_INVALID_PARAM;
    wchar_t key[MAX_PATH + 64];
    if (!EntryKey(productCode, key, sizeof(key) / sizeof(key[0])))
        return CL_ERR_INVALID_PARAM;
    RegValueLocation location = {HKEY_LOCAL_MACHINE, key, L"DisplayVersion", 0};
    wchar_t text[INSTALLED_VERSION_LENGTH];
    uint32_t count = INSTALLED_VERSION_LENGTH;
    ClErrorCode rc = ReadRegString(&location, text, &count);
    if (rc != CL_OK)
        return rc;
    // An unparsable text still proves the entry exists, so the parts are zeroed and the call
    // succeeds.
    if (VersionTextToParts(text, out) != 0)
        out->major = out->minor = out->build = out->revision = 0;
    return CL_OK;
}

ClErrorCode GetInstalledProductInfo(const wchar_t* productCode, InstalledProductInfo* info)
{
    if (!productCode || !*productCode || !info)
        return CL_ERR_INVALID_PARAM;
    wchar_t key[MAX_PATH + 64];
    if (!EntryKey(productCode, key, sizeof(key) / sizeof(key[0])))
        return CL_ERR_INVALID_PARAM;
    // Cleared before the registry reads, so when one fails the version and language are zero while
    // the code is already filled in.
    memset(info, 0, sizeof(*info));
    StrCopyW(info->productCode, INSTALLED_CODE_LENGTH, productCode);
    RegValueLocation location = {HKEY_LOCAL_MACHINE, key, L"UninstallString", 0};
    uint32_t count = INSTALLED_COMMAND_LENGTH;
    ClErrorCode rc = ReadRegString(&location, info->uninstallCommand, &count);
    if (rc != CL_OK)
        return rc;
    rc = GetInstalledVersion(productCode, &info->version);
    if (rc != CL_OK)
        return rc;
    // Same key, another value; a failed read here does not fail the call.
    location.valueName = L"Language";
    if (ReadRegDword(&location, &info->language) != CL_OK)
        info->language = 0;
    return CL_OK;
}
