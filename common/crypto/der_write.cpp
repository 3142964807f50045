/* Writing tags, lengths and whole TLVs: shared by both builds' TLV helpers. */
#include "common/crypto/der_tlv.h"

#include <string.h>
#include "common/crypto/oid.h"

int DerTagIsValid(uint16_t tag)
{
    // The two forms cannot collide: a two-octet tag begins with an octet whose low five bits are
    // ones, so its value is at least 0x1F00.
    if (tag < 0x100)
        return (tag & 0x1F) != 0x1F;
    /* Two octets: the first announces a high tag number, the second must be
     * the last identifier octet. */
    return ((tag >> 8) & 0x1F) == 0x1F && (tag & 0x80) == 0;
}

uint32_t DerTagIsConstructed(uint16_t tag)
{
    // The bit counts only in the first octet: 5F2D is primitive by its 5F, although 2D has 0x20
    // set.
    uint16_t first = tag < 0x100 ? tag : (uint16_t)(tag >> 8);
    return (first & 0x20) ? 1u : 0u;
}

uint32_t DerReadTag(const uint8_t* bytes, uint32_t available, uint16_t* tag)
{
    if (!bytes || available == 0)
        return 0;
    uint8_t first = bytes[0];
    // *tag is written only when the returned size is not 0.
    if ((first & 0x1F) != 0x1F) {
        *tag = first;
        return 1;
    }
    if (available < 2 || (bytes[1] & 0x80))
        return 0; /* a third identifier octet would follow */
    *tag = (uint16_t)(first << 8 | bytes[1]);
    return 2;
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
    // The fewest bytes that hold the value, high byte first: 300 is 0x012C, so n is 2 and the
    // field is 82 01 2C.
    n = length <= 0xFF ? 1 : length <= 0xFFFF ? 2 : length <= 0xFFFFFF ? 3 : 4;
    if (out) {
        out[0] = (uint8_t)(0x80 | n);
        for (uint32_t i = 0; i < n; i++)
            out[1 + i] = (uint8_t)(length >> (8 * (n - 1 - i)));
    }
    return 1 + n;
}

uint32_t DerWriteTlvWithin(uint16_t tag, const uint8_t* src, uint32_t size, uint8_t* out, uint32_t outSize,
                           uint32_t maxContent)
{
    uint8_t oid[OID_CONTENT_MAX];
    const uint8_t* content = src;
    uint32_t contentSize = size;
    uint32_t prefix = 0; /* a 00 byte put before the content */
    uint64_t total;

    if (!DerTagIsValid(tag))
        return 0;
    if (tag == 0x06) {
        // contentSize is replaced by the encoded size here; the caller's size plays no part for an
        // OID.
        if (!src || OidTextToContent((const char*)src, oid, sizeof oid, &contentSize) != CL_OK)
            return 0;
        content = oid;
    } else {
        if (src && size == 0)
            return 0;
        if (!src && size != 0)
            return 0;
        if (tag == 0x02) {
            // 00 00 80 shrinks to 80, then gets a 00 back because its top bit would read as a
            // sign: 02 02 00 80.
            while (contentSize > 1 && content[0] == 0) {
                content++;
                contentSize--;
            }
            // The size is tested first because a null src arrives here with content null.
            if (contentSize == 0 || (content[0] & 0x80))
                prefix = 1;
        } else if (tag == 0x03) {
            prefix = 1;
        }
    }
    // With a null out both encoders only measure, so nothing is written until every check has
    // passed.
    total = (uint64_t)DerEncodeTag(tag, NULL) + DerEncodeLength(contentSize + prefix, NULL)
            + contentSize + prefix;
    // contentSize + prefix is a 32-bit sum above and can wrap to 0 at 0xFFFFFFFF; the first test
    // refuses such sizes before total is used.
    if (contentSize > 0xFFFFFFF0u || (uint64_t)contentSize + prefix > maxContent || total > 0xFFFFFFFFu)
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
