/*
 * Fills a version record from GetVersionExW, then overwrites its numbers with those of
 * OsGetNtVersionNumbers when that call succeeds. The getters below each start from a zeroed record
 * and ask again on every call, so nothing is cached here.
 */
#include "common/base/os_version.h"

void OsGetVersionInfo(OSVERSIONINFOEXW* info)
{
    if (!info)
        return;
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    BOOL got = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(info));
    if (!got) {
        // With the basic size, GetVersionExW leaves the extended fields alone, wProductType among
        // them, so they keep what the caller put there.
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
