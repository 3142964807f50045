/* The earlier library counts only AMD64 and IA64 as 64-bit and never asks
 * IsWow64Process2, so ARM64 Windows counts as 32-bit. */
#ifndef COMMON_BASE_OS_ARCH_H
#define COMMON_BASE_OS_ARCH_H

#include <windows.h>

inline bool OsArchIs64Bit(WORD architecture)
{
    return architecture == PROCESSOR_ARCHITECTURE_AMD64 || architecture == PROCESSOR_ARCHITECTURE_IA64;
}

#define OS_ARCH_ASK_WOW64_PROCESS2 0

#endif
