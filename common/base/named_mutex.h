/* Named mutexes that every program linking the library finds by name, in
 * any session and at any integrity level.
 *
 * Names are turned into kernel-object names by ObjectNameMutex
 * (object_names.h): flag 1 forces the global namespace, 0 uses the library's
 * private namespace where the system has one. A created mutex is open to
 * everyone and carries the low integrity label. The handle belongs to the
 * caller until MutexClose; one from MutexOpen may only be waited on and
 * released. Ownership follows Windows rules (only the owner releases). */
#ifndef COMMON_BASE_NAMED_MUTEX_H
#define COMMON_BASE_NAMED_MUTEX_H

#include <stdint.h>
#include "common/base/error_codes.h"

typedef void* MutexHandle;

#define MUTEX_NAME_SIZE 260   /* characters of a built name, terminator included */

/* MutexCreateEx with flag 0, without the created flag. */
uint32_t MutexCreate(const char* name, MutexHandle* out);
/* Creates (not owned) or, when it exists, opens the named mutex; a null or
 * empty name makes an unnamed one. *created is 1 when the mutex is new, 0
 * when one of that name existed (read it only on success).
 * 0 with a handle; CL_ERR_INVALID_PARAM for a null output;
 * CL_ERR_BUFFER_TOO_SMALL when the full name would exceed MUTEX_NAME_SIZE;
 * else the Windows error code of the creation. */
uint32_t MutexCreateEx(int global, const char* name, int* created, MutexHandle* out);

/* MutexOpenEx with flag 0. */
uint32_t MutexOpen(const char* name, MutexHandle* out);
/* Opens an existing named mutex for waiting. 0 with a handle;
 * CL_ERR_INVALID_PARAM for a null or empty name or a null output;
 * CL_ERR_OPEN_FAILED (and *out null) when no such mutex can be opened. */
uint32_t MutexOpenEx(int global, const char* name, MutexHandle* out);

/* 0 when the mutex was obtained, also when its previous owner ended without
 * releasing it; CL_ERR_TIMEOUT when the time ran out; CL_ERR_WAIT_FAILED for
 * any other outcome; CL_ERR_INVALID_PARAM for a null handle. */
ClErrorCode MutexWait(MutexHandle mutex, uint32_t milliseconds);

/* 0, or the Windows error code; CL_ERR_INVALID_PARAM for a null handle. */
uint32_t MutexRelease(MutexHandle mutex);
uint32_t MutexClose(MutexHandle mutex);

#endif
