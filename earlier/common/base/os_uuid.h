/* A new UUID as text. */
#ifndef COMMON_BASE_OS_UUID_H
#define COMMON_BASE_OS_UUID_H

#define OS_UUID_TEXT_SIZE 37   /* 36 characters and the NUL */

/* Writes a new UUID as 36 lower-case characters with hyphens and a NUL
 * into buffer, which must hold OS_UUID_TEXT_SIZE bytes (not cleared first);
 * a UUID unique only to this computer is written as well. Nothing when no
 * UUID can be made, or for a null buffer. */
void OsNewUuidString(char* buffer);

#endif
