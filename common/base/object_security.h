/* Security of the library's shared kernel objects: a DACL open to every
 * program that links the library, and the low integrity label that lets
 * low-integrity processes open the objects too. */
#ifndef COMMON_BASE_OBJECT_SECURITY_H
#define COMMON_BASE_OBJECT_SECURITY_H

#include <stdint.h>

#define IPC_LOW_INTEGRITY_SDDL L"S:(ML;;NW;;;LW)"  /* mandatory label, no write-up, low */
#define IPC_PACKAGE_SID_SIZE   68                  /* room for any SID */

/* The SIDs the namespace boundary and the objects' DACL admit: Everyone,
 * and ALL APPLICATION PACKAGES (in the record's own buffer; null where the
 * system cannot make it, which is not an error). */
typedef struct IpcObjectSids {
    void* everyone;
    void* package;
    uint8_t packageBuffer[IPC_PACKAGE_SID_SIZE];
} IpcObjectSids;

/* 1, or 0 when Everyone cannot be made (nothing to free then). Release a
 * made record with IpcFreeObjectSids. */
int IpcMakeObjectSids(IpcObjectSids* sids);
void IpcFreeObjectSids(IpcObjectSids* sids);

/* Initialises descriptor (a SECURITY_DESCRIPTOR, 20 bytes) with a DACL
 * granting GENERIC_ALL to Everyone and, where the system can make that SID,
 * to ALL APPLICATION PACKAGES. *outAcl receives the ACL, allocated from the
 * process heap, also on failure once it was allocated; the caller frees it
 * with HeapFree(GetProcessHeap()) after the descriptor's last use.
 * 1 when every step succeeded, else 0 (null arguments: 0, nothing done). */
int IpcBuildObjectDacl(void* descriptor, void** outAcl);

/* Applies the low integrity label to a kernel object. 1 on success; 0 when
 * the system cannot convert the label text (nothing changes) or the label
 * cannot be set. The converter is looked up once per process. */
int SetLowIntegrityLabel(void* handle);

#endif
