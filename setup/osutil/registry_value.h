/* Registry values addressed by root, key path, value name and view: reads,
 * writes that create the missing keys of the path, and value deletion.
 *
 * On 64-bit Windows every key is opened with its view named explicitly
 * (RegAccessMask), the 32-bit view being the default; on 32-bit Windows the
 * view is ignored. Every key opened is closed before the helper returns.
 * Results: 0, the registry's own error passed through (2 for a missing key
 * or value, 5 for a refused access, 234 for a value larger than the read
 * limit), or a ClErrorCode for bad arguments and short caller buffers. */
#ifndef SETUP_OSUTIL_REGISTRY_VALUE_H
#define SETUP_OSUTIL_REGISTRY_VALUE_H

#include <windows.h>

#include <stdint.h>

#include "common/base/error_codes.h"

typedef struct RegValueLocation {
    HKEY root;                /* one of the predefined keys */
    const wchar_t* subKey;    /* below the root, parts separated by "\" */
    const wchar_t* valueName; /* empty (or null) names the key's default value */
    int use64BitView;         /* 1: the 64-bit view, 0: the 32-bit one (64-bit Windows only) */
} RegValueLocation;

/* The most a read stores: larger values give ERROR_MORE_DATA. */
#define REG_READ_LIMIT 8192u
/* Longest key path (in characters) a write walks through. */
#define REG_KEY_TEXT_MAX 519u

/* KEY_ALL_ACCESS when write is non-zero, else KEY_READ; on 64-bit Windows
 * plus KEY_WOW64_64KEY when use64 is non-zero, else KEY_WOW64_32KEY. */
REGSAM RegAccessMask(int write, int use64);

/* Opens the key for reading in the view and queries the value into buffer
 * (*size bytes in, the stored size out). The stored type is not checked
 * against type. The registry's result. */
ClErrorCode ReadRegValue(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD type,
                         void* buffer, DWORD* size, int use64);

/* A text value under the size-query rule in characters: needed = stored
 * bytes / 2 + 1 (0 when nothing is stored). The caller's whole buffer is
 * zeroed before the copy, so a text stored without its terminator comes out
 * terminated. Null location or count: CL_ERR_INVALID_PARAM. */
ClErrorCode ReadRegString(const RegValueLocation* location, wchar_t* buffer, uint32_t* count);
/* A 4-byte value. Null arguments: CL_ERR_INVALID_PARAM. */
ClErrorCode ReadRegDword(const RegValueLocation* location, uint32_t* value);
/* A binary value under the size-query rule in bytes (needed = stored). */
ClErrorCode ReadRegBinary(const RegValueLocation* location, void* buffer, uint32_t* size);

/* Ensures every key of the path from the left (opened, else created), then
 * sets the value in the last one. An empty path or a path starting with "\"
 * gives CL_ERR_FAILED; a path longer than REG_KEY_TEXT_MAX
 * characters CL_ERR_INVALID_PARAM, before anything is created. Keys created
 * before a later step fails stay. Data may be null only with size 0. */
ClErrorCode WriteRegValue(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD type,
                          const void* data, DWORD size, int use64);
/* REG_SZ: the text with its terminator. A null text: CL_ERR_INVALID_PARAM. */
ClErrorCode WriteRegString(const RegValueLocation* location, const wchar_t* text);
/* REG_DWORD. */
ClErrorCode WriteRegDword(const RegValueLocation* location, uint32_t value);
/* REG_BINARY; size 0 with null data writes an empty value, null data with a
 * size is CL_ERR_INVALID_PARAM. */
ClErrorCode WriteRegBinary(const RegValueLocation* location, const uint8_t* data, uint32_t size);

/* Deletes one value; a null or empty value name is CL_ERR_INVALID_PARAM (the
 * default value is never deleted here). 2 for a missing key or value. */
ClErrorCode DeleteRegValue(const RegValueLocation* location);

/* ANSI twins working through the ANSI registry calls; texts in the ANSI
 * code page. No part of the installer calls them. */
typedef struct RegValueLocationA {
    HKEY root;
    const char* subKey;
    const char* valueName;
    int use64BitView;
} RegValueLocationA;

/* As ReadRegValue with RegQueryValueExA, but the key is opened with full
 * access (RegAccessMask(1, use64)). */
ClErrorCode ReadRegValueA(HKEY root, const char* subKey, const char* valueName, void* buffer, DWORD* size,
                          int use64);
/* As ReadRegString with counts in bytes: needed = stored bytes + 1 (0 when
 * nothing is stored). A null or empty value name: CL_ERR_INVALID_PARAM. */
ClErrorCode ReadRegStringA(const RegValueLocationA* location, char* buffer, uint32_t* count);
/* As WriteRegValue with the ANSI calls. */
ClErrorCode WriteRegValueA(HKEY root, const char* subKey, const char* valueName, DWORD type, const void* data,
                           DWORD size, int use64);

#endif
