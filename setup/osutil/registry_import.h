/* Importing a registry script file (.reg) through the system's registry
 * editor, run silently. On 64-bit Windows the editor chosen picks the view
 * the file is imported into: the Windows folder's editor writes the 64-bit
 * view, the one under SysWOW64 the 32-bit view. */
#ifndef SETUP_OSUTIL_REGISTRY_IMPORT_H
#define SETUP_OSUTIL_REGISTRY_IMPORT_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* Room (in characters, terminator included) of the editor path and of its
 * parameters. */
#define REG_IMPORT_TEXT_SIZE 260u

/* The editor and its parameters for importing path: the Windows folder +
 * "\regedit.exe" (on 64-bit Windows with use64 0: + "\SysWOW64\regedit.exe"),
 * and " /s " + the path in double quotes. Both buffers hold
 * REG_IMPORT_TEXT_SIZE characters. A null or empty path, a path holding a
 * double quote (it would end the quoted path early and add parameters of its
 * own), or texts that do not fit: CL_ERR_INVALID_PARAM, never a cut path.
 * The Windows folder's error when it cannot be read. */
ClErrorCode RegImportCommand(const wchar_t* path, int use64, wchar_t* editor, wchar_t* parameters);

/* Runs the editor of RegImportCommand hidden and waits for it to end, with
 * the calling thread's file-system redirection off meanwhile (the Windows
 * folder's editor would else be redirected to the 32-bit one).
 * RunProgram's result: 0 once the editor ran; whether it accepted the file
 * is not known. */
ClErrorCode ImportRegFile(const wchar_t* path, int use64);

#endif
