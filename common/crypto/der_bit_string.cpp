/* BIT STRING contents: shared by both builds. */
#include "common/crypto/der_value.h"

#include "common/base/bytes.h"
#include "common/crypto/der_tlv.h"

// The first content byte counts the unused low bits of the last one, so a result is one byte
// shorter than contentSize.
ClErrorCode DerReadBitStringContent(const uint8_t* content, uint32_t contentSize, uint8_t* out,
                                    uint32_t* size)
{
    ClErrorCode rc;
    if (!size)
        return CL_ERR_INVALID_PARAM;
    if (!content || contentSize == 0 || content[0] > 7)
        return CL_ERR_BAD_DATA;
    // With the count byte alone the string is empty, and a nonzero count would have no byte to
    // apply to.
    if (contentSize == 1) {
        if (content[0] != 0)
            return CL_ERR_BAD_DATA;
        *size = 0;
        return CL_OK;
    }
    rc = MemCopyOut(content + 1, contentSize - 1, out, size);
    // The count byte is not copied, so the last byte sits at contentSize - 2. For a count of 3 the
    // mask is F8, which clears its low three bits.
    if (rc == CL_OK && out)
        out[contentSize - 2] &= (uint8_t)(0xFF << content[0]);
    return rc;
}

ClErrorCode DerGetBitString(const DerNode* node, uint8_t* out, uint32_t* size)
{
    if (!node || !size)
        return CL_ERR_INVALID_PARAM;
    if (node->constructed || node->tag != 0x03)
        return CL_ERR_BAD_DATA;
    return DerReadBitStringContent(node->data, node->length, out, size);
}

ClErrorCode DerReadBitString(const uint8_t* der, uint32_t derSize, uint8_t* out, uint32_t* size)
{
    DerHeader h;
    ClErrorCode rc;
    if (!size || !der || derSize == 0)
        return CL_ERR_INVALID_PARAM;
    rc = DerReadHeader(der, derSize, &h, DER_READ_LENIENT);
    if (rc != CL_OK)
        return rc;
    if (h.tag != 0x03)
        return CL_ERR_BAD_DATA;
    return DerReadBitStringContent(h.data, h.length, out, size);
}
