/* The library's private object namespace and its per-process shared block.
 *
 * Kernel objects that programs linking the library share (named mutexes and
 * the like) live in a private namespace with a fixed name, whose boundary
 * admits Everyone (and ALL APPLICATION PACKAGES where the system knows it),
 * so processes of any session and integrity level find the same objects and
 * no other program can squat on the names.
 *
 * A process may hold the namespace only once, but every module of it that
 * links the library has its own copy of the library. The handles therefore
 * live in a small block of shared memory that exists once per process, found
 * by a name built from the namespace GUID and the process id and guarded by a
 * per-process mutex of the same kind. The block and its mutex are created by
 * the first open of any module and live until the process ends.
 *
 * The namespace functions are looked up at run time (systems before Vista,
 * and Wine, lack them); their absence leaves the block without a namespace,
 * and object names then fall back to the global namespace (object_names.h). */
#ifndef COMMON_BASE_IPC_NAMESPACE_H
#define COMMON_BASE_IPC_NAMESPACE_H

#include <stdint.h>

#include "common/base/object_ids.h"

#define IPC_BLOCK_NAME_SIZE     128   /* characters of each per-process name */
#define IPC_BLOCK_TEXT_SIZE     260   /* characters of each text in the block */
#define IPC_BLOCK_MAPPING_SIZE  1024  /* bytes of the shared mapping */

/* The first 532 bytes of the per-process block. Every module of the process
 * reads and writes it, so the layout is fixed (32-bit handles). */
typedef struct NamespaceBlock {
    void* kernelModule;                        /* kernel32, where the functions were found */
    void* boundary;                            /* boundary descriptor, null = none */
    void* namespaceHandle;                     /* private namespace, null = none */
    char boundaryName[IPC_BLOCK_TEXT_SIZE];    /* NUL-terminated */
    char namespacePrefix[IPC_BLOCK_TEXT_SIZE]; /* NUL-terminated */
} NamespaceBlock;

/* Opens or creates the per-process block, and the namespace when the block
 * holds none yet; copies the block to out when out is given. 0 when the
 * block holds a namespace, else the Windows error code of the failed step
 * (CL_ERR_FAILED when the system gave none). Waits without time limit for
 * the per-process mutex. */
uint32_t IpcOpenNamespace(NamespaceBlock* out);

/* Closes the namespace and deletes the boundary recorded in the block,
 * clearing both in the block. 0 also when none was recorded; the Windows
 * error code (or CL_ERR_FAILED) when the per-process mutex or block cannot
 * be had, so also when this process never opened the namespace. */
uint32_t IpcCloseNamespace(void);

/* Opens, else creates, the namespace named by the block's texts and records
 * the boundary and namespace handles in the block; the caller holds the
 * per-process mutex. 1 on success; 0 on failure, with the boundary not
 * recorded and the thread's last error set to the failed step's code. */
int IpcCreateNamespace(NamespaceBlock* block);

/* Formats the per-process mutex and block names, IPC_BLOCK_MUTEX_PREFIX and
 * IPC_BLOCK_MAPPING_PREFIX each followed by the process id (object_ids.h:
 * "Local\BriselV2_Mutex_<guid>_<pid>" and so on). 1 when both fit;
 * either buffer may be null to skip it. */
int IpcGetBlockNames(char* mutexName, uint32_t mutexSize, char* blockName, uint32_t blockSize);

/* The thread's last error, or CL_ERR_FAILED when it is 0, so that a failed
 * step never reads as success. */
uint32_t IpcLastError(void);

/* Called after the namespace is opened and before it is closed; they do
 * nothing. */
void IpcInitHook(void);
void IpcCleanupHook(void);

/* The system's boundary and private-namespace functions. */
typedef struct IpcNamespaceApi {
    void* (__stdcall *createBoundaryDescriptorA)(const char* name, unsigned long flags);
    void (__stdcall *deleteBoundaryDescriptor)(void* boundary);
    int (__stdcall *addSidToBoundaryDescriptor)(void** boundary, void* sid);
    void* (__stdcall *createPrivateNamespaceA)(void* attributes, void* boundary, const char* prefix);
    void* (__stdcall *openPrivateNamespaceA)(void* boundary, const char* prefix);
    unsigned char (__stdcall *closePrivateNamespace)(void* handle, unsigned long flags);
} IpcNamespaceApi;

/* Test seam: use these functions instead of looking the system's up (a null
 * member stands for a function the system lacks). Null restores the look-up.
 * Not locked: set it while no other thread uses the namespace. */
void IpcSetNamespaceApi(const IpcNamespaceApi* api);

#endif
