/* Stepping over and reading TLVs in a flat buffer: shared by both builds. */
#include "common/crypto/key_encoding.h"

#include <string.h>
#include "common/crypto/der_tlv.h"

ClErrorCode DerSkipTlv(const uint8_t** pos, uint32_t* remaining, uint16_t tag)
{
    if (!pos || !*pos || !remaining)
        return CL_ERR_INVALID_PARAM;
    uint16_t t = 0;
    uint32_t size = DerGetTlvSize(*pos, *remaining, NULL);
    // The first call gives the step, the second the tag. The cursor moves only after both agree,
    // so a failure leaves *pos and *remaining as they were.
    if (size == 0 || DerPeekHeader(*pos, *remaining, &t, NULL, NULL) != CL_OK || t != tag)
        return CL_ERR_BAD_DATA;
    *pos += size;
    *remaining -= size;
    return CL_OK;
}

// The content is taken as an unsigned magnitude: 02 02 00 80 gives the byte 80 and *capacity 1,
// and the number zero gives no bytes and *capacity 0.
ClErrorCode DerReadUInteger(const uint8_t** pos, uint32_t* remaining, uint8_t* out, uint32_t* capacity)
{
    if (!pos || !*pos || !remaining || !capacity || !out)
        return CL_ERR_INVALID_PARAM;
    uint16_t tag = 0;
    uint32_t length = 0;
    uint8_t header = 0;
    uint32_t size = DerGetTlvSize(*pos, *remaining, NULL);
    if (size == 0 || DerPeekHeader(*pos, *remaining, &tag, &length, &header) != CL_OK || tag != 0x02
        || (uint32_t)header + length != size)
        return CL_ERR_BAD_DATA;
    // Kept before *pos moves. The cursor passes the INTEGER even when the capacity test below
    // fails; *capacity is then unchanged.
    const uint8_t* value = *pos + header;
    *pos += size;
    *remaining -= size;
    while (length > 0 && value[0] == 0) {
        value++;
        length--;
    }
    if (length > *capacity)
        return CL_ERR_BUFFER_TOO_SMALL;
    memcpy(out, value, length);
    *capacity = length;
    return CL_OK;
}
