/* Where the system's own programs are, for a 32-bit installer that may run
 * under WOW64 on 64-bit Windows. Programs are always started by full path,
 * never by bare name, so that a planted copy in the current folder or on the
 * PATH is never run with the installer's rights. */
#ifndef SETUP_OSUTIL_SYSTEM_PROGRAMS_H
#define SETUP_OSUTIL_SYSTEM_PROGRAMS_H

#include <stdint.h>

/* 1 when the installer runs under WOW64 (a 32-bit process on 64-bit
 * Windows), else 0; also 0 when the system lacks IsWow64Process or the call
 * fails. */
int IsProcessWow64(void);

/* Full path of a program of the system folder: the Windows folder, then
 * "\SysWOW64\" when the process runs under WOW64 and native64 is 0, else
 * "\System32\", then file. With WOW64 file-system redirection off,
 * "\System32\" names the 64-bit program and "\SysWOW64\" the 32-bit one;
 * with it on, both name the 32-bit program.
 * size counts characters. 0; CL_ERR_INVALID_PARAM for a null or empty file
 * or a null out; CL_ERR_NOT_SUPPORTED when native64 is 1 on 32-bit Windows
 * (there is no 64-bit program); CL_ERR_BUFFER_TOO_SMALL when the path does
 * not fit (out then holds ""); a Windows error code when the Windows folder
 * cannot be read. */
uint32_t GetSystemProgramPath(const wchar_t* file, int native64, wchar_t* out, uint32_t size);

#endif
