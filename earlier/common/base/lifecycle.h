/* Start and stop of the earlier common library.
 *
 * The start is once-only: a flag, no count. The first LibInit makes the
 * big-number instance, the crypto mutex and opens the namespace; a further
 * LibInit does nothing, and the first LibCleanup after it stops everything,
 * after which the library may be started again. LibInit and LibCleanup are
 * called from the program's main thread only (they take no lock).
 *
 * All big-number work of the process runs under the crypto mutex: take it
 * with LibCryptoLock, give it back with LibCryptoUnlock, which also turns a
 * failure the big-number layer recorded into the operation's result. */
#ifndef COMMON_BASE_LIFECYCLE_H
#define COMMON_BASE_LIFECYCLE_H

#include <stdint.h>
#include "common/base/error_codes.h"

/* Both always answer 0. */
ClErrorCode LibInit(void);
uint32_t LibCleanup(void);

/* The base-services halves of the start and the stop; only LibInit and
 * LibCleanup call them. Both answer 0. LibCleanupBase also releases the SM2
 * curve values while the big-number instance still exists. */
ClErrorCode LibInitBase(void);
ClErrorCode LibCleanupBase(void);

/* 1 between a LibInit and the next LibCleanup. */
int LibIsStarted(void);

/* Waits without time limit for the crypto mutex and clears the layer's
 * recorded failure. 0; CL_ERR_NOT_INITIALIZED when the library is not
 * started (there is no big-number instance or mutex then);
 * CL_ERR_WAIT_FAILED when the wait fails. */
ClErrorCode LibCryptoLock(void);
/* Releases the crypto mutex. Answers result, or, when result is 0 and the
 * layer recorded a failure meanwhile, that failure (CL_ERR_NO_MEMORY,
 * CL_ERR_RANDOM_FAILED or CL_ERR_FAILED). Call it only after a successful
 * LibCryptoLock. */
ClErrorCode LibCryptoUnlock(ClErrorCode result);

#endif
