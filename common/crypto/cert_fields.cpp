// What both builds read alike from certificates: the tbsCertificate's
// positions and key, and the getters over the parts a CertInfo points at
// (names as text and back, the serial number's bytes, the key-usage bits).
#include "common/crypto/cert_parse.h"
#include "common/crypto/cert_tbs.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/der_value.h"
#include "common/crypto/der_whole.h"
#include "common/crypto/dist_name.h"
#include "common/crypto/public_key_der.h"

// Records positions, not copies: the pointers put into info lead into der, which must outlive
// their use. root must be the strictly parsed tree of that same der. On failure some fields of
// info may already be set.
ClErrorCode CertReadTbs(const uint8_t* der, const DerNode* root, int withExtensions, CertInfo* info)
{
    const DerNode* tbs = DerChildAt(root, 0);
    if (!DerNodeIs(tbs, 0x30))
        return CL_ERR_BAD_DATA;
    /* [0] version, serial, signature, issuer, validity, subject,
     * subjectPublicKeyInfo, then optional parts. */
    static const uint16_t kOrder[] = {0xA0, 0x02, 0x30, 0x30, 0x30, 0x30, 0x30};
    const DerNode* field[7];
    for (uint32_t i = 0; i < 7; ++i) {
        // The version field is required, so a certificate that leaves it out fails at i = 0, where
        // its serial number (02) stands instead of A0.
        field[i] = DerChildAt(tbs, i);
        if (!DerNodeIs(field[i], kOrder[i]))
            return CL_ERR_BAD_DATA;
    }
    /* Positions from the header sizes: a strictly parsed tree's headers are
     * those of the input. */
    const uint8_t* p = der + DerHeaderSize(root) + DerHeaderSize(tbs) + DerNodeTlvSize(field[0]);
    // With 4-byte headers on root and tbs and the usual 5-byte version (A0 03 02 01 02), the
    // serial number starts at der + 13. The sizes recorded here include the tag and length bytes.
    info->serial = p;
    info->serialSize = DerNodeTlvSize(field[1]);
    // Steps over the signature algorithm as well, which is checked for its tag but not recorded.
    p += info->serialSize + DerNodeTlvSize(field[2]);
    info->issuer = p;
    info->issuerSize = DerNodeTlvSize(field[3]);
    p += info->issuerSize;
    info->validity = p;
    info->validitySize = DerNodeTlvSize(field[4]);
    p += info->validitySize;
    info->subject = p;
    info->subjectSize = DerNodeTlvSize(field[5]);
    p += info->subjectSize;

    ClErrorCode r = SpkiToKeyBlob(field[6], &info->publicKey);
    if (r != CL_OK)
        return r;
    p += DerNodeTlvSize(field[6]);

    if (withExtensions) {
        // Looks only at the element right after the key. Without withExtensions the two fields
        // keep what they held before.
        const DerNode* next = DerChildAt(tbs, 7);
        if (DerNodeIs(next, 0xA3)) {
            info->extensions = p;
            info->extensionsSize = DerNodeTlvSize(next);
        } else {
            info->extensions = nullptr;
            info->extensionsSize = 0;
        }
    }
    return CL_OK;
}

ClErrorCode CertNameToString(const uint8_t* nameDer, uint32_t nameSize, char* out, uint32_t* outSize)
{
    if (!nameDer || !nameSize || !outSize)
        return CL_ERR_INVALID_PARAM;
    // Starts as null so that the single DerFree below serves the failed parse as well.
    DerNode* name = nullptr;
    ClErrorCode r = DerParseWhole(nameDer, nameSize, &name);
    if (r == CL_OK)
        r = DnToString(name, out, outSize);
    DerFree(&name);
    return r;
}

ClErrorCode CertNameFromString(const char* text, uint8_t* out, uint32_t* outSize)
{
    if (!text || !outSize)
        return CL_ERR_INVALID_PARAM;
    DerNode* name = nullptr;
    ClErrorCode r = DnFromString(text, static_cast<uint32_t>(strlen(text)), &name);
    if (r == CL_OK)
        r = DerEncode(name, out, outSize);
    DerFree(&name);
    return r;
}

ClErrorCode CertGetSerial(const uint8_t* serialDer, uint32_t serialSize, uint8_t* out, uint32_t* outSize)
{
    if (!serialDer || !serialSize || !outSize)
        return CL_ERR_INVALID_PARAM;
    DerHeader h;
    // The input must be exactly one INTEGER: 02 01 05 passes with 2 + 1 = 3, while a trailing byte
    // makes the sum differ from serialSize.
    if (DerReadHeader(serialDer, serialSize, &h, DER_READ_STRICT) != CL_OK || h.tag != 0x02 || h.length == 0 ||
        h.headerSize + h.length != serialSize)
        return CL_ERR_BAD_DATA;
    // The content bytes go out as they stand, so a leading sign byte stays: 02 02 00 80 gives 00
    // 80.
    return MemCopyOut(h.data, h.length, out, outSize);
}

ClErrorCode CertGetKeyUsage(const uint8_t* extensionsDer, uint32_t extensionsSize, uint32_t* usage)
{
    // CertReadTbs records null and size 0 for a certificate without extensions, so passing those
    // on ends here with CL_ERR_INVALID_PARAM.
    if (!extensionsDer || !extensionsSize || !usage)
        return CL_ERR_INVALID_PARAM;
    DerNode* extensions = nullptr;
    // The bytes are expected with their outer [3] element, the form in which CertReadTbs records
    // them.
    ClErrorCode r = DerParseWhole(extensionsDer, extensionsSize, &extensions);
    if (r == CL_OK)
        r = DerGetKeyUsage(extensions, usage);
    DerFree(&extensions);
    return r;
}
