/* How strictly the registry actions take their Root and ValueData
 * attributes; the installer builds differ here. */
#ifndef SETUP_ACTIONS_REGISTRY_RULES_H
#define SETUP_ACTIONS_REGISTRY_RULES_H

#include <windows.h>

#include "common/base/error_codes.h"

/* The key an action addresses for its Root text (a name of
 * RegRootFromName). 0 with the key; for any other text CL_ERR_INVALID_PARAM
 * with nothing addressed (the earlier build instead answers 0 with a null
 * key, so that the registry's own error becomes the action's result). */
ClErrorCode RegActionRoot(const wchar_t* rootText, HKEY* root);

/* Whether a present but empty ValueData is taken for this ValueType (ANSI,
 * exact case): only for "REG_BINARY" (never in the earlier build). */
int RegValueDataMayBeEmpty(const char* valueType);

#endif
