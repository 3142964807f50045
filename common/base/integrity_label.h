/* The low integrity label that lets low-integrity processes open the
 * library's shared kernel objects too. */
#ifndef COMMON_BASE_INTEGRITY_LABEL_H
#define COMMON_BASE_INTEGRITY_LABEL_H

#define IPC_LOW_INTEGRITY_SDDL L"S:(ML;;NW;;;LW)"  /* mandatory label, no write-up, low */

/* Applies the low integrity label to a kernel object. 1 on success; 0 when
 * the system cannot convert the label text (nothing changes) or the label
 * cannot be set. The converter is looked up once per process. */
int SetLowIntegrityLabel(void* handle);

#endif
