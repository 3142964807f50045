/* Text of a DateTime by a pattern of letter runs.
 *
 *   Y    YYYY gives the four-digit year, YY (or YYY: YY then Y) its last two
 *        digits, a lone Y stays the letter
 *   M D H h m s   month, day, hour, 12-hour hour, minute, second: a pair gives
 *        two digits, a single letter the number without a leading zero
 *   S u  SSS and uuu: millisecond and microsecond in three digits; one or two
 *        letters stay letters
 *   t    tt gives AM or PM, a single t its first letter
 *
 * Runs are looked for in the order Y M D H h m s S u t; a letter right after
 * a run of a later letter in that order is kept as a literal (ssmm gives the
 * seconds, "m", then the minute without a leading zero). Any other character
 * is copied. */
#ifndef COMMON_BASE_TIME_FORMAT_H
#define COMMON_BASE_TIME_FORMAT_H

#include <stdint.h>
#include "common/base/date_time.h"
#include "common/base/error_codes.h"

/* The text under the size-query rule. A null or empty pattern gives
 * "YYYY-MM-DD HH:mm:ss" with the needed size text length + 1; with a
 * pattern the text is followed by two NULs and the needed size is text
 * length + 2. CL_ERR_INVALID_PARAM for an invalid record or a null length;
 * CL_ERR_NO_MEMORY. */
ClErrorCode TimeFormat(const DateTime* record, const char* pattern, char* output, uint32_t* length);

#endif
