/* The names that make the library's shared kernel objects its own: the
 * identifier in the namespace's boundary and prefix, the per-process block
 * and its mutex, and the shared-memory kind (the earlier build has its own
 * copy of this file, so the two builds never share an object). */
#ifndef COMMON_BASE_OBJECT_IDS_H
#define COMMON_BASE_OBJECT_IDS_H

#define IPC_NAMESPACE_GUID        "F8C70D8E-E1F2-7f61-1BC2-63BA9189E651"
#define IPC_BOUNDARY_NAME         "BOUNDARY_" IPC_NAMESPACE_GUID
#define IPC_NAMESPACE_PREFIX      "NAMESPACE_" IPC_NAMESPACE_GUID
/* The per-process names are these prefixes and the process id. */
#define IPC_BLOCK_MUTEX_PREFIX    "Local\\BriselV2_Mutex_" IPC_NAMESPACE_GUID "_"
#define IPC_BLOCK_MAPPING_PREFIX  "Local\\BriselV2_MapFile_" IPC_NAMESPACE_GUID "_"
#define OBJECT_KIND_SHARED_MEMORY "\\SHARE_MEMORY_" IPC_NAMESPACE_GUID

/* Whether a namespace that already existed and was opened gets the low
 * integrity label too (it was set when the namespace was created). */
#define IPC_LABEL_OPENED_NAMESPACE 0

#endif
