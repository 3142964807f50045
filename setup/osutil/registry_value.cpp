#include "setup/osutil/registry_value.h"

#include <string.h>
#include <wchar.h>

#include "common/base/bytes.h"
#include "common/base/os_wow64.h"

namespace {
/* Opens (else creates) one key of a path being walked, and closes it. */
LONG EnsureKey(HKEY root, const wchar_t* key, REGSAM mask)
{
    HKEY h = NULL;
    LONG rc = RegOpenKeyExW(root, key, 0, mask, &h);
    if (rc == ERROR_SUCCESS) {
        RegCloseKey(h);
        return ERROR_SUCCESS;
    }
    rc = RegCreateKeyExW(root, key, 0, NULL, REG_OPTION_NON_VOLATILE, mask, NULL, &h, NULL);
    if (rc == ERROR_SUCCESS)
        RegCloseKey(h);
    return rc;
}

/* Reads a value of at most REG_READ_LIMIT bytes into work; *stored gets
 * its size. */
ClErrorCode ReadLimited(const RegValueLocation* location, BYTE* work, DWORD* stored)
{
    *stored = REG_READ_LIMIT;
    return ReadRegValue(location->root, location->subKey, location->valueName, REG_NONE, work, stored,
                        location->use64BitView);
}
}

REGSAM RegAccessMask(int write, int use64)
{
    REGSAM mask = write ? KEY_ALL_ACCESS : KEY_READ;
    if (OsIs64Bit())
        mask |= use64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    return mask;
}

ClErrorCode ReadRegValue(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD type,
                         void* buffer, DWORD* size, int use64)
{
    (void)type;
    HKEY key = NULL;
    LONG rc = RegOpenKeyExW(root, subKey, 0, RegAccessMask(0, use64), &key);
    if (rc != ERROR_SUCCESS)
        return (ClErrorCode)rc;
    rc = RegQueryValueExW(key, valueName, NULL, NULL, (BYTE*)buffer, size);
    RegCloseKey(key);
    return (ClErrorCode)rc;
}

ClErrorCode ReadRegString(const RegValueLocation* location, wchar_t* buffer, uint32_t* count)
{
    if (!location || !count)
        return CL_ERR_INVALID_PARAM;
    BYTE work[REG_READ_LIMIT];
    DWORD stored = 0;
    ClErrorCode rc = ReadLimited(location, work, &stored);
    if (rc != 0)
        return rc;
    uint32_t needed = stored ? stored / 2 + 1 : 0;
    if (!buffer) {
        *count = needed;
        return CL_OK;
    }
    if (*count < needed) {
        *count = needed;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    memset(buffer, 0, (size_t)*count * sizeof(wchar_t));
    memcpy(buffer, work, stored);
    *count = needed;
    return CL_OK;
}

ClErrorCode ReadRegDword(const RegValueLocation* location, uint32_t* value)
{
    if (!location || !value)
        return CL_ERR_INVALID_PARAM;
    DWORD size = sizeof(*value);
    return ReadRegValue(location->root, location->subKey, location->valueName, REG_DWORD, value, &size,
                        location->use64BitView);
}

ClErrorCode ReadRegBinary(const RegValueLocation* location, void* buffer, uint32_t* size)
{
    if (!location || !size)
        return CL_ERR_INVALID_PARAM;
    BYTE work[REG_READ_LIMIT];
    DWORD stored = 0;
    ClErrorCode rc = ReadLimited(location, work, &stored);
    return rc != 0 ? rc : MemCopyOut(work, stored, buffer, size);
}

ClErrorCode WriteRegValue(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD type,
                          const void* data, DWORD size, int use64)
{
    if (!data && size)
        return CL_ERR_INVALID_PARAM;
    const wchar_t* path = subKey ? subKey : L"";
    size_t length = wcslen(path);
    /* A longer path would have to be cut, and the value would land in
     * another key. */
    if (length > REG_KEY_TEXT_MAX)
        return CL_ERR_INVALID_PARAM;
    if (length == 0 || path[0] == L'\\')
        return CL_ERR_FAILED;

    REGSAM mask = RegAccessMask(1, use64);
    wchar_t key[REG_KEY_TEXT_MAX + 1];
    /* Every key from the root down, so each one is made in the chosen view. */
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && path[i] != L'\\')
            continue;
        wmemcpy(key, path, i);
        key[i] = L'\0';
        LONG rc = EnsureKey(root, key, mask);
        if (rc != ERROR_SUCCESS)
            return (ClErrorCode)rc;
    }

    HKEY h = NULL;
    LONG rc = RegOpenKeyExW(root, path, 0, mask, &h);
    if (rc != ERROR_SUCCESS)
        return (ClErrorCode)rc;
    rc = RegSetValueExW(h, valueName, 0, type, (const BYTE*)data, size);
    RegCloseKey(h);
    return (ClErrorCode)rc;
}

ClErrorCode WriteRegString(const RegValueLocation* location, const wchar_t* text)
{
    if (!location || !text)
        return CL_ERR_INVALID_PARAM;
    DWORD bytes = (DWORD)((wcslen(text) + 1) * sizeof(wchar_t));
    return WriteRegValue(location->root, location->subKey, location->valueName, REG_SZ, text, bytes,
                         location->use64BitView);
}

ClErrorCode WriteRegDword(const RegValueLocation* location, uint32_t value)
{
    if (!location)
        return CL_ERR_INVALID_PARAM;
    return WriteRegValue(location->root, location->subKey, location->valueName, REG_DWORD, &value,
                         sizeof(value), location->use64BitView);
}

ClErrorCode WriteRegBinary(const RegValueLocation* location, const uint8_t* data, uint32_t size)
{
    if (!location)
        return CL_ERR_INVALID_PARAM;
    return WriteRegValue(location->root, location->subKey, location->valueName, REG_BINARY, data, size,
                         location->use64BitView);
}

ClErrorCode DeleteRegValue(const RegValueLocation* location)
{
    if (!location || !location->valueName || !location->valueName[0])
        return CL_ERR_INVALID_PARAM;
    HKEY h = NULL;
    LONG rc = RegOpenKeyExW(location->root, location->subKey, 0, RegAccessMask(1, location->use64BitView), &h);
    if (rc != ERROR_SUCCESS)
        return (ClErrorCode)rc;
    rc = RegDeleteValueW(h, location->valueName);
    RegCloseKey(h);
    return (ClErrorCode)rc;
}
