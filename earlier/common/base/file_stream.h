/* Whole-file and positioned file access of the earlier library, through C
 * run-time streams, on narrow paths (the engine's script reader keeps the
 * wide whole-file read).
 *
 * These functions answer Windows-style codes where the newer library has
 * its own: 2 (ERROR_FILE_NOT_FOUND) for a file that cannot be opened for
 * reading, -1 for one that cannot be opened for writing, -2 for a short
 * read or write. Callers compare with 0. */
#ifndef COMMON_BASE_FILE_STREAM_H
#define COMMON_BASE_FILE_STREAM_H

#include <stdint.h>
#include <stdio.h>

#include "common/base/error_codes.h"

#define FILE_ERR_NOT_OPENED  2u           /* a file to read cannot be opened */
#define FILE_ERR_OPEN_FAILED 0xFFFFFFFFu  /* a file to write cannot be opened (-1) */
#define FILE_ERR_SHORT_READ  0xFFFFFFFEu  /* fewer bytes read or written than asked (-2) */

/* The whole file in a new MemAlloc buffer with one NUL byte after it, and
 * its length; free it with MemFree. 2 when it cannot be opened (no second,
 * shared attempt); -2 on a short read (nothing handed out); CL_ERR_NO_MEMORY;
 * CL_ERR_BAD_LENGTH for a file of 4 GB or more; CL_ERR_INVALID_PARAM for a
 * null argument. */
ClErrorCode FileReadAll(const char* path, uint8_t** data, uint32_t* length);
/* The same on a wide path, but CL_ERR_OPEN_FAILED when it cannot be opened. */
ClErrorCode FileReadAllW(const wchar_t* path, uint8_t** data, uint32_t* length);

/* Writes length bytes: append 1 appends ("a+b"), any other value replaces
 * the file ("wb"). 0; -1 when it cannot be opened; -2 on a short write;
 * CL_ERR_INVALID_PARAM for a null path or data or length 0. */
ClErrorCode FileWriteA(const char* path, const void* data, uint32_t length, int append);

/* Reads length bytes from offset. 0 for the full length; CL_ERR_BAD_DATA
 * for fewer; -2 when nothing could be read (also for length 0); 2 when the
 * file cannot be opened; CL_ERR_INVALID_PARAM for a null path or buffer. */
ClErrorCode FileReadAtA(const char* path, uint32_t offset, void* buffer, uint32_t length);

/* Inserts the data at offset: the file becomes its bytes before offset,
 * the data, then the rest; an offset past the end gives the old content,
 * zeros up to offset, then the data. A missing file is created. The new
 * content is written beside the file and then put in its place, so a
 * failure keeps the old file. 0; -1 when the file cannot be read or the new
 * one cannot be made or put in place; -2 on a short read or write;
 * CL_ERR_NO_MEMORY; CL_ERR_BAD_LENGTH when the result would reach 4 GB;
 * CL_ERR_INVALID_PARAM for a null path or data or length 0. */
ClErrorCode FileWriteAtA(const char* path, uint32_t offset, const void* data, uint32_t length);

/* Replaces the file's content with length bytes (0 makes it empty): written
 * beside the file, then put in its place, so a failure keeps the old file.
 * A missing file is created. 0; -1 when the new file cannot be made or put
 * in place; -2 on a short write; CL_ERR_INVALID_PARAM for a null path, or
 * null data with a length. */
ClErrorCode FileReplaceA(const char* path, const void* data, uint32_t length);

/* Test seam: the writer the functions above use (fwrite by default; null
 * restores it), so that a test can make a write come up short. */
typedef size_t (*FileWriteFn)(const void* data, size_t size, size_t count, FILE* stream);
void FileSetWriteFunction(FileWriteFn writer);

#endif
