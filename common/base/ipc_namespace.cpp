#include "common/base/ipc_namespace.h"

uint32_t IpcOpenNamespace(struct NamespaceBlock*) { return 0; }
uint32_t IpcCloseNamespace(void) { return 0; }
void IpcInitHook(void) {}
void IpcCleanupHook(void) {}
