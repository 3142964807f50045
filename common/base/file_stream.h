/* Whole-file and positioned file access through C run-time streams.
 *
 * Paths are char (ANSI) or wide (UTF-16) as the function's suffix says.
 * Modes are the run time's: "rb" to read, "wb" to replace, "a+b" to append.
 * Offsets and lengths count bytes. */
#ifndef COMMON_BASE_FILE_STREAM_H
#define COMMON_BASE_FILE_STREAM_H

#include <stdint.h>
#include <stdio.h>

#include "common/base/error_codes.h"

/* FileReadAll's answer when fewer bytes than the file's length could be read. */
#define FILE_ERR_SHORT_READ 0xFFFFFFFEu

/* Opens path in mode. 0 with *stream set; CL_ERR_OPEN_FAILED (and *stream
 * null) when the run time cannot open it; CL_ERR_INVALID_PARAM for a null
 * stream, path or mode. */
ClErrorCode FileOpenA(FILE** stream, const char* path, const char* mode);
ClErrorCode FileOpenW(FILE** stream, const wchar_t* path, const wchar_t* mode);

/* Closes *stream when set and clears it; always 0. */
ClErrorCode FileClose(FILE** stream);

/* The whole file in a new MemAlloc buffer with one NUL byte after it, and
 * its length. FileReadAll retries a file that will not open with an open
 * that shares it fully, so a file another program holds open can be read.
 * CL_ERR_OPEN_FAILED; FILE_ERR_SHORT_READ (nothing handed out);
 * CL_ERR_BAD_LENGTH for a file of 4 GB or more; CL_ERR_NO_MEMORY;
 * CL_ERR_INVALID_PARAM for null arguments. */
ClErrorCode FileReadAll(const char* path, uint8_t** data, uint32_t* length);
ClErrorCode FileReadAllW(const wchar_t* path, uint8_t** data, uint32_t* length);
/* The same from an open stream, read from its start; the stream stays open
 * and belongs to the caller. */
ClErrorCode FileReadAllFromStream(FILE* stream, uint8_t** data, uint32_t* length);

/* Writes length bytes: append 1 appends, any other value replaces the file.
 * CL_ERR_WRITE_FAILED when not all of it reached the file;
 * CL_ERR_OPEN_FAILED; CL_ERR_INVALID_PARAM for a null path or data or
 * length 0. */
ClErrorCode FileWriteA(const char* path, const void* data, uint32_t length, int append);
ClErrorCode FileWriteW(const wchar_t* path, const void* data, uint32_t length, int append);
/* Seeks to the end (append 1) or the start and writes; the stream stays open. */
ClErrorCode FileWriteToStream(FILE* stream, const void* data, uint32_t length, int append);

/* Reads exactly length bytes from offset. CL_ERR_BAD_DATA when fewer are
 * there; CL_ERR_OPEN_FAILED; CL_ERR_INVALID_PARAM for a null path or buffer
 * or length 0. */
ClErrorCode FileReadAtA(const char* path, uint32_t offset, void* buffer, uint32_t length);
ClErrorCode FileReadAtW(const wchar_t* path, uint32_t offset, void* buffer, uint32_t length);
ClErrorCode FileReadAtStream(FILE* stream, uint32_t offset, void* buffer, uint32_t length);

/* Puts the data at offset of an existing file in place, overwriting what is
 * there; a file shorter than offset is first extended with zero bytes. The
 * bytes outside [offset, offset + length) are never rewritten, so a failure
 * cannot lose them. CL_ERR_BAD_LENGTH when offset + length passes 4 GB;
 * CL_ERR_WRITE_FAILED; CL_ERR_OPEN_FAILED (also for a missing file);
 * CL_ERR_INVALID_PARAM as FileReadAtA. */
ClErrorCode FileWriteAtA(const char* path, uint32_t offset, const void* data, uint32_t length);
ClErrorCode FileWriteAtW(const wchar_t* path, uint32_t offset, const void* data, uint32_t length);

/* Reads the stream whole into a new MemAlloc buffer of max(file size,
 * offset + length) bytes (zeros between the file's end and offset) and
 * copies the data in at offset. CL_ERR_BAD_DATA on a short read;
 * CL_ERR_BAD_LENGTH when the size passes 4 GB; CL_ERR_NO_MEMORY;
 * CL_ERR_INVALID_PARAM for null arguments or length 0. */
ClErrorCode FileLoadAndPatch(FILE* stream, uint32_t offset, const void* data, uint32_t length,
                             uint8_t** out, uint32_t* outSize);

#endif
