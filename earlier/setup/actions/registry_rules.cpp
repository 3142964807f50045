// The earlier build's registry rules: an unknown Root is not refused (the
// registry's error for the null key is the result) and ValueData is never
// empty.
#include "setup/actions/registry_rules.h"

#include "setup/actions/registry_actions.h"

ClErrorCode RegActionRoot(const wchar_t* rootText, HKEY* root)
{
    if (!RegRootFromName(rootText, root))
        *root = nullptr;
    return CL_OK;
}

int RegValueDataMayBeEmpty(const char*) { return 0; }
