#include "common/base/os_temp_record.h"

#include <string.h>
#include <windows.h>

#include "common/base/bounded_strings.h"
#include "common/base/bytes.h"
#include "common/base/file_path.h"
#include "common/base/file_stream.h"
#include "common/base/hex.h"

namespace {
const uint32_t kPathSize = 260;
const uint32_t kSlotSize = 4;

ClErrorCode RecordPath(const char* name, char* path)
{
    char hex[kPathSize];
    uint32_t hexLen = sizeof(hex);
    const DWORD tempLen = GetTempPathA(kPathSize, path);
    if (tempLen == 0 || tempLen >= kPathSize)
        return CL_ERR_BAD_LENGTH;
    if (StrBytesToHex(name, StrLengthA(name), hex, &hexLen) != CL_OK)
        return CL_ERR_BAD_LENGTH;
    /* A cut name would be another record's file. */
    if (!StrAppendA(path, kPathSize, hex) || !StrAppendA(path, kPathSize, ".bin"))
        return CL_ERR_BAD_LENGTH;
    return CL_OK;
}

/* Reads what the file holds of the record; false when it cannot be opened. */
bool LoadRecord(const char* path, uint8_t* record)
{
    FILE* stream = nullptr;
    if (FileOpenA(&stream, path, "rb") != CL_OK)
        return false;
    fread(record, 1, OS_TEMP_RECORD_SIZE, stream);
    FileClose(&stream);
    return true;
}

/* The checks both calls share, the file's path, and what it holds. */
ClErrorCode Prepare(const char* name, uint32_t slot, char* path, uint8_t* record, bool* loaded)
{
    if (!name || !name[0] || (slot != 1 && slot != 2))
        return CL_ERR_INVALID_PARAM;
    const ClErrorCode rc = RecordPath(name, path);
    if (rc == CL_OK)
        *loaded = LoadRecord(path, record);
    return rc;
}
}

ClErrorCode OsTempRecordRead(const char* name, uint32_t slot, void* out, uint32_t* length)
{
    if (!length)
        return CL_ERR_INVALID_PARAM;
    char path[kPathSize];
    uint8_t record[OS_TEMP_RECORD_SIZE] = {};
    bool loaded = false;
    const ClErrorCode rc = Prepare(name, slot, path, record, &loaded);
    if (rc != CL_OK)
        return rc;
    if (!loaded)
        return CL_ERR_OPEN_FAILED;
    return MemCopyOut(record + (slot - 1) * kSlotSize, kSlotSize, out, length);
}

ClErrorCode OsTempRecordWrite(const char* name, uint32_t slot, const void* value, uint32_t size)
{
    if (!value || size == 0)
        return CL_ERR_INVALID_PARAM;
    char path[kPathSize];
    uint8_t record[OS_TEMP_RECORD_SIZE] = {};
    bool existed = false;
    const ClErrorCode rc = Prepare(name, slot, path, record, &existed);
    if (rc != CL_OK)
        return rc;
    if (!existed && FileExistsA(path))
        return CL_ERR_OPEN_FAILED;      /* there but unreadable: do not replace it */
    uint8_t* slotBytes = record + (slot - 1) * kSlotSize;
    memset(slotBytes, 0, kSlotSize);
    memcpy(slotBytes, value, size < kSlotSize ? size : kSlotSize);
    /* In place when it exists, so a failed write cannot lose the other slot. */
    return existed ? FileWriteAtA(path, 0, record, OS_TEMP_RECORD_SIZE)
                   : FileWriteA(path, record, OS_TEMP_RECORD_SIZE, 0);
}
