/*
 * Keeps a heap block of capacity + 2 bytes whose data is followed by two zero bytes. BufAppend is
 * the only place that allocates or replaces the block; the removal functions check their range and
 * leave the move to Cut, which never shrinks it. Used stays at or below capacity, and the unsigned
 * subtractions here rely on that. When the block grows, pointers taken earlier from BufGetData go
 * stale.
 */
#include "common/base/byte_buffer.h"

#include <stdlib.h>
#include <string.h>

#include "common/base/bytes.h"

namespace {
const uint32_t kLargeStep = 4096;

/* Takes length bytes at offset out of the data; the range is checked. */
void Cut(ByteBuffer* buf, uint32_t offset, uint32_t length)
{
    // With 10 bytes used, offset 2 and length 3, the tail of 5 bytes moves down, used becomes 7
    // and bytes 7 to 11 are zeroed. The last of these is the old second terminator, so the write
    // stays inside the block.
    uint32_t tail = buf->used - offset - length;
    memmove(buf->data + offset, buf->data + offset + length, tail);
    buf->used -= length;
    /* The freed bytes and the two terminators behind the new end. */
    memset(buf->data + buf->used, 0, length + 2);
    if (buf->appends)
        --buf->appends;
}
}

ClErrorCode BufCreate(ByteBuffer** out)
{
    if (!out)
        return CL_ERR_INVALID_PARAM;
    // The zeroed header is a valid empty buffer: null data, no capacity and no growth step.
    ByteBuffer* b = static_cast<ByteBuffer*>(calloc(1, sizeof(ByteBuffer)));
    *out = b;
    return b ? CL_OK : CL_ERR_NO_MEMORY;
}

ClErrorCode BufCreateIfNull(ByteBuffer** pp)
{
    if (pp && *pp)
        return CL_OK;
    return BufCreate(pp);
}

ClErrorCode BufAppend(ByteBuffer* buf, const void* data, uint32_t length)
{
    if (!buf || (!data && length))
        return CL_ERR_INVALID_PARAM;
    /* 64-bit arithmetic: near 4 GB the 32-bit sums would wrap into a buffer
     * that did not grow. */
    uint64_t n = length;
    // Asking for n + 2 makes even a first append of length 0 allocate, so there is room for the
    // terminators.
    if (buf->capacity - buf->used < n + 2) {
        uint32_t step = buf->step;
        if (n >= kLargeStep || 10 * n >= kLargeStep)
            step = kLargeStep;
        else if (10 * n > step)
            step = static_cast<uint32_t>(10 * n);
        // A first append of 5 bytes sets step to 50 and allocates 52. Growth is at least n, so the
        // new data always fits.
        uint64_t growth = n > step ? n : step;
        uint64_t capacity = buf->capacity + growth;
        if (capacity + 2 > 0xFFFFFFFFu)
            return CL_ERR_NO_MEMORY;
        // The fields change only after malloc succeeds, so a failure leaves the old block and step
        // in use.
        uint8_t* p = static_cast<uint8_t*>(malloc(static_cast<size_t>(capacity + 2)));
        if (!p)
            return CL_ERR_NO_MEMORY;
        if (buf->used)
            memcpy(p, buf->data, buf->used);
        free(buf->data);
        buf->data = p;
        buf->capacity = static_cast<uint32_t>(capacity);
        buf->step = step;
    }
    if (length)
        memcpy(buf->data + buf->used, data, length);
    buf->used += length;
    buf->data[buf->used] = 0;
    buf->data[buf->used + 1] = 0;
    ++buf->appends;
    return CL_OK;
}

uint8_t* BufGetData(const ByteBuffer* buf)
{
    return buf ? buf->data : nullptr;
}

uint32_t BufGetLength(const ByteBuffer* buf)
{
    return buf ? buf->used : 0;
}

uint32_t BufGetAppendCount(const ByteBuffer* buf)
{
    return buf ? buf->appends : 0;
}

ClErrorCode BufRemoveAt(ByteBuffer* buf, uint32_t offset, uint32_t length)
{
    // The offset is checked first so that used - offset cannot wrap. A length of 0 passes and
    // still lowers the append count.
    if (!buf || offset >= buf->used || length > buf->used - offset)
        return CL_ERR_INVALID_PARAM;
    Cut(buf, offset, length);
    return CL_OK;
}

ClErrorCode BufRemoveAtPointer(ByteBuffer* buf, const void* position, uint32_t length)
{
    if (!buf)
        return CL_ERR_INVALID_HANDLE;
    /* Decided by the bytes held: the append count drops with every removal
     * and may reach 0 while data remains. */
    if (buf->used == 0)
        return CL_ERR_NOT_FOUND;
    // Compared as integers, since position may point outside the block, where ordering pointers is
    // not defined.
    uintptr_t start = reinterpret_cast<uintptr_t>(buf->data);
    uintptr_t pos = reinterpret_cast<uintptr_t>(position);
    if (pos < start || pos - start >= buf->used)
        return CL_ERR_INVALID_PARAM;
    return BufRemoveAt(buf, static_cast<uint32_t>(pos - start), length);
}

ClErrorCode BufTakeFront(ByteBuffer* buf, void* dst, uint32_t length)
{
    if (!buf)
        return CL_ERR_INVALID_HANDLE;
    if (buf->used == 0)
        return CL_ERR_NOT_FOUND;
    if (length > buf->used || (!dst && length))
        return CL_ERR_INVALID_PARAM;
    if (length)
        memcpy(dst, buf->data, length);
    Cut(buf, 0, length);
    return CL_OK;
}

ClErrorCode BufClear(ByteBuffer* buf)
{
    if (!buf)
        return CL_ERR_INVALID_PARAM;
    // Data is still null if nothing was ever appended. The capacity and the growth step both
    // survive for the next append.
    if (buf->data)
        memset(buf->data, 0, buf->used);
    buf->used = 0;
    buf->appends = 0;
    return CL_OK;
}

void BufDestroy(ByteBuffer* buf)
{
    if (!buf)
        return;
    free(buf->data);
    MemFill(buf, 0, sizeof *buf);
    free(buf);
}

void BufFree(ByteBuffer** pp)
{
    if (!pp)
        return;
    BufDestroy(*pp);
    *pp = nullptr;
}
