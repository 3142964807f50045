#include "setup/osutil/registry_key.h"

#include <wchar.h>

#include "common/base/os_wow64.h"

namespace {
typedef LONG(WINAPI* RegDeleteKeyExWFn)(HKEY, LPCWSTR, REGSAM, DWORD);

RegAdvapi32Resolver g_resolver;
/* Kept once looked up; written without a lock, a race only repeats the
 * look-up. */
RegDeleteKeyExWFn g_deleteKeyEx;
bool g_lookedUp;
DWORD g_lookupError;

RegDeleteKeyExWFn DeleteKeyEx()
{
    if (!g_lookedUp) {
        void* fn = nullptr;
        SetLastError(0);
        if (g_resolver) {
            fn = g_resolver("RegDeleteKeyExW");
        } else {
            /* advapi32 is loaded already: the registry calls import it. */
            HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
            if (advapi)
                fn = reinterpret_cast<void*>(GetProcAddress(advapi, "RegDeleteKeyExW"));
        }
        g_lookupError = fn ? 0 : GetLastError();
        if (!fn && g_lookupError == 0)
            g_lookupError = ERROR_PROC_NOT_FOUND;
        g_deleteKeyEx = reinterpret_cast<RegDeleteKeyExWFn>(fn);
        g_lookedUp = true;
    }
    return g_deleteKeyEx;
}
}

void RegSetAdvapi32Resolver(RegAdvapi32Resolver resolver)
{
    g_resolver = resolver;
    g_deleteKeyEx = nullptr;
    g_lookedUp = false;
}

ClErrorCode DeleteRegKeyInView(HKEY root, const wchar_t* subKey, int use64)
{
    if (!OsIs64Bit())
        return (ClErrorCode)RegDeleteKeyW(root, subKey);
    RegDeleteKeyExWFn deleteKeyEx = DeleteKeyEx();
    if (deleteKeyEx)
        return (ClErrorCode)deleteKeyEx(root, subKey, KEY_ALL_ACCESS | (use64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY), 0);
    /* Without the view argument a 32-bit program deletes in the 32-bit view;
     * the 64-bit view cannot be reached. */
    if (!use64)
        return (ClErrorCode)RegDeleteKeyW(root, subKey);
    return (ClErrorCode)g_lookupError;
}

ClErrorCode DeleteRegKeyTree(HKEY root, const wchar_t* subKey, int use64)
{
    /* An empty path would open the root itself and empty it. */
    if (!subKey || !subKey[0] || wcslen(subKey) > REG_TREE_PATH_MAX)
        return CL_ERR_INVALID_PARAM;
    if (DeleteRegKeyInView(root, subKey, use64) == ERROR_SUCCESS)
        return 0;

    REGSAM mask = RegAccessMask(1, use64);
    HKEY key = NULL;
    LONG rc = RegOpenKeyExW(root, subKey, 0, mask, &key);
    if (rc != ERROR_SUCCESS)
        return (ClErrorCode)rc;

    size_t length = wcslen(subKey);
    wchar_t child[REG_TREE_PATH_MAX + 1];
    for (;;) {
        /* Always the first subkey: the one before it is gone. */
        wchar_t name[261];
        DWORD nameLength = 261;
        if (RegEnumKeyExW(key, 0, name, &nameLength, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        if (length + 1 + nameLength > REG_TREE_PATH_MAX)
            break;
        wmemcpy(child, subKey, length);
        child[length] = L'\\';
        wmemcpy(child + length + 1, name, nameLength + 1);
        if (DeleteRegKeyTree(root, child, use64) != 0)
            break;
        /* Reopened so the enumeration sees the key as it is now. */
        RegCloseKey(key);
        key = NULL;
        if (RegOpenKeyExW(root, subKey, 0, mask, &key) != ERROR_SUCCESS)
            break;
    }
    if (key)
        RegCloseKey(key);
    return DeleteRegKeyInView(root, subKey, use64);
}

ClErrorCode DeleteRegKey(const RegValueLocation* location)
{
    if (!location || !location->subKey || !location->subKey[0])
        return CL_ERR_INVALID_PARAM;
    return DeleteRegKeyTree(location->root, location->subKey, location->use64BitView);
}
