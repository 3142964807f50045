/* The library's private object namespace and its per-process shared block.
 * (Placeholder until the namespace module is written: opening and closing
 * succeed without doing anything.) */
#ifndef COMMON_BASE_IPC_NAMESPACE_H
#define COMMON_BASE_IPC_NAMESPACE_H

#include <stdint.h>

struct NamespaceBlock;

/* Opens or creates the per-process block and the namespace; copies the block
 * out when asked. 0 or a Windows error code. */
uint32_t IpcOpenNamespace(struct NamespaceBlock* out);
/* Closes the namespace and deletes its boundary. 0 or a Windows error code. */
uint32_t IpcCloseNamespace(void);

/* Called after the namespace is opened and before it is closed; they do
 * nothing. */
void IpcInitHook(void);
void IpcCleanupHook(void);

#endif
