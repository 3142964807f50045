/* AlgorithmIdentifiers written flat and digest OIDs: shared by both builds. */
#include "common/crypto/algorithm_map.h"

#include <string.h>
#include "common/crypto/der_tlv.h"
#include "common/crypto/oid.h"

/* The OID of a hash, read from the OBJECT IDENTIFIER inside its DigestInfo
 * prefix (SEQUENCE { SEQUENCE { OID, NULL }, OCTET STRING }). */
ClErrorCode DigestOid(HashId hashId, char* text, uint32_t textSize)
{
    uint8_t prefix[32];
    char oid[OID_TEXT_SIZE];
    if (hashId == HASH_ALG_NONE)
        return CL_ERR_NOT_FOUND;
    /* Every prefix is under 32 bytes (the longest, SHA-2's, has 19). */
    uint8_t n = DigestInfoPrefix(hashId, prefix);
    if (n == 0 || n > sizeof prefix)
        return CL_ERR_NOT_FOUND;
    // The fixed offsets rely on one-byte lengths: outer SEQUENCE at 0, inner at 2, OID tag at 4,
    // OID length at 5, content from 6. SHA-256's 19-byte prefix has 9 at offset 5, within the 13
    // bytes left. Testing n < 6 first keeps n - 6 from going negative.
    if (n < 6 || prefix[0] != 0x30 || prefix[2] != 0x30 || prefix[4] != 0x06 || prefix[5] > n - 6)
        return CL_ERR_NOT_FOUND;
    ClErrorCode rc = OidFromDer(prefix + 6, prefix[5], oid, sizeof oid);
    if (rc != CL_OK)
        return CL_ERR_NOT_FOUND;
    size_t len = strlen(oid);
    if (len >= textSize)
        return CL_ERR_BUFFER_TOO_SMALL;
    memcpy(text, oid, len + 1);
    return CL_OK;
}

ClErrorCode DerEncodeAlgorithmId(const char* oidText, const uint8_t* params, uint32_t paramsSize,
                                 uint8_t* out, uint32_t* outSize)
{
    static const uint8_t kNull[2] = { 0x05, 0x00 };
    uint8_t oid[OID_CONTENT_MAX + 8];
    uint32_t oidSize = 0;
    ClErrorCode rc;

    // A null params ignores paramsSize and becomes NULL below; a set params with size 0 is
    // refused.
    if (!oidText || !outSize || (params && paramsSize == 0))
        return CL_ERR_INVALID_PARAM;
    rc = OidToDer(oidText, oid, sizeof oid, &oidSize);
    if (rc != CL_OK)
        return rc;
    if (!params) {
        params = kNull;
        paramsSize = sizeof kNull;
    }
    // Summed in 64 bits so that a huge paramsSize cannot wrap; the limit leaves room for the tag
    // and length bytes in the 32-bit total.
    uint64_t content = (uint64_t)oidSize + paramsSize;
    if (content > 0xFFFFFF00u)
        return CL_ERR_BAD_LENGTH;
    // For rsaEncryption with NULL, the encoded OID takes 11 bytes and the parameter 2, so content
    // is 13 and total 15.
    uint32_t total = 1 + DerEncodeLength((uint32_t)content, NULL) + (uint32_t)content;
    if (!out) {
        *outSize = total;
        return CL_OK;
    }
    if (*outSize < total) {
        *outSize = total;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    uint32_t pos = 0;
    out[pos++] = 0x30;
    pos += DerEncodeLength((uint32_t)content, out + pos);
    memcpy(out + pos, oid, oidSize);
    memmove(out + pos + oidSize, params, paramsSize);
    *outSize = total;
    return CL_OK;
}
