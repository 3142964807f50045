/* Start and stop of the common library, and its version.
 *
 * A program calls LibInit before its first use of the namespace, curve or
 * clock services, and LibCleanup once for each successful LibInit. Starts are
 * counted: only the first does the first-time work (curve table, tick
 * function, namespace; and, once per process, OpenSSL's random and EC key
 * methods, which later stops leave in place) and only the stop that brings the count back to 0
 * undoes it. Safe to call from any thread. */
#ifndef COMMON_BASE_LIFECYCLE_H
#define COMMON_BASE_LIFECYCLE_H

#include <stdint.h>
#include "common/base/error_codes.h"

#define LIB_VERSION_NUMBER 0x06040003u

/* 0, or the code of the failed first-time step (CL_ERR_NO_MEMORY when the
 * curve table cannot be built; the count then stays 0 and the next call
 * tries again). A namespace that cannot be opened does not fail it. */
ClErrorCode LibInit(void);
/* 0 when a start was undone; 0xFFFFFFFF when the library was not started. */
uint32_t LibCleanup(void);

uint32_t LibGetVersion(void);               /* 0x06040003 */
const char* LibGetVersionString(void);      /* "6.4.0.3", not to be freed */

/* The base-services halves of the first-time and last-time work; only
 * LibInit and LibCleanup call them. Both answer 0. */
ClErrorCode LibInitBase(void);
ClErrorCode LibCleanupBase(void);

/* The start lock (a spin lock). */
void LibLock(void);
void LibUnlock(void);

/* Number of starts not yet matched by a stop. */
int32_t LibStartCount(void);

/* Test seam: the curve-table steps of the first start and the last stop.
 * Null members (or a null table) restore the real ones. */
typedef struct LibStartHooks {
    ClErrorCode (*curveTableInit)(void);
    void (*curveTableFree)(void);
} LibStartHooks;
void LibSetStartHooks(const LibStartHooks* hooks);

#endif
