#include "common/base/os_version.h"

namespace {
/* One row per version: workstation and server codes (equal when the
 * version has no server edition of its own). */
struct VersionRow {
    uint32_t major, minor, workstation, server;
};
const VersionRow kNtRows[] = {
    {4, 0, OS_VERSION_NT4, OS_VERSION_NT4},
    {5, 0, OS_VERSION_2000, OS_VERSION_2000},
    {5, 1, OS_VERSION_XP, OS_VERSION_XP},
    {5, 2, OS_VERSION_XP, OS_VERSION_2003},
    {6, 0, OS_VERSION_VISTA, OS_VERSION_2008},
    {6, 1, OS_VERSION_7, OS_VERSION_2008R2},
    {6, 2, OS_VERSION_8, OS_VERSION_2012},
    {6, 3, OS_VERSION_81, OS_VERSION_2012R2},
    {10, 0, OS_VERSION_10, OS_VERSION_2016},
};
}

uint32_t OsVersionCodeFrom(uint32_t major, uint32_t minor, uint32_t platformId,
                           uint32_t productType)
{
    if (major == 4 && minor == 10)
        return OS_VERSION_98;
    if (major == 4 && minor == 0 && platformId == VER_PLATFORM_WIN32_WINDOWS)
        return OS_VERSION_95;
    if (major == 4 && minor == 0 && platformId != VER_PLATFORM_WIN32_NT)
        return OS_VERSION_UNKNOWN;
    for (const VersionRow& row : kNtRows) {
        if (row.major == major && row.minor == minor)
            return productType == VER_NT_WORKSTATION ? row.workstation : row.server;
    }
    return OS_VERSION_UNKNOWN;
}

void OsGetVersionInfo(OSVERSIONINFOEXW* info)
{
    if (!info)
        return;
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    BOOL got = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(info));
    if (!got) {
        info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        got = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(info));
    }
    uint32_t major, minor, build;
    if (OsGetNtVersionNumbers(&major, &minor, &build) == CL_OK) {
        info->dwMajorVersion = major;
        info->dwMinorVersion = minor;
        info->dwBuildNumber = build & 0xFFFFu;
        if (!got)
            info->wProductType = VER_NT_WORKSTATION;
    }
}

void OsGetVersionNumbers(uint32_t* major, uint32_t* minor, uint32_t* build)
{
    OSVERSIONINFOEXW info = {};
    OsGetVersionInfo(&info);
    if (major)
        *major = info.dwMajorVersion;
    if (minor)
        *minor = info.dwMinorVersion;
    if (build)
        *build = info.dwBuildNumber;
}

uint32_t OsVersionCode(void)
{
    OSVERSIONINFOEXW info = {};
    OsGetVersionInfo(&info);
    return OsVersionCodeFrom(info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId,
                             info.wProductType);
}

int OsVersionAtLeast(uint32_t minimum)
{
    return OsVersionCode() >= minimum ? 1 : 0;
}
