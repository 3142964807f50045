#include "common/base/os_version.h"

namespace {
struct VersionRow {
    uint32_t major, minor, workstation, server;
};
const VersionRow kRows[] = {
    {4, 10, OS_VERSION_98, OS_VERSION_98},
    {5, 0, OS_VERSION_2000, OS_VERSION_2000},
    {5, 1, OS_VERSION_XP, OS_VERSION_XP},
    {5, 2, OS_VERSION_XP, OS_VERSION_2003},
    {6, 0, OS_VERSION_VISTA, OS_VERSION_SERVER},
    {6, 1, OS_VERSION_7, OS_VERSION_SERVER},
};
}

uint32_t OsVersionCodeFromNt(uint32_t major, uint32_t minor)
{
    if (major == 10 && minor == 0)
        return OS_VERSION_10;
    if (major == 6 && minor == 3)
        return OS_VERSION_81;
    if (major == 6 && minor == 2)
        return OS_VERSION_8;
    return 0;
}

uint32_t OsVersionCodeFrom(uint32_t major, uint32_t minor, uint32_t platformId,
                           uint32_t productType)
{
    if (major == 4 && minor == 0) {
        if (platformId == VER_PLATFORM_WIN32_NT)
            return OS_VERSION_NT4;
        if (platformId == VER_PLATFORM_WIN32_WINDOWS)
            return OS_VERSION_95;
        return OS_VERSION_UNKNOWN;
    }
    for (const VersionRow& row : kRows) {
        if (row.major == major && row.minor == minor)
            return productType == VER_NT_WORKSTATION ? row.workstation : row.server;
    }
    return OS_VERSION_UNKNOWN;
}

uint32_t OsVersionCode(void)
{
    uint32_t major = 0, minor = 0;
    if (OsGetNtVersionNumbers(&major, &minor, nullptr) == CL_OK) {
        if (const uint32_t code = OsVersionCodeFromNt(major, minor))
            return code;
    }
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
        return OS_VERSION_UNKNOWN;
    return OsVersionCodeFrom(info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId,
                             info.wProductType);
}
