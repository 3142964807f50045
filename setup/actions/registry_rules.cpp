/*
 * Turns a failed root lookup into an error code and compares the type exactly, a null type
 * counting as not binary.
 */
#include "setup/actions/registry_rules.h"

#include <string.h>

#include "setup/actions/registry_actions.h"

ClErrorCode RegActionRoot(const wchar_t* rootText, HKEY* root)
{
    return RegRootFromName(rootText, root) ? CL_OK : CL_ERR_INVALID_PARAM;
}

int RegValueDataMayBeEmpty(const char* valueType)
{
    return valueType && strcmp(valueType, "REG_BINARY") == 0;
}
