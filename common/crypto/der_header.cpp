/*
 * Reads a tag and its length field, moving pos past each, and fills the caller's header only once
 * the content is known to fit.
 */
#include "common/crypto/der_header.h"

#include <string.h>

#include "common/crypto/der_tlv.h"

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

    uint32_t fieldSize = DerReadLengthField(bytes + pos, available - pos, mode, &h.length);
    if (fieldSize == 0)
        return CL_ERR_BAD_DATA;
    pos += fieldSize;
    // Subtracting from available, which pos cannot exceed here, avoids the wrap that pos +
    // h.length could have with a huge length.
    if (h.length > available - pos)
        return CL_ERR_BAD_DATA;
    h.headerSize = (uint8_t)pos;
    h.data = bytes + pos;
    *header = h;
    return CL_OK;
}

uint32_t DerGetTlvSize(const uint8_t* bytes, uint32_t size, uint32_t* lengthFieldSize)
{
    DerHeader h;
    if (!bytes || size == 0 || DerReadHeader(bytes, size, &h, DER_READ_LENIENT) != CL_OK)
        return 0;
    // Tags below 0x100 take one byte, others two: 30 82 01 00 has headerSize 4, so its length
    // field is 3.
    if (lengthFieldSize)
        *lengthFieldSize = h.headerSize - (h.tag < 0x100 ? 1u : 2u);
    return h.headerSize + h.length; /* within size: DerReadHeader checked */
}
