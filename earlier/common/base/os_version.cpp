/*
 * Turns the Windows version into a code, asking ntdll first and the version record when ntdll
 * gives no code.
 */
#include "common/base/os_version.h"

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

uint32_t OsVersionCode(void)
{
    uint32_t major = 0, minor = 0;
    if (OsGetNtVersionNumbers(&major, &minor, nullptr) == CL_OK) {
        // Zero means no code: 6.1, for example, goes on to the version record.
        if (const uint32_t code = OsVersionCodeFromNt(major, minor))
            return code;
    }
    OSVERSIONINFOEXW info = {};
    // GetVersionExW tells the extended record by this size and fails without it.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
        return OS_VERSION_UNKNOWN;
    return OsVersionCodeFrom(info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId,
                             info.wProductType);
}
