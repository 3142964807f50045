/*
 * Finds the stream's size by seeking to its end, then reads it in one call into a buffer that
 * passes to the caller on success.
 */
#include "common/base/stream_read.h"

#include "common/base/file_stream.h"
#include "common/base/memory.h"

ClErrorCode StreamReadAll(FILE* stream, uint8_t** data, uint32_t* length)
{
    if (_fseeki64(stream, 0, SEEK_END) != 0)
        return FILE_ERR_SHORT_READ;
    const int64_t end = _ftelli64(stream);
    if (end < 0)
        return FILE_ERR_SHORT_READ;
    if (static_cast<uint64_t>(end) >= 0xFFFFFFFFu)   /* the NUL after it must fit too */
        return CL_ERR_BAD_LENGTH;
    const uint32_t n = static_cast<uint32_t>(end);
    uint8_t* buffer = nullptr;
    if (MemAlloc(&buffer, nullptr, n + 1) != CL_OK)
        return CL_ERR_NO_MEMORY;
    // A text-mode stream may yield fewer bytes than its size, because line ends are translated,
    // and fails here.
    if (_fseeki64(stream, 0, SEEK_SET) != 0 || fread(buffer, 1, n, stream) != n) {
        MemFree(&buffer);
        return FILE_ERR_SHORT_READ;
    }
    *data = buffer;
    *length = n;
    return CL_OK;
}
