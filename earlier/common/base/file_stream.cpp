/*
 * Reads, writes and splices files through C run-time streams. The two whole-file reads differ only
 * in how they open the path and in the code for a failed open; StreamReadAll does the rest.
 * FileWriteAtA loads the old content, builds the new one in memory and passes it to FileReplaceA,
 * which fills a temporary neighbour and moves it over the target. Data is written through the
 * process-wide g_write pointer.
 */
#include "common/base/file_stream.h"

#include <string.h>
#include <windows.h>

#include "common/base/bounded_strings.h"
#include "common/base/memory.h"
#include "common/base/stream_read.h"

namespace {
const uint64_t kMaxLength = 0xFFFFFFFFu;
FileWriteFn g_write = fwrite;

/* Writes and closes; a write the run time only buffered and then failed to
 * flush counts as short too. */
ClErrorCode WriteAndClose(FILE* stream, const void* data, uint32_t length)
{
    const bool whole = g_write(data, 1, length, stream) == length;
    // The stream is closed even after a short write, so it does not leak; the result is kept apart
    // because buffered bytes may be written only here.
    const bool closed = fclose(stream) == 0;
    return whole && closed ? CL_OK : FILE_ERR_SHORT_READ;
}

/* A new empty file beside path, named in out (MAX_PATH). */
bool MakeFileBeside(const char* path, char* out)
{
    char folder[MAX_PATH];
    if (!StrCopyA(folder, sizeof folder, path))
        return false;
    char* slash = strrchr(folder, '\\');
    char* other = strrchr(folder, '/');
    // The later of the two separators ends the folder: "C:\a/b.txt" gives "C:\a/", while a bare
    // "b.txt" gives ".".
    if (other && (!slash || other > slash))
        slash = other;
    if (slash)
        slash[1] = '\0';
    else
        StrCopyA(folder, sizeof folder, ".");
    // A unique number of 0 makes Windows create the file as well as name it, so the caller must
    // move or delete it.
    return GetTempFileNameA(folder, "ins", 0, out) != 0;
}
}

void FileSetWriteFunction(FileWriteFn writer) { g_write = writer ? writer : fwrite; }

ClErrorCode FileReadAll(const char* path, uint8_t** data, uint32_t* length)
{
    if (!path || !data || !length)
        return CL_ERR_INVALID_PARAM;
    FILE* stream = fopen(path, "rb");
    if (!stream)
        return FILE_ERR_NOT_OPENED;
    const ClErrorCode rc = StreamReadAll(stream, data, length);
    fclose(stream);
    return rc;
}

ClErrorCode FileReadAllW(const wchar_t* path, uint8_t** data, uint32_t* length)
{
    if (!path || !data || !length)
        return CL_ERR_INVALID_PARAM;
    FILE* stream = _wfopen(path, L"rb");
    if (!stream)
        return CL_ERR_OPEN_FAILED;
    const ClErrorCode rc = StreamReadAll(stream, data, length);
    fclose(stream);
    return rc;
}

ClErrorCode FileWriteA(const char* path, const void* data, uint32_t length, int append)
{
    if (!path || !data || length == 0)
        return CL_ERR_INVALID_PARAM;
    FILE* stream = fopen(path, append == 1 ? "a+b" : "wb");
    if (!stream)
        return FILE_ERR_OPEN_FAILED;
    return WriteAndClose(stream, data, length);
}

ClErrorCode FileReadAtA(const char* path, uint32_t offset, void* buffer, uint32_t length)
{
    if (!path || !buffer)
        return CL_ERR_INVALID_PARAM;
    FILE* stream = fopen(path, "rb");
    if (!stream)
        return FILE_ERR_NOT_OPENED;
    size_t got = 0;
    // A failed seek or a length of 0 leaves got at 0, which the test below reports as a short read
    // rather than as bad data.
    if (_fseeki64(stream, offset, SEEK_SET) == 0 && length)
        got = fread(buffer, 1, length, stream);
    fclose(stream);
    if (got == 0)
        return FILE_ERR_SHORT_READ;
    return got == length ? CL_OK : CL_ERR_BAD_DATA;
}

ClErrorCode FileWriteAtA(const char* path, uint32_t offset, const void* data, uint32_t length)
{
    if (!path || !data || length == 0)
        return CL_ERR_INVALID_PARAM;
    /* "a+b" as the insert always did: a missing file starts empty. */
    FILE* in = fopen(path, "a+b");
    if (!in)
        return FILE_ERR_OPEN_FAILED;
    uint8_t* old = nullptr;
    uint32_t oldLength = 0;
    ClErrorCode rc = StreamReadAll(in, &old, &oldLength);
    // Closed before the replacement below, since the move cannot replace a file this stream still
    // holds open.
    fclose(in);
    if (rc != CL_OK)
        return rc;

    // With 5 old bytes and 3 new ones, offset 2 gives head 2, gap 0 and total 8; offset 9 gives
    // head 5, gap 4 and total 12.
    const uint64_t head = offset < oldLength ? offset : oldLength;
    const uint64_t gap = offset > oldLength ? offset - oldLength : 0;
    const uint64_t total = static_cast<uint64_t>(oldLength) + gap + length;
    uint8_t* content = nullptr;
    // The sum is made in 64 bits, so it cannot wrap before this test, and the casts to uint32_t
    // below lose nothing.
    if (total >= kMaxLength)
        rc = CL_ERR_BAD_LENGTH;
    else if (MemAlloc(&content, nullptr, static_cast<uint32_t>(total)) != CL_OK)
        rc = CL_ERR_NO_MEMORY;
    if (rc == CL_OK) {
        memcpy(content, old, head);                       /* zeros of the gap from MemAlloc */
        memcpy(content + head + gap, data, length);
        // The old bytes from offset on follow the new data; past the end head equals oldLength and
        // nothing is copied.
        memcpy(content + head + gap + length, old + head, oldLength - head);
        /* Rewriting the file itself would lose it on a failed write. */
        rc = FileReplaceA(path, content, static_cast<uint32_t>(total));
    }
    MemFree(&content);
    MemFree(&old);
    return rc;
}

ClErrorCode FileReplaceA(const char* path, const void* data, uint32_t length)
{
    if (!path || (!data && length))
        return CL_ERR_INVALID_PARAM;
    char beside[MAX_PATH];
    if (!MakeFileBeside(path, beside))
        return FILE_ERR_OPEN_FAILED;
    FILE* out = fopen(beside, "wb");
    ClErrorCode rc = FILE_ERR_OPEN_FAILED;
    // Empty content bypasses the writer because data may be null then; the "wb" open has already
    // made the file empty.
    if (out)
        rc = length ? WriteAndClose(out, data, length) : (fclose(out) == 0 ? CL_OK : FILE_ERR_SHORT_READ);
    // The stream is closed by now, as the move requires. Both names lie in one folder, so a rename
    // is enough and no copy across volumes is needed.
    if (rc == CL_OK && !MoveFileExA(beside, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        rc = FILE_ERR_OPEN_FAILED;
    // The temporary file exists from MakeFileBeside on, so each later failure has to remove it.
    if (rc != CL_OK)
        DeleteFileA(beside);
    return rc;
}
