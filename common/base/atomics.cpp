/*
 * Wraps the Windows interlocked calls with null checks. A lock word is 0 when free and 1 when
 * held, and both lock functions change it by compare-and-exchange.
 */
#include "common/base/atomics.h"

#include <windows.h>

#include "common/base/os_tick.h"

int SpinLockAcquire(volatile long* word)
{
    if (!word)
        return 0;
    while (InterlockedCompareExchange(word, 1, 0) != 0)
        OsSleep(10);
    return 1;
}

void SpinLockRelease(volatile long* word)
{
    if (word)
        InterlockedCompareExchange(word, 0, 1);
}

void AtomicAdd(volatile long* word, long n)
{
    if (word)
        InterlockedExchangeAdd(word, n);
}

void AtomicSubtract(volatile long* word, long n)
{
    if (word)
        InterlockedExchangeAdd(word, -n);
}

int AtomicCompareExchange(volatile long* word, long comparand, long value)
{
    if (!word)
        return 0;
    // The call returns the value held before, so equality with comparand proves that the exchange
    // took place.
    return InterlockedCompareExchange(word, value, comparand) == comparand;
}

void AtomicCompareStore(volatile long* word, long comparand, long value)
{
    if (word)
        InterlockedCompareExchange(word, value, comparand);
}
