/*
 * Parses a stored certificate at the basic level and answers with its key type; without memory for
 * the parse result it answers RSA.
 */
#include "setup/osutil/stored_cert_key.h"

#include "common/base/memory.h"
#include "common/crypto/cert_parse.h"

uint32_t StoredCertKeyType(const uint8_t* der, uint32_t size)
{
    CertInfo* info = nullptr;
    if (MemAlloc(&info, nullptr, sizeof *info) != CL_OK)
        return STORED_CERT_KEY_RSA;
    info->level = CERT_PARSE_BASIC;
    uint32_t type = CertParse(der, size, nullptr, 0, info) == CL_OK ? info->publicKey.keyType : STORED_CERT_KEY_RSA;
    MemFree(&info);
    return type;
}
