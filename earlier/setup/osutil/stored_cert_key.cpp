// The earlier build's key type of a stored certificate: what the earlier
// library's certificate parser reads from its subjectPublicKeyInfo (an
// elliptic-curve key reads as SM2). One that cannot be parsed counts as RSA.
#include "setup/osutil/stored_cert_key.h"

#include "common/base/memory.h"
#include "common/crypto/cert_parse.h"

uint32_t StoredCertKeyType(const uint8_t* der, uint32_t size)
{
    CertInfo* info = nullptr;
    if (MemAlloc(&info, nullptr, sizeof *info) != CL_OK) /* a zeroed record */
        return STORED_CERT_KEY_RSA;
    uint32_t type = STORED_CERT_KEY_RSA;
    if (CertParse(der, size, nullptr, 0, info) == CL_OK)
        type = info->publicKey.keyType == KEY_TYPE_RSA ? STORED_CERT_KEY_RSA : STORED_CERT_KEY_SM2;
    MemFree(&info);
    return type;
}
