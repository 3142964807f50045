/* Time values, the broken-down DateTime record and conversion between UTC
 * and local time.
 *
 * A time value is unsigned 64-bit microseconds since 1601-01-01 00:00 UTC
 * (a Windows file time divided by 10). Local conversions use the offset in
 * force at the converted date, not today's, so a summer time read in winter
 * keeps its summer offset. */
#ifndef COMMON_BASE_DATE_TIME_H
#define COMMON_BASE_DATE_TIME_H

#include <stdint.h>
#include "common/base/error_codes.h"

typedef struct DateTime {
    uint16_t year;
    uint16_t month;       /* 1-12 */
    uint16_t day;         /* 1-31 */
    uint16_t dayOfWeek;   /* 0-6, Sunday 0 */
    uint16_t hour;        /* 0-23 */
    uint16_t minute;      /* 0-59 */
    uint16_t second;      /* 0-60 */
    uint16_t millisecond; /* 0-999 */
    uint16_t microsecond; /* 0-999 */
    uint16_t reserved[4]; /* 0 in every record the library writes */
} DateTime;

/* The current UTC time value. */
uint64_t TimeNowMicros(void);

/* The scalings between a file time (100 ns units) and a time value. */
uint64_t TimeFileTimeToMicros(uint64_t fileTime);
uint64_t TimeMicrosToFileTime(uint64_t micros);

/* The record when it is valid, else null: year >= 1900, month 1-12, day 1 to
 * the month's length (leap years by the Gregorian rule), day of week <= 6,
 * hour < 24, minute < 60, second <= 60, millisecond and microsecond < 1000. */
const DateTime* TimeIsValid(const DateTime* record);

/* The current UTC and local time. CL_ERR_INVALID_PARAM for a null output;
 * CL_ERR_BAD_DATA when the system cannot convert. */
ClErrorCode TimeGetUtcNow(DateTime* out);
ClErrorCode TimeGetLocalNow(DateTime* out);

/* Converts a valid record from UTC to local time in place, the microsecond
 * kept. CL_ERR_INVALID_PARAM for an invalid record; CL_ERR_BAD_DATA when the
 * system cannot convert it (a leap second among others). */
ClErrorCode TimeUtcToLocal(DateTime* record);

/* Convert a time value in place. CL_ERR_INVALID_PARAM for a null pointer;
 * CL_ERR_BAD_DATA when the system cannot convert it. */
ClErrorCode TimeUtcToLocalMicros(uint64_t* value);
ClErrorCode TimeLocalToUtcMicros(uint64_t* value);

/* The broken-down form of a time value (microsecond = value mod 1000).
 * CL_ERR_INVALID_PARAM for a null output; CL_ERR_BAD_DATA when the system
 * cannot convert it. */
ClErrorCode TimeFromMicros(uint64_t value, DateTime* out);
/* The time value of a record, its microsecond included. CL_ERR_INVALID_PARAM
 * for an invalid record or a null output; CL_ERR_BAD_DATA when the system
 * cannot convert it. The day of week is not read. */
ClErrorCode TimeToMicros(const DateTime* record, uint64_t* out);

#endif
