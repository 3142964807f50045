/*
 * Decodes the length field of a TLV header and offers two shorthands over the general calls: a
 * lenient header read whose outputs are optional, and a TLV write without a caller's own content
 * limit.
 */
#include "common/crypto/der_tlv.h"
#include "common/crypto/der_header.h"

// field must hold at least one byte: field[0] is read before available is looked at, and available
// - 1 would wrap for 0.
uint32_t DerReadLengthField(const uint8_t* field, uint32_t available, int mode, uint32_t* length)
{
    uint8_t l = field[0];
    if (l == 0x80) {
        if (mode == DER_READ_STRICT)
            return 0; /* indefinite form: not DER */
        *length = 0;
        return 1;
    }
    if (l < 0x80) {
        *length = l;
        return 1;
    }
    uint32_t n = l & 0x7F;
    if (n > available - 1)
        return 0;
    uint32_t i = 0;
    while (i < n && field[1 + i] == 0)
        i++;
    if (mode == DER_READ_STRICT && i > 0)
        return 0; /* padded length field */
    // Only significant bytes count, so lenient mode takes 86 00 00 00 00 01 00 as 256 and returns
    // 7, the whole field with its padding.
    if (n - i > 4)
        return 0;
    uint32_t value = 0;
    for (; i < n; i++)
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
    return DerWriteTlvWithin(tag, src, size, out, outSize, 0xFFFFFFF0u);
}
