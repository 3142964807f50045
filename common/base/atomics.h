/* Spin locks and interlocked helpers on aligned 32-bit words. */
#ifndef COMMON_BASE_ATOMICS_H
#define COMMON_BASE_ATOMICS_H

#include <stdint.h>

/* Loops (sleeping 10 ms between tries) until it has changed *word from 0 to
 * 1; returns 1. Returns 0 at once for a null word. Not re-entrant and not
 * tied to the taking thread. */
int SpinLockAcquire(volatile long* word);
/* Changes *word from 1 to 0; nothing for null or a word that is not 1. */
void SpinLockRelease(volatile long* word);

void AtomicAdd(volatile long* word, long n);
void AtomicSubtract(volatile long* word, long n);
/* TRUE (1) when *word held comparand and now holds value; 0 otherwise and
 * for a null word. */
int AtomicCompareExchange(volatile long* word, long comparand, long value);
void AtomicCompareStore(volatile long* word, long comparand, long value);

#endif
