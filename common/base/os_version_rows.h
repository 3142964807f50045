/* The version codes of the newer library's OsVersionCodeFrom, one row per
 * major.minor: workstation and server codes (equal when the version has no
 * server edition of its own). The earlier build has its own copy of this
 * file; Windows 95 and 4.0 outside NT are read before the rows. */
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
    {6, 0, OS_VERSION_VISTA, OS_VERSION_2008},
    {6, 1, OS_VERSION_7, OS_VERSION_2008R2},
    {6, 2, OS_VERSION_8, OS_VERSION_2012},
    {6, 3, OS_VERSION_81, OS_VERSION_2012R2},
    {10, 0, OS_VERSION_10, OS_VERSION_2016},
};
}

#endif
