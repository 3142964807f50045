/*
 * Converts SM2 signatures between raw r || s and a DER SEQUENCE of two INTEGERs, and takes the
 * signature out of a BIT STRING node. SM2 content of such a node goes on to SigDerToSm2Raw, which
 * reads its two INTEGERs with ReadHalf; other key types skip the decoding. Results are handed over
 * by MemCopyOut only after the checks, so a malformed input fails even when only the size is asked
 * for.
 */
#include "common/crypto/sig_encoding.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/der_tlv.h"

namespace {

/* The INTEGER at *p (within *remaining) right-aligned into a 32-byte half;
 * moves past it. */
ClErrorCode ReadHalf(const uint8_t** p, uint32_t* remaining, uint8_t* half)
{
    uint16_t tag = 0;
    uint32_t length = 0;
    uint8_t header = 0;
    if (DerPeekHeader(*p, *remaining, &tag, &length, &header) != CL_OK || tag != 0x02 || length == 0
        || length > KEY_BLOB_SM2_BYTES + 1)
        return CL_ERR_BAD_DATA;
    const uint8_t* v = *p + header;
    const uint32_t whole = header + length; /* within *remaining: DerPeekHeader checked */
    /* A 33rd byte is only the 00 that keeps a set top bit positive. */
    if (length == KEY_BLOB_SM2_BYTES + 1) {
        if (v[0] != 0)
            return CL_ERR_BAD_DATA;
        v++;
        length--;
    }
    // The caller has zeroed the half, so a short value keeps its leading zeros: a 31-byte INTEGER
    // is copied to half + 1.
    memcpy(half + (KEY_BLOB_SM2_BYTES - length), v, length);
    *p += whole;
    *remaining -= whole;
    return CL_OK;
}

}  // namespace

ClErrorCode SigRawToDer(const uint8_t* raw, uint32_t length, uint8_t* out, uint32_t* outLength)
{
    if (!raw || !outLength)
        return CL_ERR_INVALID_PARAM;
    if (length != SIG_SM2_RAW_SIZE)
        return CL_ERR_BAD_DATA;
    const uint32_t half = SIG_SM2_RAW_SIZE / 2;
    // Room for each INTEGER's two header bytes, a possible 00 sign byte and 32 value bytes: 35
    // each, 70 in all.
    uint8_t content[2 * (half + 3)];
    uint8_t der[512];
    uint32_t r = DerWriteTlv(0x02, raw, half, content, sizeof content);
    // A 0 from DerWriteTlv means failure and is carried through s and total, so one failed write
    // ends as CL_ERR_BAD_DATA.
    uint32_t s = r ? DerWriteTlv(0x02, raw + half, half, content + r, sizeof content - r) : 0;
    uint32_t total = s ? DerWriteTlv(0x30, content, r + s, der, sizeof der) : 0;
    return total ? MemCopyOut(der, total, out, outLength) : CL_ERR_BAD_DATA;
}

ClErrorCode SigDerToSm2Raw(const uint8_t* der, uint32_t length, uint8_t* out, uint32_t* outLength)
{
    if (!der || !outLength || length == 0)
        return CL_ERR_INVALID_PARAM;
    uint16_t tag = 0;
    uint32_t content = 0;
    uint8_t header = 0;
    if (DerPeekHeader(der, length, &tag, &content, &header) != CL_OK || tag != 0x30
        || header + content != length)
        return CL_ERR_BAD_DATA;
    const uint8_t* p = der + header;
    uint32_t remaining = content;
    uint8_t raw[SIG_SM2_RAW_SIZE];
    memset(raw, 0, sizeof raw);
    if (ReadHalf(&p, &remaining, raw) != CL_OK || ReadHalf(&p, &remaining, raw + KEY_BLOB_SM2_BYTES) != CL_OK
        || remaining != 0)
        return CL_ERR_BAD_DATA;
    return MemCopyOut(raw, sizeof raw, out, outLength);
}

ClErrorCode SigBitStringToRaw(const DerNode* bitString, KeyType keyType, uint8_t* out, uint32_t* outLength)
{
    if (!bitString || !outLength)
        return CL_ERR_INVALID_PARAM;
    if (bitString->tag != 0x03 || bitString->constructed || bitString->length < 64 || !bitString->data)
        return CL_ERR_BAD_DATA;
    const uint8_t* sig = bitString->data + 1;
    uint32_t size = bitString->length - 1;
    if (keyType == KEY_TYPE_SM2)
        return SigDerToSm2Raw(sig, size, out, outLength);
    return MemCopyOut(sig, size, out, outLength);
}
