/*
 * Builds full kernel-object names as prefix, kind and name. The mutex, event and shared-memory
 * forms only choose the kind for ObjectName.
 */
#include "common/base/object_names.h"

#include "common/base/bounded_strings.h"
#include "common/base/ipc_namespace.h"
#include "common/base/os_version.h"

ClErrorCode ObjectName(const char* kind, const char* name, char* output, uint32_t size)
{
    if (!kind || !name || !output || size == 0)
        return CL_ERR_INVALID_PARAM;
    NamespaceBlock block;
    const char* prefix = OBJECT_GLOBAL_PREFIX;
    // The private namespace is used from Vista on; if it cannot be opened, the global prefix stays
    // in force.
    if (OsVersionCode() >= OS_VERSION_VISTA && IpcOpenNamespace(&block) == 0)
        prefix = block.namespacePrefix;
    if (StrCopyA(output, size, prefix) && StrAppendA(output, size, kind)
        && StrAppendA(output, size, name))
        return CL_OK;
    // A cut name could match another object's, so the partial text is wiped.
    output[0] = '\0';
    return CL_ERR_BUFFER_TOO_SMALL;
}

ClErrorCode ObjectNameMutex(const char* name, char* output, uint32_t size)
{
    return ObjectName(OBJECT_KIND_MUTEX, name, output, size);
}

ClErrorCode ObjectNameEvent(const char* name, char* output, uint32_t size)
{
    return ObjectName(OBJECT_KIND_EVENT, name, output, size);
}

ClErrorCode ObjectNameSharedMemory(const char* name, char* output, uint32_t size)
{
    return ObjectName(OBJECT_KIND_SHARED_MEMORY, name, output, size);
}
