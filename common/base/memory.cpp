#include "common/base/memory.h"

#include <stdlib.h>
#include <string.h>

ClErrorCode MemAlloc(void* out, const void* source, uint32_t size)
{
    if (!out)
        return CL_ERR_INVALID_PARAM;
    void** slot = static_cast<void**>(out);
    /* malloc(0) may answer null; one byte keeps "a valid empty block". */
    void* p = malloc(size ? size : 1);
    *slot = p;
    if (!p)
        return CL_ERR_NO_MEMORY;
    if (source)
        memcpy(p, source, size);
    else
        memset(p, 0, size ? size : 1);
    return CL_OK;
}

void MemFree(void* pp)
{
    if (!pp)
        return;
    void** slot = static_cast<void**>(pp);
    if (*slot) {
        free(*slot);
        *slot = nullptr;
    }
}
