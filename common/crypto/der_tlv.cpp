#include "common/crypto/der_tlv.h"

#include <string.h>
#include "common/crypto/oid.h"

int DerTagIsValid(uint16_t tag)
{
    if (tag < 0x100)
        return (tag & 0x1F) != 0x1F;
    /* Two octets: the first announces a high tag number, the second must be
     * the last identifier octet. */
    return ((tag >> 8) & 0x1F) == 0x1F && (tag & 0x80) == 0;
}

uint32_t DerTagIsConstructed(uint16_t tag)
{
    uint16_t first = tag < 0x100 ? tag : (uint16_t)(tag >> 8);
    return (first & 0x20) ? 1u : 0u;
}

uint32_t DerEncodeTag(uint16_t tag, uint8_t* out)
{
    if (tag < 0x100) {
        if (out)
            out[0] = (uint8_t)tag;
        return 1;
    }
    if (out) {
        out[0] = (uint8_t)(tag >> 8);
        out[1] = (uint8_t)tag;
    }
    return 2;
}

uint32_t DerEncodeLength(uint32_t length, uint8_t* out)
{
    uint32_t n;
    if (length < 0x80) {
        if (out)
            out[0] = (uint8_t)length;
        return 1;
    }
    n = length <= 0xFF ? 1 : length <= 0xFFFF ? 2 : length <= 0xFFFFFF ? 3 : 4;
    if (out) {
        out[0] = (uint8_t)(0x80 | n);
        for (uint32_t i = 0; i < n; i++)
            out[1 + i] = (uint8_t)(length >> (8 * (n - 1 - i)));
    }
    return 1 + n;
}

ClErrorCode DerReadHeader(const uint8_t* bytes, uint32_t available, DerHeader* header, int mode)
{
    DerHeader h;
    uint32_t pos;
    uint8_t first;

    if (!bytes || !header)
        return CL_ERR_INVALID_PARAM;
    if (available < 2)
        return CL_ERR_BAD_DATA;
    memset(&h, 0, sizeof h);
    first = bytes[0];
    if ((first & 0x1F) == 0x1F) {
        if (bytes[1] & 0x80)
            return CL_ERR_BAD_DATA; /* a third identifier octet would follow */
        h.tag = (uint16_t)(first << 8 | bytes[1]);
        pos = 2;
    } else {
        h.tag = first;
        pos = 1;
    }
    h.constructed = (first & 0x20) ? 1u : 0u;
    if (pos >= available)
        return CL_ERR_BAD_DATA;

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
    uint8_t oid[OID_CONTENT_MAX];
    const uint8_t* content = src;
    uint32_t contentSize = size;
    uint32_t prefix = 0; /* a 00 byte put before the content */
    uint64_t total;

    if (!DerTagIsValid(tag))
        return 0;
    if (tag == 0x06) {
        if (!src || OidTextToContent((const char*)src, oid, sizeof oid, &contentSize) != CL_OK)
            return 0;
        content = oid;
    } else {
        if (src && size == 0)
            return 0;
        if (!src && size != 0)
            return 0;
        if (tag == 0x02) {
            while (contentSize > 1 && content[0] == 0) {
                content++;
                contentSize--;
            }
            if (contentSize == 0 || (content[0] & 0x80))
                prefix = 1;
        } else if (tag == 0x03) {
            prefix = 1;
        }
    }
    total = (uint64_t)DerEncodeTag(tag, NULL) + DerEncodeLength(contentSize + prefix, NULL)
            + contentSize + prefix;
    if (contentSize > 0xFFFFFFF0u || total > 0xFFFFFFFFu)
        return 0;
    if (!out)
        return (uint32_t)total;
    if (total > outSize)
        return 0;
    uint32_t pos = DerEncodeTag(tag, out);
    pos += DerEncodeLength(contentSize + prefix, out + pos);
    if (prefix)
        out[pos++] = 0;
    if (contentSize)
        memmove(out + pos, content, contentSize);
    return (uint32_t)total;
}
