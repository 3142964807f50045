/* Reading a whole stream into memory, shared by both libraries'
 * file_stream.cpp. */
#ifndef COMMON_BASE_STREAM_READ_H
#define COMMON_BASE_STREAM_READ_H

#include <stdint.h>
#include <stdio.h>

#include "common/base/error_codes.h"

/* The stream (checked by the caller) from its start into a new MemAlloc
 * buffer with one NUL byte after it; *data and *length set on success only.
 * 0xFFFFFFFE (FILE_ERR_SHORT_READ of file_stream.h) when its size or bytes
 * cannot be read; CL_ERR_BAD_LENGTH for 4 GiB - 1 or more; CL_ERR_NO_MEMORY. */
ClErrorCode StreamReadAll(FILE* stream, uint8_t** data, uint32_t* length);

#endif
