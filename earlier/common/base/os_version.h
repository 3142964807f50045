/* The running Windows version as one number (a version code), by the
 * earlier library's table.
 *
 * Codes are compared as unsigned numbers. This table gives Windows 7 1031
 * and the servers 2008 and 2008 R2 296 (below Vista's 549, so they count as
 * systems before Vista for object names); Windows 8, 8.1 and 10 are known
 * only from ntdll's numbers, and have no server codes. */
#ifndef COMMON_BASE_OS_VERSION_H
#define COMMON_BASE_OS_VERSION_H

#include <stdint.h>
#include <windows.h>

#include "common/base/error_codes.h"
#include "common/base/os_nt_version.h"

#define OS_VERSION_95       149u
#define OS_VERSION_98       152u
#define OS_VERSION_NT4      260u
#define OS_VERSION_2000     288u
#define OS_VERSION_XP       289u   /* also 5.2 workstation (XP x64) */
#define OS_VERSION_2003     291u
#define OS_VERSION_SERVER   296u   /* Server 2008 and Server 2008 R2 */
#define OS_VERSION_VISTA    549u
#define OS_VERSION_7        1031u
#define OS_VERSION_8        1032u
#define OS_VERSION_81       1539u
#define OS_VERSION_10       4096u
#define OS_VERSION_UNKNOWN  0xFFFFFFFFu

/* ntdll's 10.0, 6.3 and 6.2 by their codes; else the version record of
 * GetVersionExW (extended form) by OsVersionCodeFrom; OS_VERSION_UNKNOWN
 * when neither answers. */
uint32_t OsVersionCode(void);

/* The code of ntdll's major and minor version: 4096 for 10.0, 1539 for
 * 6.3, 1032 for 6.2, else 0 (the version record decides). */
uint32_t OsVersionCodeFromNt(uint32_t major, uint32_t minor);

/* The version record's table: major and minor version, platform id (1 for
 * the 9x line, 2 for NT) and product type (1 = workstation; every other
 * value counts as a server). */
uint32_t OsVersionCodeFrom(uint32_t major, uint32_t minor, uint32_t platformId,
                           uint32_t productType);

#endif
