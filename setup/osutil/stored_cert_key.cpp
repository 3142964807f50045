#include "setup/osutil/stored_cert_key.h"

/* The library's certificate parser tells the type; until it is linked in
 * here every certificate takes the type of one it cannot parse. */
uint32_t StoredCertKeyType(const uint8_t*, uint32_t)
{
    return STORED_CERT_KEY_RSA;
}
