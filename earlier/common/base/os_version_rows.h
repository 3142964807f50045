/* The earlier library's version codes of OsVersionCodeFrom, one row per
 * major.minor: workstation and server codes. Every server from Vista on is
 * OS_VERSION_SERVER; 6.2 and later are told by ntdll before the rows. */
#ifndef COMMON_BASE_OS_VERSION_ROWS_H
#define COMMON_BASE_OS_VERSION_ROWS_H

#include <stdint.h>

#include "common/base/os_version.h"

namespace os_rows {
struct VersionRow {
    uint32_t major, minor, workstation, server;
};
const VersionRow kRows[] = {
    {4, 10, OS_VERSION_98, OS_VERSION_98},
    {4, 0, OS_VERSION_NT4, OS_VERSION_NT4},
    {5, 0, OS_VERSION_2000, OS_VERSION_2000},
    {5, 1, OS_VERSION_XP, OS_VERSION_XP},
    {5, 2, OS_VERSION_XP, OS_VERSION_2003},
    {6, 0, OS_VERSION_VISTA, OS_VERSION_SERVER},
    {6, 1, OS_VERSION_7, OS_VERSION_SERVER},
};
}

#endif
