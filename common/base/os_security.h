/* Security descriptors that open an object to every authenticated user
 * (S-1-5-11), for objects that processes of other users must reach. */
#ifndef COMMON_BASE_OS_SECURITY_H
#define COMMON_BASE_OS_SECURITY_H

#include <stdint.h>
#include <windows.h>

#include "common/base/error_codes.h"

/* Makes the caller's descriptor one whose DACL grants GENERIC_ALL to
 * authenticated users. The DACL is allocated from the process heap and
 * stays with the descriptor until OsFreeUsersSecurityDescriptor. 0, the
 * Windows error code (CL_ERR_FAILED when the system gives none), or
 * CL_ERR_INVALID_PARAM for a null descriptor. */
ClErrorCode OsInitUsersSecurityDescriptor(SECURITY_DESCRIPTOR* descriptor);

/* Frees the DACL that OsInitUsersSecurityDescriptor attached and clears it
 * from the descriptor. Nothing for null. */
void OsFreeUsersSecurityDescriptor(SECURITY_DESCRIPTOR* descriptor);

/* Fills the caller's record (zeroed first) with a new authenticated-users
 * descriptor and inheritable handles, and answers the record; null (the
 * record zeroed, nothing kept) when the descriptor cannot be made or for a
 * null record. Release with OsFreeSecurityAttributes. */
SECURITY_ATTRIBUTES* OsMakeSecurityAttributes(SECURITY_ATTRIBUTES* attributes);

/* Frees the descriptor of a record that OsMakeSecurityAttributes filled and
 * zeroes the record. Nothing for null. */
void OsFreeSecurityAttributes(SECURITY_ATTRIBUTES* attributes);

#endif
