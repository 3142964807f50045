/* Named mutexes of the earlier library, found by name by every program
 * that links it.
 *
 * Names are turned into kernel-object names by ObjectNameMutex
 * (object_names.h). A named mutex gets the library's object DACL
 * (object_security.h) and a handle that child processes do not inherit.
 * The handle belongs to the caller until MutexClose; one from MutexOpen may
 * only be waited on and released. Ownership follows Windows rules. */
#ifndef COMMON_BASE_NAMED_MUTEX_H
#define COMMON_BASE_NAMED_MUTEX_H

#include <stdint.h>
#include "common/base/error_codes.h"

typedef void* MutexHandle;

#define MUTEX_NAME_SIZE 260   /* characters of a built name, terminator included */

/* A null name makes an unnamed mutex with default security (the library's
 * crypto mutex); any other name, the empty one too, a named one, not owned.
 * 0 with a handle; CL_ERR_INVALID_PARAM for a null output;
 * CL_ERR_BUFFER_TOO_SMALL when the full name would exceed MUTEX_NAME_SIZE;
 * the error of the descriptor when it cannot be built (a named mutex is
 * never made without it); else the Windows error code of the creation. */
uint32_t MutexCreate(const char* name, MutexHandle* out);
/* MutexCreate that also tells whether the mutex is new (*created 1) or one
 * of that name existed (0; read it only on success). The flag must be 0:
 * the earlier names have no global form (CL_ERR_INVALID_PARAM otherwise).
 * Kept for the engine's single-instance lock. */
uint32_t MutexCreateEx(int global, const char* name, int* created, MutexHandle* out);

/* Opens an existing named mutex for waiting. 0 with a handle;
 * CL_ERR_INVALID_PARAM for a null name or output; CL_ERR_BUFFER_TOO_SMALL
 * for a name too long; else the Windows error code (2 when there is no such
 * mutex), with *out null. */
uint32_t MutexOpen(const char* name, MutexHandle* out);

/* 0 when the mutex was obtained, also when its previous owner ended without
 * releasing it; CL_ERR_WAIT_FAILED for every other outcome, a time-out
 * included; CL_ERR_INVALID_PARAM for a null handle. */
ClErrorCode MutexWait(MutexHandle mutex, uint32_t milliseconds);

/* 0, or the Windows error code; CL_ERR_INVALID_PARAM for a null handle. */
uint32_t MutexRelease(MutexHandle mutex);
uint32_t MutexClose(MutexHandle mutex);

#endif
