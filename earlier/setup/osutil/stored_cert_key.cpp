// The earlier build's key type of a stored certificate: the earlier
// library's certificate parser (CertParse) answers it once that parser is
// linked in here; until then every certificate counts as RSA, as one that
// cannot be parsed does.
#include "setup/osutil/stored_cert_key.h"

uint32_t StoredCertKeyType(const uint8_t*, uint32_t)
{
    return STORED_CERT_KEY_RSA;
}
