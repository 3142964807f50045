/* A new UUID as text. */
#ifndef COMMON_BASE_OS_UUID_H
#define COMMON_BASE_OS_UUID_H

#include <stdint.h>

/* Clears size bytes of buffer, then writes a new UUID as 36 lower-case
 * characters with hyphens and a NUL. The buffer stays empty when size is
 * below 37 or the system could not make a globally unique UUID. Nothing for
 * a null buffer. */
void OsNewUuidString(char* buffer, uint32_t size);

#endif
