/* Whether Windows is 64-bit, and the calling thread's WOW64 file-system
 * redirection switch (a 32-bit program on 64-bit Windows sees SysWOW64 in
 * place of System32 while redirection is on). */
#ifndef COMMON_BASE_OS_WOW64_H
#define COMMON_BASE_OS_WOW64_H

#include <stdint.h>

/* 1 when Windows is 64-bit (native processor IA64, Alpha64, AMD64 or
 * ARM64, or a native machine of ARM64 from IsWow64Process2; the build's
 * os_arch.h says which), else 0; also 0 when the system lacks
 * GetNativeSystemInfo. */
int OsIs64Bit(void);

/* On 64-bit Windows, flag non-zero switches the calling thread's
 * redirection off and 0 switches it back on. Switches nest per thread: only
 * the first switch-off of a thread saves its state and only the matching
 * last switch-on restores it, so helpers that switch in constructors and
 * destructors may nest. A switch-on without an open switch-off of the same
 * thread does nothing. Nothing at all on 32-bit Windows, when the system
 * lacks the redirection functions, or when no thread-local slot is free. */
void OsSetFsRedirection(int flag);

/* 1 when the calling thread has switched redirection off through
 * OsSetFsRedirection and not yet back on, else 0: what a helper that hands
 * file work to other threads gives them too. */
int OsFsRedirectionIsOff(void);

/* Test seam: resolves kernel32's exports through this function instead
 * (null restores GetModuleHandle/GetProcAddress) and forgets what was
 * resolved before. */
typedef void* (*OsKernel32Resolver)(const char* exportName);
void OsSetKernel32Resolver(OsKernel32Resolver resolver);

#endif
