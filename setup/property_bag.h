// A fixed-capacity store of tagged byte records.
//
// Records are packed back to back from the start of the buffer: u16 tag,
// u32 length, then length bytes of value (6 + length bytes, no padding).
// Each tag occurs at most once. The application hands the engine a bag with
// its dialog in it; the engine passes it on unread.
//
// Every walk checks each record header and length against the bytes in use,
// and Load accepts only records that cover the given size exactly, so a
// bag never reads past its data whatever it was loaded with.
#ifndef SETUP_PROPERTY_BAG_H
#define SETUP_PROPERTY_BAG_H

#include <windows.h>
#include <stdint.h>

#include "common/base/error_codes.h"
#include "setup/ref_object.h"

// Value: the address of the main dialog window object (4 bytes).
#define PROPBAG_TAG_MAIN_WINDOW 20
// The capacity the system uses everywhere.
#define PROPBAG_DEFAULT_CAPACITY 2048
#define PROPBAG_RECORD_HEADER 6

class CPropertyBag : public CRefObject {
public:
    // A zero-filled buffer of capacity bytes; when it cannot be allocated
    // the bag has capacity 0 and every Set fails with CL_ERR_NO_MEMORY.
    explicit CPropertyBag(uint32_t capacity = PROPBAG_DEFAULT_CAPACITY);
    virtual ~CPropertyBag();

    // Replaces the tag's record (appends a new one). Null data only removes:
    // 0 when a record went, CL_ERR_NOT_FOUND when there was none. A record
    // that does not fit: CL_ERR_NO_MEMORY, the old record kept.
    virtual ClErrorCode Set(uint16_t tag, const void* data, uint32_t length);
    virtual ClErrorCode SetDword(uint16_t tag, uint32_t value);
    // *length is the buffer's size in, the value's length out. A null buffer
    // only reports the length; a short one gives CL_ERR_BUFFER_TOO_SMALL and
    // the length; a missing tag CL_ERR_NOT_FOUND; a null length
    // CL_ERR_INVALID_PARAM.
    virtual ClErrorCode Get(uint16_t tag, void* buffer, uint32_t* length);
    // The value of a 4-byte record with the tag, else def.
    virtual uint32_t GetDword(uint16_t tag, uint32_t def);
    // Replaces all records by serialized ones. Null data: CL_ERR_BAD_DATA; a
    // size above the capacity: CL_ERR_NO_MEMORY; records that do not cover
    // the size exactly: CL_ERR_BAD_DATA. On failure the bag is unchanged.
    virtual ClErrorCode Load(const void* data, uint32_t size);
    // The records under the size-query rule.
    virtual ClErrorCode Save(void* out, uint32_t* length);
    // Merges every record of other (other's value wins). Null:
    // CL_ERR_BAD_DATA; the bag itself: 0, nothing done. When a record does
    // not fit, the bag is put back exactly as it was and the error returned.
    virtual ClErrorCode CopyFrom(CPropertyBag* other);
    // Tag iteration; FALSE when the bag is empty or at the end. tag may be null.
    virtual BOOL GetFirstTag(uint16_t* tag);
    virtual BOOL GetNextTag(uint16_t* tag);
    // The tag's record from the start: its address, its value's length and
    // address. Every output (each may be null) is cleared first.
    virtual BOOL Find(uint16_t tag, uint8_t** record, uint32_t* length, uint8_t** value);

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetUsed() const { return m_used; }

private:
    // The record at offset when its header and value lie inside the used
    // bytes; FALSE otherwise.
    BOOL RecordAt(uint32_t offset, uint16_t* tag, uint32_t* length) const;
    // Moves the bytes after the record at offset down over it.
    void RemoveAt(uint32_t offset, uint32_t length);
    void WriteHeader(uint32_t offset, uint16_t tag, uint32_t length);

    uint32_t m_capacity;
    uint8_t* m_buffer;
    uint32_t m_used;
    uint8_t* m_cursor;
};

#endif
