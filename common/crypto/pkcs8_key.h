/* PKCS#8 PrivateKeyInfo into KeyBlob records: RSA keys (the PKCS#1
 * structure inside), SM2 and built-in curves named by OID or given by
 * explicit prime-field parameters that match one of them (the SEC 1
 * ECPrivateKey inside; the public point is computed from d, a stored one
 * is not used).
 *
 * The record is cleared first and wiped on every failure. */
#ifndef COMMON_CRYPTO_PKCS8_KEY_H
#define COMMON_CRYPTO_PKCS8_KEY_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/key_blob.h"

/* DerParse of exactly derSize bytes, then Pkcs8ToKeyBlob. Null der or
 * keyBlob, size 0: CL_ERR_INVALID_PARAM; the parser's errors. */
ClErrorCode Pkcs8ReadKey(const uint8_t* der, uint32_t derSize, KeyBlob* keyBlob);

/* SEQUENCE { INTEGER version, AlgorithmIdentifier, OCTET STRING key, ... }.
 * Malformed: CL_ERR_BAD_DATA; an algorithm or curve not served:
 * CL_ERR_NOT_SUPPORTED; an EC private value not of the curve's key length,
 * zero or not below the order: CL_ERR_BAD_DATA. */
ClErrorCode Pkcs8ToKeyBlob(const DerNode* pkcs8Node, KeyBlob* keyBlob);

/* The key type of a PKCS#8 key AlgorithmIdentifier: KEY_TYPE_RSA, SM2 or a
 * built-in curve, named or given by explicit SEC 1 parameters (version 1
 * to 3; p, order and cofactor as positive minimal INTEGERs; a and b of p's
 * byte length, an optional seed; an uncompressed base point) equal to the
 * curve's. CL_ERR_BAD_DATA for malformed shapes, a missing curve;
 * CL_ERR_NOT_SUPPORTED for other algorithms, binary fields, a compressed
 * base point, explicit parameters matching no built-in curve. */
ClErrorCode Pkcs8KeyType(const DerNode* algId, KeyType* keyType);

#endif
