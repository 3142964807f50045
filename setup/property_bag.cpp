/*
 * Stores tagged values as records packed in one buffer, where m_used bounds the live bytes. Lookup
 * and tag iteration go through RecordAt, which vets a record before its length is used to step to
 * the next. Changing a value means removing its record, closing the gap, and appending the new one
 * at the end, so order follows the latest write. The iteration cursor is shared state: GetFirstTag
 * must come before GetNextTag, and a removal or a Load sends it back to the start.
 */
#include "setup/property_bag.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"

namespace {

uint16_t ReadU16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// TRUE when data[0..size) is a sequence of whole records.
BOOL RecordsCover(const uint8_t* data, uint32_t size)
{
    uint32_t offset = 0;
    while (offset < size) {
        if (size - offset < PROPBAG_RECORD_HEADER)
            return FALSE;
        uint32_t length = ReadU32(data + offset + 2);
        if (length > size - offset - PROPBAG_RECORD_HEADER)
            return FALSE;
        offset += PROPBAG_RECORD_HEADER + length;
    }
    return TRUE;
}

}  // namespace

CPropertyBag::CPropertyBag(uint32_t capacity)
    : m_capacity(capacity), m_buffer(NULL), m_used(0), m_cursor(NULL)
{
    if (MemAlloc(&m_buffer, NULL, capacity) != CL_OK) {
        m_buffer = NULL;
        m_capacity = 0;
    }
    m_cursor = m_buffer;
}

CPropertyBag::~CPropertyBag()
{
    MemFree(&m_buffer);
}

BOOL CPropertyBag::RecordAt(uint32_t offset, uint16_t* tag, uint32_t* length) const
{
    if (offset >= m_used || m_used - offset < PROPBAG_RECORD_HEADER)
        return FALSE;
    uint32_t len = ReadU32(m_buffer + offset + 2);
    if (len > m_used - offset - PROPBAG_RECORD_HEADER)
        return FALSE;
    if (tag)
        *tag = ReadU16(m_buffer + offset);
    if (length)
        *length = len;
    return TRUE;
}

// Record addresses taken from Find before this call may afterwards point at other data. The freed
// tail is zeroed, and the cursor restarts because its record may have moved.
void CPropertyBag::RemoveAt(uint32_t offset, uint32_t length)
{
    uint32_t size = PROPBAG_RECORD_HEADER + length;
    memmove(m_buffer + offset, m_buffer + offset + size, m_used - offset - size);
    m_used -= size;
    memset(m_buffer + m_used, 0, size);
    m_cursor = m_buffer;
}

// Written byte by byte to match ReadU16 and ReadU32: tag 20 with length 4 becomes 20, 0, 4, 0, 0,
// 0.
void CPropertyBag::WriteHeader(uint32_t offset, uint16_t tag, uint32_t length)
{
    uint8_t* p = m_buffer + offset;
    p[0] = (uint8_t)tag;
    p[1] = (uint8_t)(tag >> 8);
    for (int i = 0; i < 4; ++i)
        p[2 + i] = (uint8_t)(length >> (8 * i));
}

BOOL CPropertyBag::Find(uint16_t tag, uint8_t** record, uint32_t* length, uint8_t** value)
{
    if (record)
        *record = NULL;
    if (length)
        *length = 0;
    if (value)
        *value = NULL;
    uint32_t offset = 0;
    uint16_t t;
    uint32_t len;
    while (RecordAt(offset, &t, &len)) {
        if (t == tag) {
            if (record)
                *record = m_buffer + offset;
            if (length)
                *length = len;
            if (value)
                *value = m_buffer + offset + PROPBAG_RECORD_HEADER;
            return TRUE;
        }
        offset += PROPBAG_RECORD_HEADER + len;
    }
    return FALSE;
}

ClErrorCode CPropertyBag::Set(uint16_t tag, const void* data, uint32_t length)
{
    // 64 bits wide, because in 32 bits a length of 0xFFFFFFFA plus the 6-byte header would wrap to
    // 0 and pass the room check.
    uint64_t newLength = data ? length : 0;
    uint8_t* record;
    uint32_t oldLength;
    BOOL removed = FALSE;
    // The old header's room is reused, so only value lengths count. With capacity 20 and one
    // 10-byte value, 16 bytes are used and a new value may have 20 - 16 + 10 = 14 bytes.
    if (Find(tag, &record, &oldLength, NULL)) {
        // Checked before the old record goes, so a failed replacement keeps it.
        if ((uint64_t)m_capacity - m_used + oldLength < newLength)
            return CL_ERR_NO_MEMORY;
        RemoveAt((uint32_t)(record - m_buffer), oldLength);
        removed = TRUE;
    }
    if (!data)
        return removed ? CL_OK : CL_ERR_NOT_FOUND;
    if ((uint64_t)m_capacity - m_used < newLength + PROPBAG_RECORD_HEADER)
        return CL_ERR_NO_MEMORY;
    WriteHeader(m_used, tag, length);
    memcpy(m_buffer + m_used + PROPBAG_RECORD_HEADER, data, length);
    m_used += PROPBAG_RECORD_HEADER + length;
    return CL_OK;
}

ClErrorCode CPropertyBag::SetDword(uint16_t tag, uint32_t value)
{
    return Set(tag, &value, 4);
}

ClErrorCode CPropertyBag::Get(uint16_t tag, void* buffer, uint32_t* length)
{
    if (!length)
        return CL_ERR_INVALID_PARAM;
    uint32_t valueLength;
    uint8_t* value;
    if (!Find(tag, NULL, &valueLength, &value))
        return CL_ERR_NOT_FOUND;
    return MemCopyOut(value, valueLength, buffer, length);
}

uint32_t CPropertyBag::GetDword(uint16_t tag, uint32_t def)
{
    uint32_t length;
    uint8_t* value;
    if (!Find(tag, NULL, &length, &value) || length != 4)
        return def;
    return ReadU32(value);
}

ClErrorCode CPropertyBag::Load(const void* data, uint32_t size)
{
    if (!data)
        return CL_ERR_BAD_DATA;
    if (size > m_capacity)
        return CL_ERR_NO_MEMORY;
    if (!RecordsCover((const uint8_t*)data, size))
        return CL_ERR_BAD_DATA;
    // Reached only after all checks, so a refused load leaves the records alone. memmove also
    // allows data that overlaps the buffer.
    memmove(m_buffer, data, size);
    if (m_used > size)
        memset(m_buffer + size, 0, m_used - size);
    m_used = size;
    m_cursor = m_buffer;
    return CL_OK;
}

ClErrorCode CPropertyBag::Save(void* out, uint32_t* length)
{
    return MemCopyOut(m_buffer, m_used, out, length);
}

ClErrorCode CPropertyBag::CopyFrom(CPropertyBag* other)
{
    if (!other)
        return CL_ERR_BAD_DATA;
    if (other == this)
        return CL_OK;
    uint16_t tag;
    if (!other->GetFirstTag(&tag))
        return CL_OK;

    // Snapshot of the used bytes, from which a merge that fails half-way is undone.
    uint8_t* saved = NULL;
    uint32_t savedUsed = m_used;
    ClErrorCode rc = MemAlloc(&saved, m_buffer, m_used);
    if (rc != CL_OK)
        return rc;
    do {
        // The result is ignored, as a tag missing here is normal. Removing first lets the old
        // record's space count as room.
        Set(tag, NULL, 0);
        uint32_t room = m_capacity - m_used;
        if (room < PROPBAG_RECORD_HEADER) {
            rc = CL_ERR_NO_MEMORY;
            break;
        }
        uint32_t length = room - PROPBAG_RECORD_HEADER;
        // The value goes straight behind the space kept for its header, which is written
        // afterwards, once Get has reported the length. Get leaves other's cursor alone, so the
        // iteration goes on.
        rc = other->Get(tag, m_buffer + m_used + PROPBAG_RECORD_HEADER, &length);
        if (rc != CL_OK)
            break;
        WriteHeader(m_used, tag, length);
        m_used += PROPBAG_RECORD_HEADER + length;
    } while (other->GetNextTag(&tag));

    if (rc != CL_OK) {
        memset(m_buffer, 0, m_capacity);
        memcpy(m_buffer, saved, savedUsed);
        m_used = savedUsed;
        m_cursor = m_buffer;
    }
    MemFree(&saved);
    return rc;
}

BOOL CPropertyBag::GetFirstTag(uint16_t* tag)
{
    m_cursor = m_buffer;
    return RecordAt(0, tag, NULL);
}

BOOL CPropertyBag::GetNextTag(uint16_t* tag)
{
    if (!m_buffer || m_cursor < m_buffer)
        return FALSE;
    uint32_t offset = (uint32_t)(m_cursor - m_buffer);
    uint32_t length;
    if (!RecordAt(offset, NULL, &length))
        return FALSE;
    offset += PROPBAG_RECORD_HEADER + length;
    // After the last record the cursor rests at m_used, so further calls keep answering FALSE.
    m_cursor = m_buffer + offset;
    return RecordAt(offset, tag, NULL);
}
