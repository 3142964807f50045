/*
 * Converts signatures by taking both numbers apart and writing them again in the other form. DER
 * drops leading zeros, so SigDerToRaw can only size the halves by the longer number;
 * SigDerToRawFixed therefore passes its result through SigRawResize, which restores a known width.
 * SigBitStringToRaw picks the path by key type. Results are built in local arrays and handed over
 * by MemCopyOut, so a refused input never reaches the caller's buffer.
 */
#include "common/crypto/sig_encoding.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/der_value.h"
#include "common/crypto/key_encoding.h"

namespace {

/* One INTEGER's magnitude (without one leading zero byte) at *p, within
 * *remaining; moves past it. */
ClErrorCode ReadHalf(const uint8_t** p, uint32_t* remaining, const uint8_t** value, uint32_t* size)
{
    DerHeader h;
    if (DerReadHeader(*p, *remaining, &h, DER_READ_STRICT) != CL_OK || h.tag != 0x02)
        return CL_ERR_BAD_DATA;
    // 257 allows for a 256-byte number whose top bit is set, which DER precedes with a 00.
    if (h.length < 1 || h.length > 257)
        return CL_ERR_BAD_DATA;
    const uint8_t* v = h.data;
    uint32_t n = h.length;
    if (n > 1 && v[0] == 0) {
        ++v;
        --n;
    }
    // Catches 257 bytes that did not start with a zero, which the first range check lets through.
    if (n > 256)
        return CL_ERR_BAD_DATA;
    *value = v;
    *size = n;
    // The step uses the encoded length, not the stripped one: 02 02 00 80 gives the single byte 80
    // but moves on by 4.
    uint32_t whole = h.headerSize + h.length;
    *p += whole;
    *remaining -= whole;
    return CL_OK;
}

}

ClErrorCode SigRawToDer(const uint8_t* raw, uint32_t length, uint8_t* out, uint32_t* outLength)
{
    if (!raw || !outLength)
        return CL_ERR_INVALID_PARAM;
    if (length == 0 || length % 2 || length > SIG_RAW_MAX)
        return CL_ERR_BAD_DATA;
    uint32_t half = length / 2;
    // Each INTEGER needs up to 5 bytes beyond its half: the tag, three length bytes and a 00
    // before a set top bit, so 261 for a 256-byte half.
    uint8_t content[2 * (SIG_RAW_MAX / 2 + 5)];
    uint8_t der[sizeof content + 5];
    // A zero from any of the three writes carries through the chain and ends as CL_ERR_BAD_DATA.
    uint32_t r = DerWriteTlv(0x02, raw, half, content, sizeof content);
    uint32_t s = r ? DerWriteTlv(0x02, raw + half, half, content + r, sizeof content - r) : 0;
    uint32_t total = s ? DerWriteTlv(0x30, content, r + s, der, sizeof der) : 0;
    ClErrorCode result = total ? MemCopyOut(der, total, out, outLength) : CL_ERR_BAD_DATA;
    return result;
}

ClErrorCode SigDerToRaw(const uint8_t* der, uint32_t length, uint8_t* out, uint32_t* outLength)
{
    if (!der || !outLength || length == 0)
        return CL_ERR_INVALID_PARAM;
    DerHeader seq;
    if (DerReadHeader(der, length, &seq, DER_READ_STRICT) != CL_OK || seq.tag != 0x30 ||
        seq.headerSize + seq.length != length)
        return CL_ERR_BAD_DATA;
    const uint8_t* p = seq.data;
    uint32_t remaining = seq.length;
    const uint8_t *r, *s;
    uint32_t rSize, sSize;
    if (ReadHalf(&p, &remaining, &r, &rSize) != CL_OK || ReadHalf(&p, &remaining, &s, &sSize) != CL_OK)
        return CL_ERR_BAD_DATA;
    // With r of 32 bytes and s of 31, h is 32 and s starts at offset 33, after one zero. ReadHalf
    // caps both sizes at 256, so 2 * h fits raw.
    uint32_t h = rSize > sSize ? rSize : sSize;
    uint8_t raw[SIG_RAW_MAX];
    memset(raw, 0, sizeof raw);
    memcpy(raw + (h - rSize), r, rSize);
    memcpy(raw + h + (h - sSize), s, sSize);
    return MemCopyOut(raw, 2 * h, out, outLength);
}

ClErrorCode SigRawResize(uint32_t halfLength, const uint8_t* raw, uint32_t length, uint8_t* out,
                         uint32_t* outLength)
{
    if (halfLength == 0 || halfLength > SIG_RAW_MAX / 2 || !raw || !outLength)
        return CL_ERR_INVALID_PARAM;
    if (length == 0 || length % 2 || length > 2 * halfLength)
        return CL_ERR_BAD_DATA;
    // Halves only grow: 62 bytes with halfLength 32 gives halves of 31, copied to offsets 1 and
    // 33.
    uint32_t half = length / 2;
    uint8_t resized[SIG_RAW_MAX];
    memset(resized, 0, sizeof resized);
    memcpy(resized + (halfLength - half), raw, half);
    memcpy(resized + halfLength + (halfLength - half), raw + half, half);
    return MemCopyOut(resized, 2 * halfLength, out, outLength);
}

ClErrorCode SigDerToRawFixed(const uint8_t* der, uint32_t length, uint32_t halfLength, uint8_t* out,
                             uint32_t* outLength)
{
    if (!outLength)
        return CL_ERR_INVALID_PARAM;
    // The full-size array and its own length keep the first step from answering a size query; out
    // and outLength are seen only by SigRawResize, so the size reported is 2 * halfLength.
    uint8_t raw[SIG_RAW_MAX];
    uint32_t rawLength = sizeof raw;
    ClErrorCode r = SigDerToRaw(der, length, raw, &rawLength);
    if (r == CL_OK)
        r = SigRawResize(halfLength, raw, rawLength, out, outLength);
    return r;
}

ClErrorCode SigDerToSm2Raw(const uint8_t* der, uint32_t length, uint8_t* out, uint32_t* outLength)
{
    return SigDerToRawFixed(der, length, KEY_BLOB_SM2_BYTES, out, outLength);
}

ClErrorCode SigBitStringToRaw(const DerNode* bitString, KeyType keyType, uint8_t* out, uint32_t* outLength)
{
    if (!bitString || !outLength)
        return CL_ERR_INVALID_PARAM;
    uint8_t bytes[1024];
    uint32_t size = sizeof bytes;
    ClErrorCode r = DerGetBitString(bitString, bytes, &size);
    // This code would tell the caller that out is short, while here it is the signature that
    // exceeds the local array.
    if (r == CL_ERR_BUFFER_TOO_SMALL)
        return CL_ERR_BAD_DATA;
    if (r != CL_OK)
        return r;
    if (keyType == KEY_TYPE_RSA)
        return size ? MemCopyOut(bytes, size, out, outLength) : CL_ERR_BAD_DATA;
    uint32_t keyBytes = 0;
    if (KeyCurveLengths(keyType, &keyBytes, nullptr) == CL_OK && keyBytes)
        return SigDerToRawFixed(bytes, size, keyBytes, out, outLength);
    return SigDerToRaw(bytes, size, out, outLength);
}
