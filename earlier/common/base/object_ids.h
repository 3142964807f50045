/* The earlier library's names for its shared kernel objects: its own
 * identifier (underscores), per-process names with the process id alone,
 * and the low integrity label on an opened namespace as well. None is a
 * name of the newer library. */
#ifndef COMMON_BASE_OBJECT_IDS_H
#define COMMON_BASE_OBJECT_IDS_H

#define IPC_NAMESPACE_GUID        "Z4A4VUZ9_U2VA_4809_R42U_Z142I9D689E5"
#define IPC_BOUNDARY_NAME         "BOUNDARY_" IPC_NAMESPACE_GUID
#define IPC_NAMESPACE_PREFIX      "NAMESPACE_" IPC_NAMESPACE_GUID
#define IPC_BLOCK_MUTEX_PREFIX    "Local\\BriselV2_Mutex_"
#define IPC_BLOCK_MAPPING_PREFIX  "Local\\BriselV2_MapFile_"
#define OBJECT_KIND_SHARED_MEMORY "\\SHARE_MEMORY_" IPC_NAMESPACE_GUID

#define IPC_LABEL_OPENED_NAMESPACE 1

#endif
