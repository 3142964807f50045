/* The running Windows version as one number (a version code), and the raw
 * version facts it is made from.
 *
 * Version codes are compared as unsigned numbers: a later Windows has a
 * larger code, and OS_VERSION_UNKNOWN (a version this table does not know)
 * counts as newer than every known one. */
#ifndef COMMON_BASE_OS_VERSION_H
#define COMMON_BASE_OS_VERSION_H

#include <stdint.h>
#include <windows.h>

#include "common/base/error_codes.h"
#include "common/base/os_nt_version.h"

#define OS_VERSION_95       0x95u
#define OS_VERSION_98       0x98u
#define OS_VERSION_NT4      0x104u
#define OS_VERSION_2000     0x120u
#define OS_VERSION_XP       0x121u  /* also XP x64 (5.2 workstation) */
#define OS_VERSION_2003     0x123u
#define OS_VERSION_VISTA    0x225u
#define OS_VERSION_2008     0x228u
#define OS_VERSION_7        0x229u
#define OS_VERSION_2008R2   0x230u
#define OS_VERSION_8        0x408u
#define OS_VERSION_2012     0x409u
#define OS_VERSION_81       0x603u
#define OS_VERSION_2012R2   0x604u
#define OS_VERSION_10       0x1000u /* 10 and later workstations */
#define OS_VERSION_2016     0x1001u /* Server 2016 and later */
#define OS_VERSION_UNKNOWN  0xFFFFFFFFu

/* The version code of the running Windows. */
uint32_t OsVersionCode(void);

/* 1 when the running Windows's code is at least minimum (unsigned compare,
 * so an unknown version passes every test), else 0. */
int OsVersionAtLeast(uint32_t minimum);

/* The mapping behind OsVersionCode: major and minor version, platform id
 * (1 for the 9x line, 2 for NT) and product type (1 = workstation; every
 * other value counts as a server). */
uint32_t OsVersionCodeFrom(uint32_t major, uint32_t minor, uint32_t platformId,
                           uint32_t productType);

/* Fills a caller-allocated, zeroed record: GetVersionExW (extended record,
 * else the basic one), with major, minor and build (low 16 bits) corrected
 * from ntdll, since GetVersionExW reports 6.2 on later systems to programs
 * that do not declare them. When GetVersionExW fails entirely and ntdll
 * answers, the product type is set to workstation. Null: nothing. */
void OsGetVersionInfo(OSVERSIONINFOEXW* info);

/* Major, minor and build of OsGetVersionInfo; every output is optional. */
void OsGetVersionNumbers(uint32_t* major, uint32_t* minor, uint32_t* build);

#endif
