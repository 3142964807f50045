/*
 * Matches the os text against one exact word; a null text counts as unrestricted and leaves the
 * system unasked.
 */
#include "setup/actions/os_rule.h"

#include <wchar.h>

#include "common/base/os_wow64.h"

int OsRuleAllows(const wchar_t* os, int* only64)
{
    int restricted = os && wcscmp(os, L"os64") == 0;
    int is64 = restricted ? OsIs64Bit() == 1 : 0;
    if (only64)
        *only64 = is64;
    return !restricted || is64;
}
