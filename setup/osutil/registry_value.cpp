/*
 * Reads, writes and deletes single registry values, in the 32-bit or 64-bit view that
 * RegAccessMask puts into the access rights. The public functions check their arguments and end in
 * the templates QueryValue or WriteValue, which take the W or A system calls as a parameter;
 * DeleteRegValue calls the registry directly. Text and binary reads first fill a fixed stack
 * buffer and then copy out, so the caller's buffer is touched only after a successful read.
 * Registry errors are passed through as ClErrorCode values.
 */
#include "setup/osutil/registry_value.h"

#include <string.h>
#include <wchar.h>

#include "common/base/bytes.h"
#include "common/base/os_wow64.h"

namespace {
/* The W and A registry calls, so one walk serves both kinds of text. */
struct WideCalls {
    typedef wchar_t Char;
    static size_t Length(const Char* s) { return wcslen(s); }
    static size_t Step(const Char*) { return 1; }
    static LONG Open(HKEY root, const Char* key, REGSAM mask, HKEY* out) { return RegOpenKeyExW(root, key, 0, mask, out); }
    static LONG Create(HKEY root, const Char* key, REGSAM mask, HKEY* out)
    {
        return RegCreateKeyExW(root, key, 0, NULL, REG_OPTION_NON_VOLATILE, mask, NULL, out, NULL);
    }
    static LONG Set(HKEY key, const Char* name, DWORD type, const void* data, DWORD size)
    {
        return RegSetValueExW(key, name, 0, type, (const BYTE*)data, size);
    }
    static LONG Query(HKEY key, const Char* name, void* buffer, DWORD* size)
    {
        return RegQueryValueExW(key, name, NULL, NULL, (BYTE*)buffer, size);
    }
};

struct AnsiCalls {
    typedef char Char;
    static size_t Length(const Char* s) { return strlen(s); }
    /* The second byte of a double-byte character may be 0x5C, which is no
     * "\\" of the path. */
    static size_t Step(const Char* s) { return IsDBCSLeadByte((BYTE)s[0]) && s[1] ? 2 : 1; }
    static LONG Open(HKEY root, const Char* key, REGSAM mask, HKEY* out) { return RegOpenKeyExA(root, key, 0, mask, out); }
    static LONG Create(HKEY root, const Char* key, REGSAM mask, HKEY* out)
    {
        return RegCreateKeyExA(root, key, 0, NULL, REG_OPTION_NON_VOLATILE, mask, NULL, out, NULL);
    }
    static LONG Set(HKEY key, const Char* name, DWORD type, const void* data, DWORD size)
    {
        return RegSetValueExA(key, name, 0, type, (const BYTE*)data, size);
    }
    static LONG Query(HKEY key, const Char* name, void* buffer, DWORD* size)
    {
        return RegQueryValueExA(key, name, NULL, NULL, (BYTE*)buffer, size);
    }
};

// On entry *size is the room in bytes, on return the stored size. A null buffer asks for the size
// alone, and a value that does not fit gives ERROR_MORE_DATA. The key is closed whatever the query
// returned.
template <class Calls>
ClErrorCode QueryValue(HKEY root, const typename Calls::Char* subKey, const typename Calls::Char* valueName,
                       REGSAM mask, void* buffer, DWORD* size)
{
    HKEY key = NULL;
    LONG rc = Calls::Open(root, subKey, mask, &key);
    if (rc != ERROR_SUCCESS)
        return (ClErrorCode)rc;
    rc = Calls::Query(key, valueName, buffer, size);
    RegCloseKey(key);
    return (ClErrorCode)rc;
}

// Creates the missing keys of the path one level at a time and then sets the value. Keys made
// before a failure are left in place.
template <class Calls>
ClErrorCode WriteValue(HKEY root, const typename Calls::Char* subKey, const typename Calls::Char* valueName,
                       DWORD type, const void* data, DWORD size, int use64)
{
    typedef typename Calls::Char Char;
    static const Char kEmpty[1] = {0};
    // Null data is accepted with size 0, which writes an empty value.
    if (!data && size)
        return CL_ERR_INVALID_PARAM;
    const Char* path = subKey ? subKey : kEmpty;
    size_t length = Calls::Length(path);
    /* A longer path would have to be cut, and the value would land in
     * another key. */
    if (length > REG_KEY_TEXT_MAX)
        return CL_ERR_INVALID_PARAM;
    // With a leading backslash the first prefix of the walk would be empty and name the root
    // itself.
    if (length == 0 || path[0] == '\\')
        return CL_ERR_FAILED;

    REGSAM mask = RegAccessMask(1, use64);
    Char key[REG_KEY_TEXT_MAX + 1];
    /* Every key from the root down, so each one is made in the chosen view. */
    for (size_t i = 0;; i += Calls::Step(path + i)) {
        // Acts at each backslash and once more at the end. "Software\Abc\Def" stops at 8, 12 and
        // 16, which handles "Software", "Software\Abc" and the whole path. The length is tested
        // first so that the terminator also counts as a stop.
        if (i < length && path[i] != '\\')
            continue;
        // The length check above keeps i within REG_KEY_TEXT_MAX, so the terminator fits into key.
        memcpy(key, path, i * sizeof(Char));
        key[i] = 0;
        HKEY h = NULL;
        // Opening comes first, so an existing key is used as it is and creation is tried only when
        // that fails.
        LONG rc = Calls::Open(root, key, mask, &h);
        if (rc != ERROR_SUCCESS)
            rc = Calls::Create(root, key, mask, &h);
        if (rc != ERROR_SUCCESS)
            return (ClErrorCode)rc;
        RegCloseKey(h);
        if (i == length)
            break;
    }

    HKEY h = NULL;
    LONG rc = Calls::Open(root, path, mask, &h);
    if (rc != ERROR_SUCCESS)
        return (ClErrorCode)rc;
    rc = Calls::Set(h, valueName, type, data, size);
    RegCloseKey(h);
    return (ClErrorCode)rc;
}

/* The size-query rule for a text read into work: needed units, the whole
 * caller buffer cleared before the copy. */
template <class Char>
ClErrorCode TextOut(const BYTE* work, DWORD stored, uint32_t needed, Char* buffer, uint32_t* count)
{
    // Without a buffer this is a size query: it succeeds and only reports the count.
    if (!buffer) {
        *count = needed;
        return CL_OK;
    }
    if (*count < needed) {
        *count = needed;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    // Registry text may be stored without its terminator, so the cleared rest provides one. Eight
    // stored bytes of UTF-16 need 8 / 2 + 1 = 5 units; the copy fills four and the fifth stays
    // zero. Clearing must come before the copy and before *count is overwritten, as it uses the
    // caller's full room.
    memset(buffer, 0, (size_t)*count * sizeof(Char));
    memcpy(buffer, work, stored);
    *count = needed;
    return CL_OK;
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

// Writing asks for KEY_ALL_ACCESS, so opening fails where the user may only read. The view flag is
// added on 64-bit Windows only, since a 32-bit system has a single view. Opening, creating and
// deleting must use the same flag, or they would reach different keys.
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
    return QueryValue<WideCalls>(root, subKey, valueName, RegAccessMask(0, use64), buffer, size);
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
    // An empty value needs 0 units, not 1, so a caller can tell it from a stored empty text.
    return TextOut(work, stored, stored ? stored / 2 + 1 : 0, buffer, count);
}

ClErrorCode ReadRegDword(const RegValueLocation* location, uint32_t* value)
{
    if (!location || !value)
        return CL_ERR_INVALID_PARAM;
    // The room is four bytes, so a longer stored value ends in ERROR_MORE_DATA and is not cut.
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
    // Binary data is handed on with its exact stored size; no unit is added for a terminator.
    return rc != 0 ? rc : MemCopyOut(work, stored, buffer, size);
}

ClErrorCode WriteRegValue(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD type,
                          const void* data, DWORD size, int use64)
{
    return WriteValue<WideCalls>(root, subKey, valueName, type, data, size, use64);
}

ClErrorCode WriteRegString(const RegValueLocation* location, const wchar_t* text)
{
    if (!location || !text)
        return CL_ERR_INVALID_PARAM;
    // REG_SZ data includes its terminator: "abc" is written as (3 + 1) * 2 = 8 bytes.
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
    // A null or empty name would mean the key's default value, so it is refused here. The key is
    // only opened, never created: a missing one gives the registry's error.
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

ClErrorCode ReadRegValueA(HKEY root, const char* subKey, const char* valueName, void* buffer, DWORD* size,
                          int use64)
{
    return QueryValue<AnsiCalls>(root, subKey, valueName, RegAccessMask(1, use64), buffer, size);
}

ClErrorCode ReadRegStringA(const RegValueLocationA* location, char* buffer, uint32_t* count)
{
    if (!location || !count || !location->valueName || !location->valueName[0])
        return CL_ERR_INVALID_PARAM;
    BYTE work[REG_READ_LIMIT];
    // Stored goes in as the room of work and comes back as the number of bytes read.
    DWORD stored = REG_READ_LIMIT;
    ClErrorCode rc = ReadRegValueA(location->root, location->subKey, location->valueName, work, &stored,
                                   location->use64BitView);
    if (rc != 0)
        return rc;
    // One character is one byte here, so the count is the stored bytes plus one for a sure
    // terminator: 4 stored bytes need 5. As in ReadRegString, an empty value needs 0.
    return TextOut(work, stored, stored ? stored + 1 : 0, buffer, count);
}

ClErrorCode WriteRegValueA(HKEY root, const char* subKey, const char* valueName, DWORD type, const void* data,
                           DWORD size, int use64)
{
    // AnsiCalls makes the path walk step over double-byte characters, so a second byte equal to a
    // backslash does not split a key name.
    return WriteValue<AnsiCalls>(root, subKey, valueName, type, data, size, use64);
}
