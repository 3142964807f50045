/* The DACL step of object_security.cpp, which each library has its own of:
 * a descriptor's DACL granting GENERIC_ALL to one or two SIDs. */
#ifndef COMMON_BASE_OBJECT_DACL_H
#define COMMON_BASE_OBJECT_DACL_H

/* A DACL granting GENERIC_ALL to first and, when not null, second, set on
 * descriptor (already initialised). *outAcl receives the ACL, allocated
 * from the process heap, also on failure once it was allocated (see
 * IpcBuildObjectDacl). 1 when every step succeeded, else 0. */
int IpcSetGrantAllDacl(void* descriptor, void** outAcl, void* first, void* second);

#endif
