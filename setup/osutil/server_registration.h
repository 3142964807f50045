/* Registration and unregistration of COM servers: a library through the
 * system's regsvr32, a program through its own "/regserver" and
 * "/unregserver". The registration program runs hidden and is waited for,
 * so a registration that fails is reported as failed. */
#ifndef SETUP_OSUTIL_SERVER_REGISTRATION_H
#define SETUP_OSUTIL_SERVER_REGISTRATION_H

#include <stdint.h>

/* Longest command line, terminator included. */
#define SERVER_COMMAND_MAX 520u
/* How long a registration may take before it counts as failed. */
#define SERVER_REGISTRATION_WAIT_MS 30000u

/* Register or unregister the server at path. is64 non-zero registers a
 * 64-bit library with the 64-bit regsvr32 (file-system redirection must be
 * off then, as while a file action exists); it is not read for programs.
 * 0 when the registration program ran and ended with exit code 0;
 * CL_ERR_INVALID_PARAM for a null or empty path or one holding a double
 * quote; CL_ERR_NOT_SUPPORTED for is64 on 32-bit Windows; CL_ERR_BAD_LENGTH
 * when the command line would be longer than SERVER_COMMAND_MAX - 1;
 * CL_ERR_FAILED when the program ended with another exit code (a failed
 * registration); CL_ERR_TIMEOUT when it did not end in time; the Windows
 * error when it could not be started. */
uint32_t RegisterServer(const wchar_t* path, int is64);
uint32_t UnregisterServer(const wchar_t* path, int is64);

/* The work of both, with is64 as 0 or 1 and doRegister 1 to register or 0
 * to unregister. */
uint32_t RunServerRegistration(const wchar_t* path, int is64, int doRegister);

/* The command line that RunServerRegistration starts (size counts
 * characters):
 *   a path ending in ".exe" (any case): "\"path\" /regserver" or
 *     "\"path\" /unregserver";
 *   any other path: the quoted regsvr32 path (System32, or SysWOW64 under
 *     WOW64 unless is64 is 1), then " /u " to unregister, then " /s " and
 *     the quoted path.
 * The results of RegisterServer for bad arguments; CL_ERR_INVALID_PARAM
 * also for a null out or size 0. */
uint32_t BuildServerRegistrationCommand(const wchar_t* path, int is64, int doRegister, wchar_t* out,
                                        uint32_t size);

/* Test seam: the wait bound in milliseconds; 0 restores
 * SERVER_REGISTRATION_WAIT_MS. */
void SetServerRegistrationWait(uint32_t waitMs);

#endif
