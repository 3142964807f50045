/*
 * Reads, writes and patches files through C run-time streams. Templates on the path's character
 * type open the stream, run the transfer and close it on success and failure alike, while the
 * functions taking a stream leave it open for the caller. Writers close through CloseWritten,
 * because a buffered write may fail only at the flush. Sizes are computed in 64 bits and checked
 * before they are narrowed to the 32-bit lengths of the interface.
 */
#include "common/base/file_stream.h"

#include <share.h>
#include <string.h>

#include "common/base/memory.h"
#include "common/base/stream_read.h"

namespace {
// The largest size a uint32_t length can report, one byte less than 4 GB.
const uint64_t kMaxLength = 0xFFFFFFFFu;

// Leaves the stream at its end: WriteAtT relies on that to extend the file, and FileLoadAndPatch
// has to seek back before reading. The 64-bit calls are needed because long has 32 bits on
// Windows.
bool StreamSize(FILE* stream, uint64_t* size)
{
    if (_fseeki64(stream, 0, SEEK_END) != 0)
        return false;
    const int64_t end = _ftelli64(stream);
    if (end < 0)
        return false;
    *size = static_cast<uint64_t>(end);
    return true;
}

/* Closes a stream that was written, so that a write the run time only
 * buffered and then failed to flush is reported too. */
ClErrorCode CloseWritten(FILE** stream, ClErrorCode rc)
{
    // An earlier error wins over a failed close, as it tells the first thing that went wrong.
    const int closed = fclose(*stream);
    *stream = nullptr;
    return (rc == CL_OK && closed != 0) ? CL_ERR_WRITE_FAILED : rc;
}

// Writes at the current position in blocks: 10000 bytes go out as 4096, 4096 and 1808.
ClErrorCode WriteZeros(FILE* stream, uint64_t count)
{
    static const uint8_t zeros[4096] = {};
    while (count) {
        const size_t n = count < sizeof(zeros) ? static_cast<size_t>(count) : sizeof(zeros);
        if (fwrite(zeros, 1, n, stream) != n)
            return CL_ERR_WRITE_FAILED;
        count -= n;
    }
    return CL_OK;
}

ClErrorCode ReadAllAndClose(FILE* stream, uint8_t** data, uint32_t* length)
{
    const ClErrorCode rc = FileReadAllFromStream(stream, data, length);
    fclose(stream);
    return rc;
}

/* The run time's open as a function of the path's character type. */
FILE* Open(const char* path, const char* mode) { return fopen(path, mode); }
FILE* Open(const wchar_t* path, const wchar_t* mode) { return _wfopen(path, mode); }
// The path argument serves only to pick the overload; this lets a template spell both literals and
// get the one of its own character type.
const char* Mode(const char*, const char* narrow, const wchar_t*) { return narrow; }
const wchar_t* Mode(const wchar_t*, const char*, const wchar_t* wide) { return wide; }

template <typename C>
ClErrorCode OpenT(FILE** stream, const C* path, const C* mode)
{
    if (!stream || !path || !mode)
        return CL_ERR_INVALID_PARAM;
    *stream = Open(path, mode);
    return *stream ? CL_OK : CL_ERR_OPEN_FAILED;
}

template <typename C>
ClErrorCode WriteT(const C* path, const void* data, uint32_t length, int append)
{
    if (!path || !data || length == 0)
        return CL_ERR_INVALID_PARAM;
    FILE* stream = nullptr;
    // Only 1 appends. "wb" empties an existing file at the open, so its old content is gone even
    // if the write then fails.
    if (OpenT(&stream, path, Mode(path, append == 1 ? "a+b" : "wb", append == 1 ? L"a+b" : L"wb")) != CL_OK)
        return CL_ERR_OPEN_FAILED;
    // The inner write runs before CloseWritten's body, so the stream is still open when it is
    // used.
    return CloseWritten(&stream, FileWriteToStream(stream, data, length, append));
}

template <typename C>
ClErrorCode ReadAtT(const C* path, uint32_t offset, void* buffer, uint32_t length)
{
    if (!path || !buffer || length == 0)
        return CL_ERR_INVALID_PARAM;
    FILE* stream = nullptr;
    if (OpenT(&stream, path, Mode(path, "rb", L"rb")) != CL_OK)
        return CL_ERR_OPEN_FAILED;
    const ClErrorCode rc = FileReadAtStream(stream, offset, buffer, length);
    // Nothing was written, so the result of the close can be ignored.
    FileClose(&stream);
    return rc;
}

template <typename C>
ClErrorCode WriteAtT(const C* path, uint32_t offset, const void* data, uint32_t length)
{
    if (!path || !data || length == 0)
        return CL_ERR_INVALID_PARAM;
    // Widened before adding: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass. Checked
    // before the open, so a refused call leaves the file untouched.
    if (static_cast<uint64_t>(offset) + length > kMaxLength)
        return CL_ERR_BAD_LENGTH;
    /* Updated in place: rewriting the whole file would lose it on a failure. */
    FILE* stream = nullptr;
    // "r+b" neither creates nor empties the file.
    if (OpenT(&stream, path, Mode(path, "r+b", L"r+b")) != CL_OK)
        return CL_ERR_OPEN_FAILED;
    uint64_t size = 0;
    ClErrorCode rc = StreamSize(stream, &size) ? CL_OK : CL_ERR_WRITE_FAILED;
    // A file of 10 bytes with offset 16 gets 6 zeros, then the data.
    if (rc == CL_OK && size < offset)
        rc = WriteZeros(stream, offset - size);   /* the stream is at the end */
    // Needed when the file already reaches offset, since StreamSize left the stream at the end.
    if (rc == CL_OK && _fseeki64(stream, offset, SEEK_SET) != 0)
        rc = CL_ERR_WRITE_FAILED;
    if (rc == CL_OK && fwrite(data, 1, length, stream) != length)
        rc = CL_ERR_WRITE_FAILED;
    return CloseWritten(&stream, rc);
}
}

ClErrorCode FileOpenA(FILE** stream, const char* path, const char* mode)
{
    return OpenT(stream, path, mode);
}

ClErrorCode FileOpenW(FILE** stream, const wchar_t* path, const wchar_t* mode)
{
    return OpenT(stream, path, mode);
}

// Drops the result of fclose, so a failed flush goes unnoticed; the writers here use CloseWritten
// instead.
ClErrorCode FileClose(FILE** stream)
{
    if (stream && *stream) {
        fclose(*stream);
        *stream = nullptr;
    }
    return CL_OK;
}

ClErrorCode FileReadAll(const char* path, uint8_t** data, uint32_t* length)
{
    if (!path || !data || !length)
        return CL_ERR_INVALID_PARAM;
    FILE* stream = nullptr;
    if (FileOpenA(&stream, path, "rb") != CL_OK) {
        stream = _fsopen(path, "rb", _SH_DENYNO);
        if (!stream)
            return CL_ERR_OPEN_FAILED;
    }
    // The stream is closed whichever open succeeded, and the buffer passes to the caller.
    return ReadAllAndClose(stream, data, length);
}

ClErrorCode FileReadAllW(const wchar_t* path, uint8_t** data, uint32_t* length)
{
    if (!path || !data || !length)
        return CL_ERR_INVALID_PARAM;
    FILE* stream = nullptr;
    if (FileOpenW(&stream, path, L"rb") != CL_OK)
        return CL_ERR_OPEN_FAILED;
    return ReadAllAndClose(stream, data, length);
}

ClErrorCode FileReadAllFromStream(FILE* stream, uint8_t** data, uint32_t* length)
{
    if (!stream || !data || !length)
        return CL_ERR_INVALID_PARAM;
    return StreamReadAll(stream, data, length);
}

ClErrorCode FileWriteA(const char* path, const void* data, uint32_t length, int append)
{
    return WriteT(path, data, length, append);
}

ClErrorCode FileWriteW(const wchar_t* path, const void* data, uint32_t length, int append)
{
    return WriteT(path, data, length, append);
}

ClErrorCode FileWriteToStream(FILE* stream, const void* data, uint32_t length, int append)
{
    if (!stream || !data || length == 0)
        return CL_ERR_INVALID_PARAM;
    // Nothing is cut off here: on a caller's longer file, replacing from the start leaves the old
    // bytes past length. WriteT starts from a file that "wb" has emptied.
    if (_fseeki64(stream, 0, append == 1 ? SEEK_END : SEEK_SET) != 0)
        return CL_ERR_WRITE_FAILED;
    return fwrite(data, 1, length, stream) == length ? CL_OK : CL_ERR_WRITE_FAILED;
}

ClErrorCode FileReadAtA(const char* path, uint32_t offset, void* buffer, uint32_t length)
{
    return ReadAtT(path, offset, buffer, length);
}

ClErrorCode FileReadAtW(const wchar_t* path, uint32_t offset, void* buffer, uint32_t length)
{
    return ReadAtT(path, offset, buffer, length);
}

ClErrorCode FileReadAtStream(FILE* stream, uint32_t offset, void* buffer, uint32_t length)
{
    if (!stream || !buffer || length == 0)
        return CL_ERR_INVALID_PARAM;
    // Seeking past the end is not an error in itself; the short count from fread reports it. The
    // buffer may then be partly filled.
    if (_fseeki64(stream, offset, SEEK_SET) != 0)
        return CL_ERR_BAD_DATA;
    return fread(buffer, 1, length, stream) == length ? CL_OK : CL_ERR_BAD_DATA;
}

ClErrorCode FileWriteAtA(const char* path, uint32_t offset, const void* data, uint32_t length)
{
    return WriteAtT(path, offset, data, length);
}

ClErrorCode FileWriteAtW(const wchar_t* path, uint32_t offset, const void* data, uint32_t length)
{
    return WriteAtT(path, offset, data, length);
}

ClErrorCode FileLoadAndPatch(FILE* stream, uint32_t offset, const void* data, uint32_t length,
                             uint8_t** out, uint32_t* outSize)
{
    if (!stream || !data || length == 0 || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    uint64_t size = 0;
    if (!StreamSize(stream, &size))
        return CL_ERR_BAD_DATA;
    // With 100 bytes in the file, offset 90 and length 20, end is 110 and so is total: bytes 0 to
    // 89 stay the file's and 90 to 109 are the data.
    const uint64_t end = static_cast<uint64_t>(offset) + length;
    const uint64_t total = size > end ? size : end;
    if (total > kMaxLength)
        return CL_ERR_BAD_LENGTH;
    uint8_t* buffer = nullptr;
    if (MemAlloc(&buffer, nullptr, static_cast<uint32_t>(total)) != CL_OK)
        return CL_ERR_NO_MEMORY;
    // Total is at least size and passed the limit, so the cast loses nothing and the read fits the
    // buffer.
    const size_t n = static_cast<size_t>(size);
    if (_fseeki64(stream, 0, SEEK_SET) != 0 || fread(buffer, 1, n, stream) != n) {
        MemFree(&buffer);
        return CL_ERR_BAD_DATA;
    }
    // Only the memory copy is patched; the file stays as it was. Any gap between the file's end
    // and offset is not written here, so its zeros come from the allocation.
    memcpy(buffer + offset, data, length);
    *out = buffer;
    *outSize = static_cast<uint32_t>(total);
    return CL_OK;
}
