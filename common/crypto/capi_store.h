/* What both libraries' PFX imports through the system share: the error of
 * a failed CryptoAPI call, and the removal of the key containers that an
 * import made. */
#ifndef COMMON_CRYPTO_CAPI_STORE_H
#define COMMON_CRYPTO_CAPI_STORE_H

#include <windows.h>
#include <wincrypt.h>

#include "common/base/error_codes.h"

/* GetLastError, or CL_ERR_FAILED when it is 0 (some systems set none, and
 * a failure must never read as success). */
ClErrorCode CapiLastError(void);

/* Deletes the key container of every certificate in the store that names
 * one: PFXImportCertStore would otherwise leave the file's keys on the
 * system. */
void CapiDeleteKeyContainers(HCERTSTORE store);

#endif
