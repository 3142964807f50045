/* Two 32-bit values kept under a name in a small file of the temporary
 * folder (the upper-case hex text of the name's bytes, then ".bin"), so that
 * they outlive the process. The file holds a 512-byte record: slot 1 at
 * offset 0, slot 2 at offset 4, the rest zero; a shorter file reads as zeros
 * beyond its end. */
#ifndef COMMON_BASE_OS_TEMP_RECORD_H
#define COMMON_BASE_OS_TEMP_RECORD_H

#include <stdint.h>

#include "common/base/error_codes.h"

#define OS_TEMP_RECORD_SIZE 512u

/* Writes the slot's 4 bytes to out and sets *length to 4 (no size query).
 * CL_ERR_BUFFER_TOO_SMALL (with 4, nothing written) when *length is below
 * 4; CL_ERR_OPEN_FAILED when the file cannot be read; CL_ERR_BAD_LENGTH
 * when the file's path would not fit 260 characters (a name over 129 bytes
 * never does); CL_ERR_INVALID_PARAM for a null or empty name, a null output
 * or length, or a slot other than 1 or 2. */
ClErrorCode OsTempRecordRead(const char* name, uint32_t slot, void* out, uint32_t* length);

/* Sets the slot to the value (size bytes of it, at most 4; a shorter value
 * fills the slot's low bytes and zeroes the rest), keeping the other slot.
 * The record is written beside the file and put in its place, so a failure
 * keeps the old one. CL_ERR_OPEN_FAILED when an existing file cannot be
 * read; -1 or -2 as the file writes answer; CL_ERR_BAD_LENGTH as above;
 * CL_ERR_INVALID_PARAM for a null or empty name, a null value, size 0 or a
 * slot other than 1 or 2. */
ClErrorCode OsTempRecordWrite(const char* name, uint32_t slot, const void* value, uint32_t size);

#endif
