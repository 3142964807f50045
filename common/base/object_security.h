/* Security of the library's shared kernel objects: the SIDs the namespace
 * boundary admits and a DACL open to every program that links the library
 * (the low integrity label is in integrity_label.h).
 *
 * Which SIDs is the build's: the newer library admits Everyone and ALL
 * APPLICATION PACKAGES; the earlier one (its own object_security.cpp)
 * admits Authenticated Users alone to the boundary, and Authenticated Users
 * and the low mandatory level to the DACL. */
#ifndef COMMON_BASE_OBJECT_SECURITY_H
#define COMMON_BASE_OBJECT_SECURITY_H

#include <stdint.h>

#include "common/base/integrity_label.h"

#define IPC_PACKAGE_SID_SIZE   68                  /* room for any SID */

/* The SIDs the namespace boundary admits: primary is Everyone, secondary
 * ALL APPLICATION PACKAGES (in the record's own buffer; null where the
 * system cannot make it, which is not an error). The objects' DACL admits
 * the same two. */
typedef struct IpcObjectSids {
    void* primary;
    void* secondary;
    uint8_t packageBuffer[IPC_PACKAGE_SID_SIZE];
} IpcObjectSids;

/* 1, or 0 when Everyone cannot be made (nothing to free then). Release a
 * made record with IpcFreeObjectSids. */
int IpcMakeObjectSids(IpcObjectSids* sids);
void IpcFreeObjectSids(IpcObjectSids* sids);

/* Initialises descriptor (a SECURITY_DESCRIPTOR, 20 bytes) with a DACL
 * granting GENERIC_ALL to Everyone and, where the system can make that SID,
 * to ALL APPLICATION PACKAGES (the earlier library: to its two SIDs). *outAcl receives the ACL, allocated from the
 * process heap, also on failure once it was allocated; the caller frees it
 * with HeapFree(GetProcessHeap()) after the descriptor's last use.
 * 1 when every step succeeded, else 0 (null arguments: 0, nothing done). */
int IpcBuildObjectDacl(void* descriptor, void** outAcl);

#endif
