/*
 * Creates, opens and waits on named Windows mutexes. Creating and opening both build the full name
 * through ObjectNameMutex, so both sides must pass the same global flag and name to meet at one
 * object.
 */
#include "common/base/named_mutex.h"

#include <windows.h>

#include "common/base/ipc_namespace.h"
#include "common/base/object_names.h"
#include "common/base/object_security.h"

uint32_t MutexCreate(const char* name, MutexHandle* out)
{
    int created;
    return MutexCreateEx(0, name, &created, out);
}

uint32_t MutexCreateEx(int global, const char* name, int* created, MutexHandle* out)
{
    if (!created || !out)
        return CL_ERR_INVALID_PARAM;
    char fullName[MUTEX_NAME_SIZE] = "";
    if (name && name[0]) {
        /* A name we cannot build must not quietly become an unnamed mutex:
         * no other process could find it. */
        ClErrorCode e = ObjectNameMutex(global, name, fullName, sizeof fullName);
        if (e)
            return e;
    }

    SECURITY_DESCRIPTOR sd;
    void* acl = nullptr;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, FALSE};
    if (IpcBuildObjectDacl(&sd, &acl))
        sa.lpSecurityDescriptor = &sd;   /* else default security, never a half-built one */
    // FALSE means that the creator does not own the mutex yet and must still call MutexWait.
    HANDLE mutex = CreateMutexA(&sa, FALSE, fullName[0] ? fullName : nullptr);
    uint32_t result = mutex ? 0 : IpcLastError();
    // CreateMutexA also succeeds when the name exists, and only the last error tells the two
    // apart. It must be read before HeapFree or the labelling can change it.
    if (mutex)
        *created = GetLastError() != ERROR_ALREADY_EXISTS;
    if (acl)
        HeapFree(GetProcessHeap(), 0, acl);
    if (!mutex)
        return result;
    SetLowIntegrityLabel(mutex);   /* only widens who may open it */
    *out = mutex;
    return 0;
}

uint32_t MutexOpen(const char* name, MutexHandle* out) { return MutexOpenEx(0, name, out); }

uint32_t MutexOpenEx(int global, const char* name, MutexHandle* out)
{
    if (!name || !name[0] || !out)
        return CL_ERR_INVALID_PARAM;
    *out = nullptr;
    char fullName[MUTEX_NAME_SIZE];
    // A name that cannot be built and a mutex that cannot be opened give the same code here,
    // unlike in MutexCreateEx.
    if (ObjectNameMutex(global, name, fullName, sizeof fullName))
        return CL_ERR_OPEN_FAILED;
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, fullName);
    if (!mutex)
        return CL_ERR_OPEN_FAILED;
    *out = mutex;
    return 0;
}

ClErrorCode MutexWait(MutexHandle mutex, uint32_t milliseconds)
{
    if (!mutex)
        return CL_ERR_INVALID_PARAM;
    switch (WaitForSingleObject(mutex, milliseconds)) {
    case WAIT_OBJECT_0:
    // The previous owner ended without releasing, but ownership has passed to this thread, which
    // must call MutexRelease as after a normal wait.
    case WAIT_ABANDONED:
        return CL_OK;
    case WAIT_TIMEOUT:
        return CL_ERR_TIMEOUT;
    default:
        return CL_ERR_WAIT_FAILED;
    }
}
