/* The key type of a certificate held in a store, as the removal of linked
 * certificates tells RSA from SM2 keys. */
#ifndef SETUP_OSUTIL_STORED_CERT_KEY_H
#define SETUP_OSUTIL_STORED_CERT_KEY_H

#include <stdint.h>

#define STORED_CERT_KEY_RSA 1u
#define STORED_CERT_KEY_SM2 2u

/* 1 for an RSA key, 2 for an SM2 key, a curve id for other elliptic-curve
 * keys; a certificate whose DER cannot be parsed counts as RSA. */
uint32_t StoredCertKeyType(const uint8_t* der, uint32_t size);

#endif
