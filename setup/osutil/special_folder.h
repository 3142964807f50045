// Special folders of the shell and the running program's path.
#ifndef SETUP_OSUTIL_SPECIAL_FOLDER_H
#define SETUP_OSUTIL_SPECIAL_FOLDER_H

#include <stdint.h>

#include "common/base/error_codes.h"

// SHGetFolderPathW of the CSIDL value with CSIDL_FLAG_CREATE and
// CSIDL_FLAG_DONT_UNEXPAND, the default (not the current) path, into out
// (count characters, at least MAX_PATH). 0, the shell's HRESULT, or
// CL_ERR_INVALID_PARAM for a null out or a count below MAX_PATH.
ClErrorCode GetSpecialFolder(int csidl, wchar_t* out, uint32_t count);

// The running program's full path (GetModuleFileNameW) into out (count
// characters). 0; CL_ERR_BUFFER_TOO_SMALL when it does not fit; the system's
// error; CL_ERR_INVALID_PARAM for a null out or count 0.
ClErrorCode GetProgramPath(wchar_t* out, uint32_t count);

#endif
