/* Whether the process runs with administrator rights: the access check of
 * membership in the built-in Administrators group (S-1-5-32-544), which also
 * answers FALSE for a filtered (non-elevated) token. */
#ifndef SETUP_OSUTIL_ADMIN_CHECK_H
#define SETUP_OSUTIL_ADMIN_CHECK_H

#include <windows.h>

/* TRUE when elevated; FALSE on any failure of the checks. The thread never
 * stays impersonating, whatever step fails. */
BOOL IsProcessAdmin(void);

#endif
