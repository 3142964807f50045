/*
 * Converts between time values, DateTime records and local time, using the Windows SYSTEMTIME as
 * the middle form. That form stops at milliseconds, so the microseconds travel beside it and are
 * put back at the end. Zone shifts go through ShiftSystemTime, whether they start from a record or
 * a time value. The code stores nothing between calls but depends on the system's clock and zone
 * settings.
 */
#include "common/base/date_time.h"

#include <windows.h>
#include <string.h>

namespace {
/* File times at or above 2^63 are refused by the system. */
const uint64_t kMaxMicros = 0x7FFFFFFFFFFFFFFFull / 10;

// Century years need division by 400: 2000 is a leap year, 1900 is not.
bool IsLeap(uint32_t y)
{
    return y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
}

// The microsecond has no place in the result, so callers must carry it themselves.
SYSTEMTIME ToSystemTime(const DateTime& d)
{
    SYSTEMTIME st;
    st.wYear = d.year;
    st.wMonth = d.month;
    st.wDayOfWeek = d.dayOfWeek;
    st.wDay = d.day;
    st.wHour = d.hour;
    st.wMinute = d.minute;
    st.wSecond = d.second;
    st.wMilliseconds = d.millisecond;
    return st;
}

/* The record is cleared first, so its reserved fields are 0. */
void FromSystemTime(const SYSTEMTIME& st, uint16_t microsecond, DateTime* d)
{
    memset(d, 0, sizeof *d);
    d->year = st.wYear;
    d->month = st.wMonth;
    d->day = st.wDay;
    d->dayOfWeek = st.wDayOfWeek;
    d->hour = st.wHour;
    d->minute = st.wMinute;
    d->second = st.wSecond;
    d->millisecond = st.wMilliseconds;
    d->microsecond = microsecond;
}

bool MicrosToSystemTime(uint64_t micros, SYSTEMTIME* st)
{
    // Tested before scaling, so the multiplication by 10 can neither wrap nor reach 2^63.
    if (micros > kMaxMicros)
        return false;
    uint64_t ft = TimeMicrosToFileTime(micros);
    FILETIME f = {static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
    return FileTimeToSystemTime(&f, st) != 0;
}

bool SystemTimeToMicros(const SYSTEMTIME& st, uint64_t* micros)
{
    FILETIME f;
    if (!SystemTimeToFileTime(&st, &f))
        return false;
    *micros = TimeFileTimeToMicros((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    return true;
}

/* The zone's rule for that very date decides the offset (daylight saving
 * time included); FileTimeToLocalFileTime would apply today's offset. */
bool ShiftSystemTime(const SYSTEMTIME& in, bool toLocal, SYSTEMTIME* out)
{
    // The null zone argument selects the system's current time zone.
    return toLocal ? SystemTimeToTzSpecificLocalTime(nullptr, &in, out) != 0
                   : TzSpecificLocalTimeToSystemTime(nullptr, &in, out) != 0;
}

// *value is replaced only after all three steps succeed, so a failure leaves it unchanged. For a
// value ending in 234567, the system time keeps the 234 milliseconds and the remainder 567 is
// added back.
ClErrorCode ShiftMicros(uint64_t* value, bool toLocal)
{
    if (!value)
        return CL_ERR_INVALID_PARAM;
    SYSTEMTIME in, out;
    uint64_t shifted;
    if (!MicrosToSystemTime(*value, &in) || !ShiftSystemTime(in, toLocal, &out) ||
        !SystemTimeToMicros(out, &shifted))
        return CL_ERR_BAD_DATA;
    /* The system times stop at milliseconds. */
    *value = shifted + *value % 1000;
    return CL_OK;
}
}

uint64_t TimeNowMicros(void)
{
    FILETIME f;
    GetSystemTimeAsFileTime(&f);
    return TimeFileTimeToMicros((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
}

uint64_t TimeFileTimeToMicros(uint64_t fileTime)
{
    // The 100 ns digit is dropped: 19 becomes 1, and scaling back gives 10.
    return fileTime / 10;
}

uint64_t TimeMicrosToFileTime(uint64_t micros)
{
    // Does not check for overflow; MicrosToSystemTime limits the value before calling.
    return micros * 10;
}

const DateTime* TimeIsValid(const DateTime* r)
{
    static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month range has to be settled here, before month - 1 indexes kDays. The day of week is
    // only checked for range, not against the date.
    if (!r || r->year < 1900 || r->month < 1 || r->month > 12 || r->dayOfWeek > 6 || r->day < 1)
        return nullptr;
    uint32_t days = kDays[r->month - 1] + (r->month == 2 && IsLeap(r->year) ? 1 : 0);
    if (r->day > days || r->hour >= 24 || r->minute >= 60 || r->second > 60 ||
        r->millisecond >= 1000 || r->microsecond >= 1000)
        return nullptr;
    return r;
}

ClErrorCode TimeGetUtcNow(DateTime* out)
{
    return TimeFromMicros(TimeNowMicros(), out);
}

ClErrorCode TimeGetLocalNow(DateTime* out)
{
    ClErrorCode rc = TimeGetUtcNow(out);
    // The shift works in place, so if it fails, out still holds the UTC record.
    return rc ? rc : TimeUtcToLocal(out);
}

ClErrorCode TimeUtcToLocal(DateTime* record)
{
    if (!TimeIsValid(record))
        return CL_ERR_INVALID_PARAM;
    SYSTEMTIME local;
    if (!ShiftSystemTime(ToSystemTime(*record), true, &local))
        return CL_ERR_BAD_DATA;
    // The microsecond is passed by value, so it survives the clearing of the record it came from.
    FromSystemTime(local, record->microsecond, record);
    return CL_OK;
}

ClErrorCode TimeUtcToLocalMicros(uint64_t* value)
{
    return ShiftMicros(value, true);
}

ClErrorCode TimeLocalToUtcMicros(uint64_t* value)
{
    return ShiftMicros(value, false);
}

ClErrorCode TimeFromMicros(uint64_t value, DateTime* out)
{
    if (!out)
        return CL_ERR_INVALID_PARAM;
    SYSTEMTIME st;
    if (!MicrosToSystemTime(value, &st))
        return CL_ERR_BAD_DATA;
    // The milliseconds are already in st; a value ending in 234567 leaves 567 for this field.
    FromSystemTime(st, static_cast<uint16_t>(value % 1000), out);
    return CL_OK;
}

ClErrorCode TimeToMicros(const DateTime* record, uint64_t* out)
{
    // Validation also keeps the microsecond below 1000, so adding it to the whole milliseconds
    // below cannot carry into them.
    if (!TimeIsValid(record) || !out)
        return CL_ERR_INVALID_PARAM;
    uint64_t micros;
    if (!SystemTimeToMicros(ToSystemTime(*record), &micros))
        return CL_ERR_BAD_DATA;
    *out = micros + record->microsecond;
    return CL_OK;
}
