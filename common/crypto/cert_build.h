/* Pieces of an issued certificate that both builds make alike: the
 * subject's SubjectPublicKeyInfo with its key identifier, the two
 * extensions, and the signed certificate around a tbsCertificate. */
#ifndef COMMON_CRYPTO_CERT_BUILD_H
#define COMMON_CRYPTO_CERT_BUILD_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/cert_issue.h"
#include "common/crypto/der_node.h"
#include "common/crypto/key_blob.h"

/* SubjectPublicKeyInfo { DerNewKeyAlgorithmId(type, none), BIT STRING of
 * the key (an RSAPublicKey as its DER) }, and into keyId the SHA-1 of the
 * key bits after the unused-bits byte (20 bytes). Builder and hash errors
 * pass through; nothing is returned on failure. */
ClErrorCode CertNewSpki(const KeyBlob* key, DerNode** out, uint8_t* keyId);

/* [3] { SEQUENCE { keyUsage, subjectKeyIdentifier } }, neither critical:
 * keyUsage 03 02 04 v (v 0x30 for CERT_USAGE_ENCRYPT, 0xC0 for
 * CERT_USAGE_SIGN, 0xF0 otherwise) and the 20-byte keyId. */
ClErrorCode CertNewExtensions(CertUsage usage, const uint8_t* keyId, DerNode** out);

/* SEQUENCE { *tbs, AlgorithmIdentifier sigOid with NULL, BIT STRING sig };
 * *tbs is taken over (and cleared) once the certificate holds it. */
ClErrorCode CertNewCertificate(DerNode** tbs, const char* sigOid, const uint8_t* sig, uint32_t sigSize,
                               DerNode** out);

#endif
