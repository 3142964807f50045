/* Millisecond stopwatch on the system's start-relative clock.
 *
 * Durations are 32-bit signed numbers: the low 32 bits of the 64-bit
 * difference. -1 means a null or foreign record, or a clock that stands
 * below the start or the last lap; the record is kept then. */
#ifndef COMMON_BASE_STOPWATCH_H
#define COMMON_BASE_STOPWATCH_H

#include <stdint.h>

#define STOPWATCH_TAG 0x54494D45u

typedef struct Stopwatch {
    uint32_t tag;       /* STOPWATCH_TAG; a record with another tag is refused */
    uint32_t reserved;  /* 0 */
    uint64_t start;     /* clock milliseconds at the start */
    uint64_t lastLap;   /* clock milliseconds at the last lap; 0 = no lap yet */
} Stopwatch;

/* A running stopwatch, or null when out of memory. */
Stopwatch* TimerStart(void);

/* Milliseconds since the last lap, or since the start when there was none;
 * the lap is taken now. */
int32_t TimerLap(Stopwatch* watch);

/* Milliseconds since the start; *lap (optional) gets those since the last
 * lap or the start. The record is freed and *watch set to null; on -1
 * nothing is freed. */
int32_t TimerStop(Stopwatch** watch, int32_t* lap);

/* Wipes and frees a correctly tagged record; *watch is set to null in any
 * case (a foreign record is left alone). Nothing for a null watch. */
void TimerFree(Stopwatch** watch);

/* For tests: the clock in milliseconds (null restores OsGetMilliseconds). */
typedef uint64_t (*StopwatchClockFn)(void);
void TimerSetClock(StopwatchClockFn clock);

#endif
