/*
 * Creates, opens and waits on kernel mutexes that programs share by name. MutexCreate is
 * MutexCreateEx without the answer whether the mutex is new. Creating and opening both build the
 * full name with ObjectNameMutex, so equal short names meet at the same object while the prefix it
 * picks is the same. Creation also attaches the library's DACL, which must live until the mutex is
 * made.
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
    if (!created || !out || global)
        return CL_ERR_INVALID_PARAM;
    if (!name) {
        HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
        if (!mutex)
            return IpcLastError();
        *created = 1;
        *out = mutex;
        return 0;
    }
    /* A name we cannot build must not quietly become an unnamed mutex: no
     * other process could find it. */
    char fullName[MUTEX_NAME_SIZE];
    ClErrorCode e = ObjectNameMutex(name, fullName, sizeof fullName);
    if (e)
        return e;
    /* Never a null DACL (everyone could take or hold the lock) nor an
     * inheritable handle (a child would keep the lock alive). */
    SECURITY_DESCRIPTOR sd;
    void* acl = nullptr;
    if (!IpcBuildObjectDacl(&sd, &acl)) {
        e = IpcLastError();
        // A failed build can still leave an ACL to release. The error code is fetched before this,
        // since HeapFree may change the thread's last error.
        if (acl)
            HeapFree(GetProcessHeap(), 0, acl);
        return e;
    }
    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
    HANDLE mutex = CreateMutexA(&sa, FALSE, fullName);
    const uint32_t result = mutex ? 0 : IpcLastError();
    // Creating an existing name succeeds and hands back a handle to that mutex; only the last
    // error tells the two cases apart, so it is read before HeapFree can overwrite it.
    if (mutex)
        *created = GetLastError() != ERROR_ALREADY_EXISTS;
    HeapFree(GetProcessHeap(), 0, acl);
    if (!mutex)
        return result;
    *out = mutex;
    return 0;
}

uint32_t MutexOpen(const char* name, MutexHandle* out)
{
    if (!name || !out)
        return CL_ERR_INVALID_PARAM;
    *out = nullptr;
    char fullName[MUTEX_NAME_SIZE];
    const ClErrorCode e = ObjectNameMutex(name, fullName, sizeof fullName);
    if (e)
        return e;
    // SYNCHRONIZE is the one right that waiting and releasing need, and asking for more could be
    // refused by the mutex's DACL.
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, fullName);
    if (!mutex)
        return IpcLastError();
    *out = mutex;
    return 0;
}

ClErrorCode MutexWait(MutexHandle mutex, uint32_t milliseconds)
{
    if (!mutex)
        return CL_ERR_INVALID_PARAM;
    const DWORD wait = WaitForSingleObject(mutex, milliseconds);
    // An abandoned mutex now belongs to this thread just like a normally obtained one, so it has
    // to be released as well.
    return (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ? CL_OK : CL_ERR_WAIT_FAILED;
}
