// OsVersionCodeFrom (os_version.h) for both libraries, over the rows of
// each build's os_version_rows.h.
#include "common/base/os_version.h"

#include "common/base/os_version_rows.h"

uint32_t OsVersionCodeFrom(uint32_t major, uint32_t minor, uint32_t platformId,
                           uint32_t productType)
{
    /* 4.0 is NT 4 on NT only: Windows 95 on the 9x line, else unknown. */
    if (major == 4 && minor == 0 && platformId != VER_PLATFORM_WIN32_NT)
        return platformId == VER_PLATFORM_WIN32_WINDOWS ? OS_VERSION_95 : OS_VERSION_UNKNOWN;
    for (const os_rows::VersionRow& row : os_rows::kRows) {
        if (row.major == major && row.minor == minor)
            return productType == VER_NT_WORKSTATION ? row.workstation : row.server;
    }
    return OS_VERSION_UNKNOWN;
}
