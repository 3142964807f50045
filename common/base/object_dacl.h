/* The steps of object_security.cpp (each library has its own) that both
 * share: the descriptor's start, a DACL granting GENERIC_ALL to one or two
 * SIDs, and IpcFreeObjectSids (object_security.h), defined here for both. */
#ifndef COMMON_BASE_OBJECT_DACL_H
#define COMMON_BASE_OBJECT_DACL_H

/* The start of IpcBuildObjectDacl: 0 for a null descriptor or outAcl
 * (nothing done); else *outAcl cleared and 1 once descriptor is
 * initialised (0 when it cannot be). */
int IpcStartDescriptor(void* descriptor, void** outAcl);

/* A DACL granting GENERIC_ALL to first and, when not null, second, set on
 * descriptor (already initialised). *outAcl receives the ACL, allocated
 * from the process heap, also on failure once it was allocated (see
 * IpcBuildObjectDacl). 1 when every step succeeded, else 0. */
int IpcSetGrantAllDacl(void* descriptor, void** outAcl, void* first, void* second);

#endif
