/*
 * Reads DER length fields and offers narrower versions of the general header reader and TLV
 * writer, limited to contents of 65,535 bytes.
 */
#include "common/crypto/der_tlv.h"
#include "common/crypto/der_header.h"

// Needs at least one available byte, since the first is read unchecked. Returns the size of the
// field, or 0 when refused: 82 01 2C gives length 300 and returns 3.
uint32_t DerReadLengthField(const uint8_t* field, uint32_t available, int mode, uint32_t* length)
{
    uint8_t l = field[0];
    if (l < 0x80) {
        *length = l;
        return 1;
    }
    uint32_t n = l & 0x7F;
    if (mode == DER_READ_STRICT ? (n == 0 || n > 3) : n > 4)
        return 0;
    if (n > available - 1)
        return 0;
    if (mode == DER_READ_STRICT && field[1] == 0)
        return 0; /* padded length field */
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; i++)
        value = value << 8 | field[1 + i];
    if (mode == DER_READ_STRICT && value < 0x80)
        return 0; /* long form where the short one fits */
    *length = value;
    return 1 + n;
}

ClErrorCode DerPeekHeader(const uint8_t* bytes, uint32_t size, uint16_t* tag, uint32_t* length,
                          uint8_t* headerSize)
{
    DerHeader h;
    ClErrorCode rc;
    if (!bytes || size == 0)
        return CL_ERR_INVALID_PARAM;
    rc = DerReadHeader(bytes, size, &h, DER_READ_LENIENT);
    if (rc != CL_OK)
        return rc;
    // The first length byte follows a tag of one or two octets. The lenient reader accepts 0x80,
    // 0x83 and 0x84, so they are refused here.
    uint8_t l = bytes[h.tag < 0x100 ? 1 : 2];
    if (l == 0x80 || l > 0x82)
        return CL_ERR_BAD_DATA;
    if (tag)
        *tag = h.tag;
    if (length)
        *length = h.length;
    if (headerSize)
        *headerSize = h.headerSize;
    return CL_OK;
}

uint32_t DerWriteTlv(uint16_t tag, const uint8_t* src, uint32_t size, uint8_t* out, uint32_t outSize)
{
    if (tag >= 0x100)
        return 0;
    return DerWriteTlvWithin(tag, src, size, out, outSize, 0xFFFF);
}
