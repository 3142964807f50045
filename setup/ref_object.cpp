/*
 * Interlocked reference counting, where Release answers from a local because the object may be
 * gone.
 */
#include "setup/ref_object.h"

#include <windows.h>

int32_t CRefObject::AddRef()
{
    return (int32_t)InterlockedIncrement(&m_refCount);
}

int32_t CRefObject::Release()
{
    long count = InterlockedDecrement(&m_refCount);
    if (count == 0)
        delete this;
    return (int32_t)count;
}
