/* Which native processors make Windows 64-bit for OsIs64Bit, and whether a
 * 32-bit program asks IsWow64Process2 for an ARM64 machine (which tells it
 * of an x86 processor). The earlier build has its own copy of this file. */
#ifndef COMMON_BASE_OS_ARCH_H
#define COMMON_BASE_OS_ARCH_H

#include <windows.h>

inline bool OsArchIs64Bit(WORD architecture)
{
    return architecture == PROCESSOR_ARCHITECTURE_IA64 || architecture == PROCESSOR_ARCHITECTURE_ALPHA64
           || architecture == PROCESSOR_ARCHITECTURE_AMD64 || architecture == PROCESSOR_ARCHITECTURE_ARM64;
}

#define OS_ARCH_ASK_WOW64_PROCESS2 1

#endif
