/*
 * Keeps small records of two four-byte slots, each record in its own file in the user's temporary
 * folder. Reading and writing both check the name and slot through Prepare, which also builds the
 * path, and then load the file into a zeroed buffer. A write changes one slot in that buffer and
 * replaces the whole file, so the other slot keeps its value.
 */
#include "common/base/os_temp_record.h"

#include <string.h>
#include <windows.h>

#include "common/base/bounded_strings.h"
#include "common/base/file_path.h"
#include "common/base/file_stream.h"
#include "common/base/hex.h"
#include "common/base/memory.h"

namespace {
const uint32_t kPathSize = 260;
const uint32_t kSlotSize = 4;

ClErrorCode RecordPath(const char* name, char* path)
{
    const DWORD tempLen = GetTempPathA(kPathSize, path);
    // GetTempPathA answers 0 on failure and the size it needs when the buffer is too small, so
    // both must be ruled out before path is used.
    if (tempLen == 0 || tempLen >= kPathSize)
        return CL_ERR_BAD_LENGTH;
    /* A cut name would be another record's file. */
    const size_t nameLen = strlen(name);
    // Each name byte becomes two hex digits and ".bin" adds four, with one place left for the NUL.
    // With a 30-character folder, 112 name bytes give 258 and pass; 113 give 260 and fail.
    if (tempLen + 2 * nameLen + 4 >= kPathSize)
        return CL_ERR_BAD_LENGTH;
    StrBytesToHexUnchecked(name, static_cast<uint32_t>(nameLen), path + tempLen);
    StrAppendA(path, kPathSize, ".bin");
    return CL_OK;
}

/* What the file holds of the record: 0, 2 when there is no file, another
 * code when it cannot be read. */
ClErrorCode LoadRecord(const char* path, uint8_t* record)
{
    uint8_t* data = nullptr;
    uint32_t length = 0;
    const ClErrorCode rc = FileReadAll(path, &data, &length);
    // A shorter file leaves the rest of the caller's zeroed record as it is, and bytes beyond the
    // record size are ignored.
    if (rc == CL_OK)
        memcpy(record, data, length < OS_TEMP_RECORD_SIZE ? length : OS_TEMP_RECORD_SIZE);
    MemFree(&data);
    return rc;
}

ClErrorCode Prepare(const char* name, uint32_t slot, char* path)
{
    if (!name || !name[0] || (slot != 1 && slot != 2))
        return CL_ERR_INVALID_PARAM;
    return RecordPath(name, path);
}
}

ClErrorCode OsTempRecordRead(const char* name, uint32_t slot, void* out, uint32_t* length)
{
    if (!out || !length)
        return CL_ERR_INVALID_PARAM;
    char path[kPathSize];
    ClErrorCode rc = Prepare(name, slot, path);
    if (rc != CL_OK)
        return rc;
    /* The value is written straight out: the caller's room must hold it. */
    if (*length < kSlotSize) {
        *length = kSlotSize;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    uint8_t record[OS_TEMP_RECORD_SIZE] = {};
    if (LoadRecord(path, record) != CL_OK)
        return CL_ERR_OPEN_FAILED;
    // Slot 1 starts at byte 0 and slot 2 at byte 4.
    memcpy(out, record + (slot - 1) * kSlotSize, kSlotSize);
    *length = kSlotSize;
    return CL_OK;
}

ClErrorCode OsTempRecordWrite(const char* name, uint32_t slot, const void* value, uint32_t size)
{
    if (!value || size == 0)
        return CL_ERR_INVALID_PARAM;
    char path[kPathSize];
    ClErrorCode rc = Prepare(name, slot, path);
    if (rc != CL_OK)
        return rc;
    uint8_t record[OS_TEMP_RECORD_SIZE] = {};
    rc = LoadRecord(path, record);
    // FileReadAll gives the same code for a missing file and for one it may not open, so the
    // existence test separates them; only a missing file starts from zeros.
    if (rc != CL_OK && (rc != FILE_ERR_NOT_OPENED || FileExistsA(path)))
        return CL_ERR_OPEN_FAILED;      /* there but unreadable: do not replace it */
    uint8_t* slotBytes = record + (slot - 1) * kSlotSize;
    // Clearing the slot first keeps old bytes from surviving behind a short value: 2 bytes are
    // stored with two zeros after them, and of 6 bytes only the first 4 are kept.
    memset(slotBytes, 0, kSlotSize);
    memcpy(slotBytes, value, size < kSlotSize ? size : kSlotSize);
    return FileReplaceA(path, record, OS_TEMP_RECORD_SIZE);
}
