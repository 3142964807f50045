// The version of a file, from the FileVersion text of its version resource.
#ifndef SETUP_OSUTIL_FILE_VERSION_H
#define SETUP_OSUTIL_FILE_VERSION_H

#include "common/base/error_codes.h"
#include "setup/version_parts.h"

// The text is read under the first language and code page of the
// resource's translation table, or under 0x409 / 1200 when the resource has
// no table. 0 and the version; CL_ERR_INVALID_PARAM for a null or empty path
// or a null out; CL_ERR_BAD_DATA when the text is no valid version; the
// system's error otherwise (a file without a version resource among them).
ClErrorCode GetFileVersionParts(const wchar_t* path, VersionParts* out);

#endif
