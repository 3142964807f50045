/*
 * Substitutes a failure code when Windows has recorded no error.
 */
#include "common/base/os_error.h"

#include <windows.h>

ClErrorCode OsLastError(void)
{
    const DWORD e = GetLastError();
    return e ? static_cast<ClErrorCode>(e) : CL_ERR_FAILED;
}
