/* The tbsCertificate reading both builds' CertParse share: the record's
 * positions and the subject key of a certificate tree. */
#ifndef COMMON_CRYPTO_CERT_TBS_H
#define COMMON_CRYPTO_CERT_TBS_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/cert_parse.h"
#include "common/crypto/der_node.h"

/* root is the strictly parsed tree of der (a certificate SEQUENCE). Its
 * tbsCertificate must hold, in this order, [0] version, INTEGER serial,
 * SEQUENCE signature, issuer, validity, subject and subjectPublicKeyInfo
 * (else CL_ERR_BAD_DATA); their positions inside der go to info, the key to
 * info->publicKey (SpkiToKeyBlob: its errors returned). withExtensions:
 * info->extensions is the [3] right after the key, or null and 0. */
ClErrorCode CertReadTbs(const uint8_t* der, const DerNode* root, int withExtensions, CertInfo* info);

#endif
