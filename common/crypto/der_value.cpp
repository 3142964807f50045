/*
 * Turns DER nodes into plain values: a signed integer, the keyUsage flags, or text in UTF-8,
 * UTF-16LE or UTF-32LE. Text takes two passes over the same content. The first decodes each code
 * point with NextCodePoint and adds up the output units with UnitsOf; the second decodes again and
 * writes with PutUnits. UnitsOf and PutUnits must agree on the size of a code point, or the writes
 * would run past the size that was checked.
 */
#include "common/crypto/der_value.h"

#include <string.h>
#include "common/base/bytes.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/key_usage_bits.h"
#include "common/crypto/oid.h"

ClErrorCode DerGetInteger(const DerNode* node, int32_t* value)
{
    if (!node || node->tag != 0x02 || !value)
        return CL_ERR_BAD_DATA;
    if (node->length == 0 || !node->data) {
        *value = 0;
        return CL_OK;
    }
    if (node->length > 4)
        return 0xFFFFFFFFu;
    // Starting from all ones when the top bit is set extends the sign: FF 7F becomes FFFFFFFF,
    // then FFFFFF7F, which is -129, while 00 80 gives 128.
    uint32_t v = (node->data[0] & 0x80) ? 0xFFFFFFFFu : 0;
    for (uint32_t i = 0; i < node->length; i++)
        v = v << 8 | node->data[i];
    *value = (int32_t)v;
    return CL_OK;
}

ClErrorCode DerGetKeyUsage(const DerNode* extensions, uint32_t* usage)
{
    const DerNode* value = NULL;
    if (!usage)
        return CL_ERR_BAD_DATA;
    ClErrorCode rc = DerFindExtension(extensions, "2.5.29.15", &value);
    if (rc != CL_OK || !value)
        return rc;
    // Zeroed because a one-byte BIT STRING fills only bits[0], yet the conversion below is handed
    // both bytes.
    uint8_t bits[2] = { 0, 0 };
    uint32_t got = sizeof bits;
    // The content of the extension's OCTET STRING is itself a BIT STRING TLV, so a second header
    // is read here.
    rc = DerReadBitString(value->data, value->length, bits, &got);
    if (rc != CL_OK)
        return rc;
    *usage = KeyUsageFromFlags(bits);
    return CL_OK;
}

/* ---- character strings ---- */

enum SourceKind { SRC_NONE, SRC_UTF8, SRC_BYTE, SRC_UCS4, SRC_BMP };

static SourceKind KindOfTag(uint16_t tag)
{
    switch (tag) {
    case 12: return SRC_UTF8;
    case 18: case 19: case 20: case 22: case 23: case 24: case 26: return SRC_BYTE;
    case 28: return SRC_UCS4;
    case 30: return SRC_BMP;
    default: return SRC_NONE;
    }
}

/* Decodes the code point at *pos; 0 for malformed content. */
static int NextCodePoint(SourceKind kind, const uint8_t* s, uint32_t size, uint32_t* pos, uint32_t* cp)
{
    // *pos must be below size, since the byte and UTF-8 cases read s[i] untested. *pos moves only
    // on success.
    uint32_t i = *pos, c;
    switch (kind) {
    case SRC_BYTE:
        // The byte is the code point whatever the string type, so E9 in a T61String becomes
        // U+00E9.
        c = s[i++];
        break;
    case SRC_UCS4:
        if (size - i < 4)
            return 0;
        c = (uint32_t)s[i] << 24 | (uint32_t)s[i + 1] << 16 | (uint32_t)s[i + 2] << 8 | s[i + 3];
        i += 4;
        break;
    case SRC_BMP:
        if (size - i < 2)
            return 0;
        c = (uint32_t)s[i] << 8 | s[i + 1];
        i += 2;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (size - i < 2)
                return 0;
            uint32_t lo = (uint32_t)s[i] << 8 | s[i + 1];
            if (lo < 0xDC00 || lo > 0xDFFF)
                return 0;
            i += 2;
            // Each half carries ten bits: D83D DE00 gives 10000 + F400 + 200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return 0;
        }
        break;
    case SRC_UTF8: {
        uint8_t b = s[i++];
        uint32_t extra, min;
        if (b < 0x80) { c = b; extra = 0; min = 0; }
        else if (b >= 0xC2 && b <= 0xDF) { c = b & 0x1F; extra = 1; min = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { c = b & 0x0F; extra = 2; min = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { c = b & 0x07; extra = 3; min = 0x10000; }
        else return 0; /* continuation byte, C0/C1 overlong, 5- and 6-byte forms */
        if (size - i < extra)
            return 0;
        while (extra--) {
            uint8_t t = s[i++];
            if ((t & 0xC0) != 0x80)
                return 0;
            c = c << 6 | (t & 0x3F);
        }
        // The lead byte does not rule out longer overlong forms: E0 9F BF decodes to 7FF, below
        // the 800 that three bytes must reach.
        if (c < min)
            return 0;
        break;
    }
    default:
        return 0;
    }
    // Catches what the cases above let through: F4 90 80 80 gives 110000, ED A0 80 gives D800, and
    // UCS-4 has no other range test.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *pos = i;
    *cp = c;
    return 1;
}

// Counts units, whereas PutUnits returns bytes: at width 2, U+1F600 is 2 here and 4 there.
static uint32_t UnitsOf(uint32_t cp, uint32_t width)
{
    if (width == 2)
        return cp > 0xFFFF ? 2 : 1;
    if (width == 4)
        return 1;
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

static uint32_t PutUnits(uint32_t cp, uint32_t width, uint8_t* out)
{
    if (width == 2) {
        if (cp > 0xFFFF) {
            // U+1F600 leaves v = F600, so hi is D83D and lo DE00, stored low byte first as 3D D8
            // 00 DE.
            uint32_t v = cp - 0x10000;
            uint32_t hi = 0xD800 + (v >> 10), lo = 0xDC00 + (v & 0x3FF);
            out[0] = (uint8_t)hi; out[1] = (uint8_t)(hi >> 8);
            out[2] = (uint8_t)lo; out[3] = (uint8_t)(lo >> 8);
            return 4;
        }
        out[0] = (uint8_t)cp; out[1] = (uint8_t)(cp >> 8);
        return 2;
    }
    if (width == 4) {
        out[0] = (uint8_t)cp; out[1] = (uint8_t)(cp >> 8);
        out[2] = (uint8_t)(cp >> 16); out[3] = (uint8_t)(cp >> 24);
        return 4;
    }
    if (cp < 0x80) {
        out[0] = (uint8_t)cp;
        return 1;
    }
    if (cp < 0x800) {
        out[0] = (uint8_t)(0xC0 | cp >> 6); out[1] = (uint8_t)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = (uint8_t)(0xE0 | cp >> 12); out[1] = (uint8_t)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (uint8_t)(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (uint8_t)(0xF0 | cp >> 18); out[1] = (uint8_t)(0x80 | ((cp >> 12) & 0x3F));
    out[2] = (uint8_t)(0x80 | ((cp >> 6) & 0x3F)); out[3] = (uint8_t)(0x80 | (cp & 0x3F));
    return 4;
}

ClErrorCode DerGetString(const DerNode* node, uint32_t width, void* out, uint32_t* size)
{
    SourceKind kind;
    // Starts at 1 for the closing zero unit; 64 bits wide so that the sum cannot wrap while
    // counting.
    uint64_t needed = 1;
    uint32_t pos = 0, cp, unitBytes;

    if (!node || !size)
        return CL_ERR_INVALID_PARAM;
    kind = KindOfTag(node->tag);
    if (kind == SRC_NONE || node->constructed || (node->length && !node->data))
        return CL_ERR_BAD_DATA;
    if (width != 2 && width != 4)
        width = 1;
    unitBytes = width;
    while (pos < node->length) {
        if (!NextCodePoint(kind, node->data, node->length, &pos, &cp))
            return CL_ERR_BAD_DATA;
        needed += UnitsOf(cp, width);
    }
    // The limit is on bytes, not units, which also makes the casts of needed to 32 bits below
    // exact.
    if (needed * unitBytes > 0xFFFFFFFFu)
        return CL_ERR_BAD_LENGTH;
    if (!out) {
        *size = (uint32_t)needed;
        return CL_OK;
    }
    if (*size < needed) {
        *size = (uint32_t)needed;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    uint8_t* o = (uint8_t*)out;
    pos = 0;
    while (pos < node->length) {
        // The result needs no test: the first pass decoded these same bytes. This holds only while
        // out does not overlap the node's content.
        NextCodePoint(kind, node->data, node->length, &pos, &cp);
        o += PutUnits(cp, width, o);
    }
    memset(o, 0, unitBytes);
    *size = (uint32_t)needed;
    return CL_OK;
}
