/* ANSI twins of the registry helpers: the texts of the location (and the
 * other texts) are converted to UTF-16 and the UTF-16 helper is called with
 * the copies. A null location is CL_ERR_INVALID_PARAM. A required text that
 * cannot be converted, the empty text included, is CL_ERR_NO_MEMORY without
 * a call; an optional one (the key path where the value name is required)
 * is passed as null then. No part of the installer calls them. */
#ifndef SETUP_OSUTIL_REGISTRY_ANSI_H
#define SETUP_OSUTIL_REGISTRY_ANSI_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "setup/osutil/registry_value.h"

/* Value name required. */
ClErrorCode ReadRegDwordA(const RegValueLocationA* location, uint32_t* value);
ClErrorCode ReadRegBinaryA(const RegValueLocationA* location, void* buffer, uint32_t* size);
/* Value name and text required. */
ClErrorCode WriteRegStringA(const RegValueLocationA* location, const char* text);
/* Value name required. */
ClErrorCode WriteRegDwordA(const RegValueLocationA* location, uint32_t value);
ClErrorCode WriteRegBinaryA(const RegValueLocationA* location, const uint8_t* data, uint32_t size);
/* Key path required. */
ClErrorCode DeleteRegKeyA(const RegValueLocationA* location);
/* Value name required. */
ClErrorCode DeleteRegValueA(const RegValueLocationA* location);
/* Path required. */
ClErrorCode ImportRegFileA(const char* path, int use64);

#endif
