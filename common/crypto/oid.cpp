/*
 * Converts object identifiers between dotted text and DER content in both directions. Encoding
 * reads one arc at a time with ReadArc and appends it with PutSubId; decoding collects base-128
 * bytes into a value and prints it with PutDecimal. The TLV and node entry points check the tag,
 * then share OidFromDer. The first two arcs travel as one number, so both directions treat the
 * first subidentifier separately.
 */
#include "common/crypto/oid.h"

#include <string.h>
#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"

/* Reads one arc of text at *p: digits only, no leading zero, at most
 * 2^32 - 1. Leaves *p after the digits. */
static int ReadArc(const char** p, uint32_t* value)
{
    const char* s = *p;
    uint64_t v = 0;
    if (*s < '0' || *s > '9')
        return 0;
    // A lone 0 passes but 01 does not, so each arc has a single spelling.
    if (*s == '0' && s[1] >= '0' && s[1] <= '9')
        return 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (uint64_t)(*s - '0');
        // Checked after every digit, which keeps v far below the 64-bit limit however long the
        // digit run is.
        if (v > 0xFFFFFFFFu)
            return 0;
        s++;
    }
    *p = s;
    *value = (uint32_t)v;
    return 1;
}

/* Appends v in base 128; 0 when it does not fit. */
static int PutSubId(uint64_t v, uint8_t* out, uint32_t capacity, uint32_t* pos)
{
    // Ten groups of 7 bits cover all 64 bits of v.
    uint8_t groups[10];
    uint32_t n = 0;
    // Low groups come first and are written out in reverse. 840 splits into 48 and 06 and is
    // written 86 48, the top bit marking every byte but the last. Zero still yields one group.
    do {
        groups[n++] = (uint8_t)(v & 0x7F);
        v >>= 7;
    } while (v);
    if (n > capacity - *pos)
        return 0;
    while (n--)
        out[(*pos)++] = (uint8_t)(groups[n] | (n ? 0x80 : 0));
    return 1;
}

ClErrorCode OidTextToContent(const char* text, uint8_t* content, uint32_t capacity,
                             uint32_t* contentSize)
{
    // Encoding goes to work first, so content stays untouched if a later arc is refused.
    uint8_t work[OID_CONTENT_MAX];
    const char* p = text;
    uint32_t x, y, arc, pos = 0;

    if (!text || !content || !contentSize)
        return CL_ERR_INVALID_PARAM;
    if (!ReadArc(&p, &x) || x > 2 || *p != '.')
        return CL_ERR_BAD_DATA;
    p++;
    if (!ReadArc(&p, &y) || (x < 2 && y >= 40))
        return CL_ERR_BAD_DATA;
    // The sum is 64-bit because 2 * 40 + 4294967295 does not fit in 32 bits.
    if (!PutSubId((uint64_t)x * 40 + y, work, sizeof work, &pos))
        return CL_ERR_BAD_DATA;
    while (*p) {
        if (*p != '.')
            return CL_ERR_BAD_DATA;
        p++;
        // A trailing dot fails here, as no digit follows it.
        if (!ReadArc(&p, &arc))
            return CL_ERR_BAD_DATA;
        if (!PutSubId(arc, work, sizeof work, &pos))
            return CL_ERR_BAD_DATA; /* beyond any OID the library handles */
    }
    if (pos > capacity)
        return CL_ERR_BUFFER_TOO_SMALL;
    memcpy(content, work, pos);
    *contentSize = pos;
    return CL_OK;
}

ClErrorCode OidToDer(const char* text, uint8_t* out, uint32_t outCapacity, uint32_t* outSize)
{
    uint8_t content[OID_CONTENT_MAX];
    uint32_t n = 0, total;
    ClErrorCode rc;

    if (!text || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    rc = OidTextToContent(text, content, sizeof content, &n);
    if (rc != CL_OK)
        return rc;
    // The size is settled before the first write. 1.2.840 has content 2A 86 48, so the total is 1
    // + 1 + 3 = 5 and the output 06 03 2A 86 48.
    total = 1 + DerEncodeLength(n, NULL) + n;
    if (total > outCapacity)
        return CL_ERR_BUFFER_TOO_SMALL;
    out[0] = 0x06;
    uint32_t pos = 1 + DerEncodeLength(n, out + 1);
    memcpy(out + pos, content, n);
    *outSize = total;
    return CL_OK;
}

/* Appends the decimal form of v (with a leading dot when dot is set). */
static int PutDecimal(uint64_t v, int dot, char* text, uint32_t textSize, uint32_t* pos)
{
    char digits[24];
    uint32_t n = 0;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    // The extra 1 reserves the NUL: adding ".100" after "2" needs 1 + 1 + 3 + 1 = 6 bytes.
    if ((uint64_t)*pos + (dot ? 1 : 0) + n + 1 > textSize)
        return 0;
    if (dot)
        text[(*pos)++] = '.';
    while (n--)
        text[(*pos)++] = digits[n];
    text[*pos] = 0;
    return 1;
}

ClErrorCode OidFromDer(const uint8_t* content, uint32_t contentSize, char* text, uint32_t textSize)
{
    uint32_t i = 0, pos = 0;
    int first = 1;

    if (!content || !text || textSize == 0)
        return CL_ERR_INVALID_PARAM;
    text[0] = 0;
    if (contentSize == 0)
        return CL_ERR_BAD_DATA;
    while (i < contentSize) {
        uint64_t v = 0;
        // Tested only at the start of a subidentifier; 0x80 further inside is an ordinary group of
        // zero bits.
        if (content[i] == 0x80)
            goto bad; /* not the shortest form */
        for (;;) {
            if (i >= contentSize)
                goto bad; /* ends inside a subidentifier */
            uint8_t b = content[i++];
            v = v << 7 | (b & 0x7F);
            // The extra 80 leaves room for the first subidentifier, 2 * 40 plus the largest second
            // arc. Testing per byte also stops the shift from overflowing.
            if (v > 0xFFFFFFFFull + 80)
                goto bad;
            if (!(b & 0x80))
                break;
        }
        if (first) {
            // 180 gives x = 2 and y = 100, while 79 gives 1 and 39. Everything from 80 up belongs
            // to 2, whose second arc may exceed 39.
            uint64_t x = v < 40 ? 0 : v < 80 ? 1 : 2;
            uint64_t y = v - 40 * x;
            if (y > 0xFFFFFFFFu)
                goto bad;
            if (!PutDecimal(x, 0, text, textSize, &pos) || !PutDecimal(y, 1, text, textSize, &pos))
                goto small;
            first = 0;
        } else {
            // Later subidentifiers hold a single arc, so the allowance of 80 does not apply to
            // them.
            if (v > 0xFFFFFFFFu)
                goto bad;
            if (!PutDecimal(v, 1, text, textSize, &pos))
                goto small;
        }
    }
    return CL_OK;
bad:
    text[0] = 0;
    return CL_ERR_BAD_DATA;
small:
    // Arcs already printed are discarded, so a caller never sees a truncated OID.
    text[0] = 0;
    return CL_ERR_BUFFER_TOO_SMALL;
}

ClErrorCode OidFromTlv(const uint8_t* tlv, uint32_t tlvSize, char* text, uint32_t textSize)
{
    DerHeader h;
    ClErrorCode rc;
    if (!tlv || !text || textSize == 0)
        return CL_ERR_INVALID_PARAM;
    rc = DerReadHeader(tlv, tlvSize, &h, DER_READ_STRICT);
    if (rc != CL_OK)
        return rc;
    if (h.tag != 0x06)
        return CL_ERR_BAD_DATA;
    return OidFromDer(h.data, h.length, text, textSize);
}

ClErrorCode OidFromNode(const DerNode* node, char* text, uint32_t textSize)
{
    if (!node || node->tag != 0x06 || node->constructed)
        return CL_ERR_BAD_DATA;
    // OidFromDer would report null data as a bad argument; here it is a node without content,
    // hence bad data with text emptied, unless the text buffer itself is missing.
    if (!node->data)
        return text && textSize ? (text[0] = 0, CL_ERR_BAD_DATA) : CL_ERR_INVALID_PARAM;
    return OidFromDer(node->data, node->length, text, textSize);
}
