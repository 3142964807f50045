/*
 * Extracts the key-usage bits from a certificate's extensions by finding the extension and
 * decoding its BIT STRING.
 */
#include "common/crypto/der_value.h"

#include "common/crypto/der_tlv.h"
#include "common/crypto/key_usage_bits.h"

ClErrorCode DerGetKeyUsage(const DerNode* extensions, uint32_t* usage)
{
    const DerNode* value = NULL;
    DerHeader h;
    if (!usage)
        return CL_ERR_BAD_DATA;
    ClErrorCode rc = DerFindExtension(extensions, "2.5.29.15", &value);
    // If no value is found, the lookup's own result is returned and *usage is not written.
    if (rc != CL_OK || !value)
        return rc;
    /* BIT STRING { unused bits, at most two bytes of flags } */
    if (DerReadHeader(value->data, value->length, &h, DER_READ_STRICT) != CL_OK || h.tag != 0x03
        || h.length > 3)
        return CL_ERR_BAD_DATA;
    // Zeroed so that a one-byte flag string leaves the second byte clear.
    uint8_t bits[2] = { 0, 0 };
    uint32_t got = sizeof bits;
    if (DerReadBitStringContent(h.data, h.length, bits, &got) != CL_OK)
        return CL_ERR_BAD_DATA;
    *usage = KeyUsageFromFlags(bits) & 0x1FFu;
    return CL_OK;
}
