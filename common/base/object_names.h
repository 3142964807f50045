/* Full kernel-object names for the library's shared objects.
 *
 * A name is the prefix, then the object kind, then the caller's name, with
 * no separator between kind and name: "Global\MutexName" in the global
 * namespace, "NAMESPACE_<guid>\MutexName" in the library's private one. The
 * global prefix is used when asked for, on systems before Vista, and when
 * the private namespace cannot be had (so a lock still names one object
 * rather than none). */
#ifndef COMMON_BASE_OBJECT_NAMES_H
#define COMMON_BASE_OBJECT_NAMES_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/base/object_ids.h"

#define OBJECT_KIND_MUTEX         "\\Mutex"
#define OBJECT_KIND_EVENT         "\\Event"
#define OBJECT_GLOBAL_PREFIX      "Global"

/* Writes prefix + kind + name into output (size characters with the
 * terminator). A non-zero global flag forces the global namespace.
 * 0; CL_ERR_INVALID_PARAM for a null kind, name or output or size 0;
 * CL_ERR_BUFFER_TOO_SMALL when the full name does not fit (a cut name could
 * name another object): output is then "". */
ClErrorCode ObjectName(int global, const char* kind, const char* name, char* output, uint32_t size);

/* ObjectName with the kind "\Mutex", "\Event" or the shared-memory kind. */
ClErrorCode ObjectNameMutex(int global, const char* name, char* output, uint32_t size);
ClErrorCode ObjectNameEvent(int global, const char* name, char* output, uint32_t size);
ClErrorCode ObjectNameSharedMemory(int global, const char* name, char* output, uint32_t size);

#endif
