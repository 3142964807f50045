// Getters over the parts a CertInfo points at, the same in both builds:
// names as text and back, the serial number's bytes, the key-usage bits.
#include "common/crypto/cert_parse.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/der_value.h"
#include "common/crypto/dist_name.h"

namespace {

/* The tree of one TLV that fills exactly size bytes. */
ClErrorCode ParseWhole(const uint8_t* der, uint32_t size, DerNode** tree)
{
    if (DerGetTlvSize(der, size, nullptr) != size)
        return CL_ERR_BAD_DATA;
    return DerParse(der, size, tree);
}

}  // namespace

ClErrorCode CertNameToString(const uint8_t* nameDer, uint32_t nameSize, char* out, uint32_t* outSize)
{
    if (!nameDer || !nameSize || !outSize)
        return CL_ERR_INVALID_PARAM;
    DerNode* name = nullptr;
    ClErrorCode r = ParseWhole(nameDer, nameSize, &name);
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
    if (DerReadHeader(serialDer, serialSize, &h, DER_READ_STRICT) != CL_OK || h.tag != 0x02 || h.length == 0 ||
        h.headerSize + h.length != serialSize)
        return CL_ERR_BAD_DATA;
    return MemCopyOut(h.data, h.length, out, outSize);
}

ClErrorCode CertGetKeyUsage(const uint8_t* extensionsDer, uint32_t extensionsSize, uint32_t* usage)
{
    if (!extensionsDer || !extensionsSize || !usage)
        return CL_ERR_INVALID_PARAM;
    DerNode* extensions = nullptr;
    ClErrorCode r = ParseWhole(extensionsDer, extensionsSize, &extensions);
    if (r == CL_OK)
        r = DerGetKeyUsage(extensions, usage);
    DerFree(&extensions);
    return r;
}
