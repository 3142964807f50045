/* Growable byte array for building texts and encodings piece by piece.
 *
 * Two zero bytes always follow the data, so the content can be read as a
 * NUL-terminated char or wide text as it stands. Growth: a small append grows
 * the buffer by ten times its own size (or the last step, if larger); an
 * append of 410 bytes or more by 4096 bytes or its own size, whichever is
 * larger. A buffer belongs to one thread at a time. */
#ifndef COMMON_BASE_BYTE_BUFFER_H
#define COMMON_BASE_BYTE_BUFFER_H

#include <stdint.h>
#include "common/base/error_codes.h"

typedef struct ByteBuffer {
    uint8_t* data;      /* capacity + 2 bytes, or null before the first append */
    uint32_t capacity;  /* bytes available for data */
    uint32_t used;      /* bytes of data */
    uint32_t step;      /* current growth step */
    uint32_t appends;   /* successful appends, less the removals */
} ByteBuffer;

/* A new, empty buffer in *out. CL_ERR_INVALID_PARAM for a null out;
 * CL_ERR_NO_MEMORY. Release it with BufFree or BufDestroy. */
ClErrorCode BufCreate(ByteBuffer** out);
/* 0 at once when *pp already holds a buffer, else BufCreate(pp). */
ClErrorCode BufCreateIfNull(ByteBuffer** pp);

/* Appends length bytes (length 0 with null data is a valid, counted append).
 * CL_ERR_INVALID_PARAM for a null buffer or null data with a length;
 * CL_ERR_NO_MEMORY (also when the size would pass 4 GB), buffer unchanged. */
ClErrorCode BufAppend(ByteBuffer* buf, const void* data, uint32_t length);

/* The data (null for a null buffer or before the first append). */
uint8_t* BufGetData(const ByteBuffer* buf);
/* Bytes of data; 0 for a null buffer. */
uint32_t BufGetLength(const ByteBuffer* buf);
/* The append count; 0 for a null buffer. */
uint32_t BufGetAppendCount(const ByteBuffer* buf);

/* Removes length bytes at offset and moves the rest down; the freed tail is
 * zeroed and the append count, when not 0, drops by one. CL_ERR_INVALID_PARAM
 * for a null buffer, an offset at or beyond the used length, or a range past
 * the used end; nothing changes then. */
ClErrorCode BufRemoveAt(ByteBuffer* buf, uint32_t offset, uint32_t length);
/* The same with the position as a pointer into the data.
 * CL_ERR_INVALID_HANDLE for a null buffer; CL_ERR_NOT_FOUND when the buffer
 * holds no bytes; CL_ERR_INVALID_PARAM for a position outside the data or a
 * range past the used end. */
ClErrorCode BufRemoveAtPointer(ByteBuffer* buf, const void* position, uint32_t length);
/* Copies the first length bytes to dst and removes them.
 * CL_ERR_INVALID_HANDLE for a null buffer; CL_ERR_NOT_FOUND when the buffer
 * holds no bytes; CL_ERR_INVALID_PARAM for a length beyond the used length
 * or a null dst with a length. */
ClErrorCode BufTakeFront(ByteBuffer* buf, void* dst, uint32_t length);

/* Zeroes the data, sets the length and the append count to 0 and keeps the
 * capacity. CL_ERR_INVALID_PARAM for a null buffer. */
ClErrorCode BufClear(ByteBuffer* buf);

/* Frees the data and the header (wiped first). Nothing for null. */
void BufDestroy(ByteBuffer* buf);
/* BufDestroy(*pp) and *pp = null; nothing for a null pp. */
void BufFree(ByteBuffer** pp);

#endif
