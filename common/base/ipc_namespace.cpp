/*
 * Keeps one private object namespace per process and shares its handles through a small named
 * mapping. Opening and closing both start with LockBlock, which takes the mutex and maps the
 * block, and end with UnlockBlock. An open creates the namespace only when the block records no
 * handle; a close clears what it recorded, so a later open starts afresh. The system functions are
 * resolved again for each create or close, not cached.
 */
#include "common/base/ipc_namespace.h"

#include <windows.h>

#include "common/base/bounded_strings.h"
#include "common/base/bytes.h"
#include "common/base/error_codes.h"
#include "common/base/object_security.h"

static_assert(sizeof(void*) != 4 || sizeof(NamespaceBlock) == 532, "the block layout is shared");

namespace {
const IpcNamespaceApi* volatile g_fakeApi;

/* The functions as the system has them, through the module recorded in the
 * block (or as the test seam gives them). */
void ResolveApi(HMODULE kernel, IpcNamespaceApi* api)
{
    if (g_fakeApi) {
        *api = *g_fakeApi;
        return;
    }
    *api = IpcNamespaceApi();
    // The table stays all null here, which the callers read as the functions being absent.
    if (!kernel)
        return;
    api->createBoundaryDescriptorA = reinterpret_cast<decltype(api->createBoundaryDescriptorA)>(
        GetProcAddress(kernel, "CreateBoundaryDescriptorA"));
    api->deleteBoundaryDescriptor = reinterpret_cast<decltype(api->deleteBoundaryDescriptor)>(
        GetProcAddress(kernel, "DeleteBoundaryDescriptor"));
    api->addSidToBoundaryDescriptor = reinterpret_cast<decltype(api->addSidToBoundaryDescriptor)>(
        GetProcAddress(kernel, "AddSIDToBoundaryDescriptor"));
    api->createPrivateNamespaceA = reinterpret_cast<decltype(api->createPrivateNamespaceA)>(
        GetProcAddress(kernel, "CreatePrivateNamespaceA"));
    api->openPrivateNamespaceA = reinterpret_cast<decltype(api->openPrivateNamespaceA)>(
        GetProcAddress(kernel, "OpenPrivateNamespaceA"));
    api->closePrivateNamespace = reinterpret_cast<decltype(api->closePrivateNamespace)>(
        GetProcAddress(kernel, "ClosePrivateNamespace"));
}

/* The per-process mutex and the mapped block, held together. */
struct BlockLock {
    HANDLE mutex = nullptr;
    // True when the handle is closed again at unlock because another one keeps the object alive.
    // It stays false for the handle that created the object, since closing that one could destroy
    // it. closeMapping follows the same rule.
    bool closeMutex = false;
    HANDLE mapping = nullptr;
    bool closeMapping = false;
    NamespaceBlock* block = nullptr;
};

/* Takes the per-process mutex, creating it when create is set; then opens
 * (or creates) and maps the block. 0 or the error; on error everything
 * taken is given back. Handles this call created stay open for the life of
 * the process: they keep the mutex and the block alive. */
uint32_t LockBlock(BlockLock* lock, bool create)
{
    char mutexName[IPC_BLOCK_NAME_SIZE], blockName[IPC_BLOCK_NAME_SIZE];
    if (!IpcGetBlockNames(mutexName, sizeof mutexName, blockName, sizeof blockName))
        return CL_ERR_FAILED;

    lock->mutex = OpenMutexA(SYNCHRONIZE, FALSE, mutexName);
    lock->closeMutex = lock->mutex != nullptr;
    if (!lock->mutex) {
        // When closing, a missing mutex ends the call with the system's error instead of creating
        // a mutex just to find nothing.
        if (!create)
            return IpcLastError();
        lock->mutex = CreateMutexA(nullptr, FALSE, mutexName);
        if (!lock->mutex)
            return IpcLastError();
        /* Another thread created it between our open and create: its handle
         * keeps it alive, ours is a borrowed one. */
        lock->closeMutex = GetLastError() == ERROR_ALREADY_EXISTS;
    }
    DWORD wait = WaitForSingleObject(lock->mutex, INFINITE);
    // An abandoned wait still makes this thread the owner, so the work goes on and UnlockBlock
    // releases the mutex. Taking it for a failure would leave the mutex held.
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        // The error is saved first, because CloseHandle may replace it.
        uint32_t e = IpcLastError();
        if (lock->closeMutex)
            CloseHandle(lock->mutex);
        return e;
    }

    lock->mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, blockName);
    lock->closeMapping = lock->mapping != nullptr;
    if (!lock->mapping && create) {
        // Memory backed by the paging file starts zeroed, so a new block reads as holding no
        // namespace and no boundary. The mutex is already held, so threads that take this path
        // cannot both initialise it.
        lock->mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           IPC_BLOCK_MAPPING_SIZE, blockName);
        lock->closeMapping = lock->mapping && GetLastError() == ERROR_ALREADY_EXISTS;
    }
    if (lock->mapping)
        lock->block = static_cast<NamespaceBlock*>(
            MapViewOfFile(lock->mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, IPC_BLOCK_MAPPING_SIZE));
    // This covers a mapping that could not be had as well as a view that failed. The error is
    // again read before the cleanup calls.
    if (!lock->block) {
        uint32_t e = IpcLastError();
        if (lock->mapping && lock->closeMapping)
            CloseHandle(lock->mapping);
        ReleaseMutex(lock->mutex);
        if (lock->closeMutex)
            CloseHandle(lock->mutex);
        return e;
    }
    return 0;
}

void UnlockBlock(BlockLock* lock)
{
    // The view and mapping go before the mutex is released, so this lock no longer reaches the
    // block when the next owner starts. Pointers into the block are invalid from here on.
    UnmapViewOfFile(lock->block);
    if (lock->closeMapping)
        CloseHandle(lock->mapping);
    ReleaseMutex(lock->mutex);
    if (lock->closeMutex)
        CloseHandle(lock->mutex);
}
}

uint32_t IpcLastError(void)
{
    DWORD e = GetLastError();
    return e ? e : CL_ERR_FAILED;
}

void IpcSetNamespaceApi(const IpcNamespaceApi* api) { g_fakeApi = api; }

void IpcInitHook(void) {}
void IpcCleanupHook(void) {}

int IpcGetBlockNames(char* mutexName, uint32_t mutexSize, char* blockName, uint32_t blockSize)
{
    // Formatted as a signed number; all modules of a process must format it alike, or they would
    // not find the same block.
    const int pid = static_cast<int>(GetCurrentProcessId());
    int ok = 1;
    if (mutexName)
        ok &= StrPrintfA(mutexName, mutexSize, "%s%d", IPC_BLOCK_MUTEX_PREFIX, pid);
    if (blockName)
        ok &= StrPrintfA(blockName, blockSize, "%s%d", IPC_BLOCK_MAPPING_PREFIX, pid);
    return ok;
}

int IpcCreateNamespace(NamespaceBlock* block)
{
    if (!block) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    IpcObjectSids sids;
    if (!IpcMakeObjectSids(&sids))
        return 0;

    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    // Recorded so that IpcCloseNamespace, perhaps called from another module, can resolve its
    // functions from it.
    block->kernelModule = kernel;
    IpcNamespaceApi api;
    ResolveApi(kernel, &api);
    DWORD error = 0;
    int ok = 0;
    void* boundary = nullptr;
    // Creation needs these five functions; IpcCloseNamespace tests for the closing one itself.
    if (!api.createBoundaryDescriptorA || !api.deleteBoundaryDescriptor
        || !api.addSidToBoundaryDescriptor || !api.createPrivateNamespaceA
        || !api.openPrivateNamespaceA) {
        error = ERROR_PROC_NOT_FOUND;   /* before Vista */
    } else {
        // Adding a SID takes the address of the handle because the system may replace it. The
        // boundary is therefore recorded in the block only after the last SID is in.
        boundary = api.createBoundaryDescriptorA(block->boundaryName, 0);
        if (!boundary || !api.addSidToBoundaryDescriptor(&boundary, sids.primary)
            || (sids.secondary && !api.addSidToBoundaryDescriptor(&boundary, sids.secondary))) {
            error = GetLastError();
        } else {
            block->boundary = boundary;
            // Opening comes first so that a namespace another process already made is joined; only
            // when that fails is one created with our own security.
            void* ns = api.openPrivateNamespaceA(boundary, block->namespacePrefix);
            if (ns && IPC_LABEL_OPENED_NAMESPACE)
                SetLowIntegrityLabel(ns);   /* its result does not matter */
            if (!ns) {
                SECURITY_DESCRIPTOR sd;
                void* acl = nullptr;
                // Without a DACL creation is skipped, not tried with default security; ns stays
                // null and the call fails.
                if (IpcBuildObjectDacl(&sd, &acl)) {
                    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
                    ns = api.createPrivateNamespaceA(&sa, boundary, block->namespacePrefix);
                    if (ns)
                        SetLowIntegrityLabel(ns);
                }
                // Read before HeapFree, which could change the last error.
                if (!ns)
                    error = GetLastError();
                if (acl)
                    HeapFree(GetProcessHeap(), 0, acl);
            }
            if (ns) {
                block->namespaceHandle = ns;
                ok = 1;
            }
        }
        // On failure the boundary is deleted and the field cleared, so neither a retry nor a close
        // meets a dead handle.
        if (!ok && boundary) {
            api.deleteBoundaryDescriptor(boundary);
            block->boundary = nullptr;
        }
    }
    IpcFreeObjectSids(&sids);
    // Set last, because freeing the SIDs and the boundary may overwrite the thread's error.
    if (!ok)
        SetLastError(error);
    return ok;
}

uint32_t IpcOpenNamespace(NamespaceBlock* out)
{
    BlockLock lock;
    uint32_t result = LockBlock(&lock, true);
    if (result)
        return result;
    NamespaceBlock* block = lock.block;
    // A handle recorded by any module of the process is reused. After a failed attempt the field
    // is still null, so the next open tries again.
    if (!block->namespaceHandle) {
        StrCopyA(block->boundaryName, IPC_BLOCK_TEXT_SIZE, IPC_BOUNDARY_NAME);
        StrCopyA(block->namespacePrefix, IPC_BLOCK_TEXT_SIZE, IPC_NAMESPACE_PREFIX);
        if (!IpcCreateNamespace(block))
            result = IpcLastError();
    }
    if (!result && !block->namespaceHandle)
        result = CL_ERR_FAILED;
    // Copied while the block is still mapped and locked. The copy holds plain handle values, which
    // go stale once IpcCloseNamespace runs.
    if (!result && out)
        MemCopy(out, sizeof *out, block, sizeof *block);
    UnlockBlock(&lock);
    return result;
}

uint32_t IpcCloseNamespace(void)
{
    BlockLock lock;
    uint32_t result = LockBlock(&lock, false);
    if (result)
        return result;
    NamespaceBlock* block = lock.block;
    IpcNamespaceApi api;
    ResolveApi(static_cast<HMODULE>(block->kernelModule), &api);
    // If either function is missing, both handles stay recorded and the call still answers 0.
    if (api.closePrivateNamespace && api.deleteBoundaryDescriptor) {
        if (block->namespaceHandle) {
            // Flag 0 closes only this handle and does not ask for the namespace to be destroyed,
            // so other processes can keep using it.
            api.closePrivateNamespace(block->namespaceHandle, 0);
            block->namespaceHandle = nullptr;
        }
        if (block->boundary) {
            api.deleteBoundaryDescriptor(block->boundary);
            block->boundary = nullptr;
        }
    }
    UnlockBlock(&lock);
    return 0;
}
