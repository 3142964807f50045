#include "common/crypto/der_tlv.h"

#include <string.h>

ClErrorCode DerReadHeader(const uint8_t* bytes, uint32_t available, DerHeader* header, int mode)
{
    DerHeader h;
    uint32_t pos;

    if (!bytes || !header)
        return CL_ERR_INVALID_PARAM;
    if (available < 2)
        return CL_ERR_BAD_DATA;
    memset(&h, 0, sizeof h);
    pos = DerReadTag(bytes, available, &h.tag);
    if (pos == 0 || pos >= available)
        return CL_ERR_BAD_DATA;
    h.constructed = DerTagIsConstructed(h.tag);

    uint8_t l = bytes[pos++];
    if (l == 0x80) {
        if (mode == DER_READ_STRICT)
            return CL_ERR_BAD_DATA; /* indefinite form: not DER */
        h.length = 0;
    } else if (l < 0x80) {
        h.length = l;
    } else {
        uint32_t n = l & 0x7F;
        if (n > available - pos)
            return CL_ERR_BAD_DATA;
        uint32_t i = 0;
        while (i < n && bytes[pos + i] == 0)
            i++;
        if (mode == DER_READ_STRICT && i > 0)
            return CL_ERR_BAD_DATA; /* padded length field */
        if (n - i > 4)
            return CL_ERR_BAD_DATA;
        uint32_t value = 0;
        for (; i < n; i++)
            value = value << 8 | bytes[pos + i];
        if (mode == DER_READ_STRICT && value < 0x80)
            return CL_ERR_BAD_DATA; /* long form where the short one fits */
        pos += n;
        h.length = value;
    }
    if (h.length > available - pos)
        return CL_ERR_BAD_DATA;
    h.headerSize = (uint8_t)pos;
    h.data = bytes + pos;
    *header = h;
    return CL_OK;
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

uint32_t DerGetTlvSize(const uint8_t* bytes, uint32_t size, uint32_t* lengthFieldSize)
{
    DerHeader h;
    if (!bytes || size == 0 || DerReadHeader(bytes, size, &h, DER_READ_LENIENT) != CL_OK)
        return 0;
    if (lengthFieldSize)
        *lengthFieldSize = h.headerSize - (h.tag < 0x100 ? 1u : 2u);
    return h.headerSize + h.length; /* within size: DerReadHeader checked */
}

uint32_t DerWriteTlv(uint16_t tag, const uint8_t* src, uint32_t size, uint8_t* out, uint32_t outSize)
{
    return DerWriteTlvWithin(tag, src, size, out, outSize, 0xFFFFFFF0u);
}
