/* Algorithm OIDs of the earlier library and its own ids: the key type and
 * hash of signature and key algorithms, the two cipher OIDs, signature
 * OIDs of a key type and hash. OIDs are compared as their dotted text.
 *
 * The earlier map knows RSA and SM2 only: the elliptic-curve public-key OID
 * is read as SM2, and there are no named curves, no ECDSA OIDs and no
 * password-based encryption OIDs. */
#ifndef COMMON_CRYPTO_ALGORITHM_MAP_H
#define COMMON_CRYPTO_ALGORITHM_MAP_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"
#include "common/crypto/der_node.h"
#include "common/crypto/hash.h"
#include "common/crypto/key_blob.h"

/* The dotted signature OID of a key type and hash into text (textSize
 * bytes, NUL included):
 *   RSA:  NONE rsaEncryption, MD5, SHA-1, SHA-256/384/512 with RSA, SM3 with
 *         RSA (1.2.156.10197.1.504); another hash: CL_ERR_INVALID_PARAM
 *   SM2:  NONE 1.2.156.10197.1.301, SM3 1.2.156.10197.1.501; another hash:
 *         CL_ERR_INVALID_PARAM
 *   any other key type: the digest's own OID (SM3 1.2.156.10197.1.401,
 *         MD5, SHA-1, SHA-256/384/512); another hash: CL_ERR_NOT_FOUND.
 * Text that does not fit: CL_ERR_BUFFER_TOO_SMALL (nothing cut); null text
 * or size 0: CL_ERR_INVALID_PARAM. */
ClErrorCode SigAlgOid(KeyType keyType, HashId hashId, char* text, uint32_t textSize);

/* The OID of a digest, read from its DigestInfo prefix, into text
 * (textSize bytes; null text or textSize 0 is the caller's fault). No
 * prefix: CL_ERR_NOT_FOUND; text that does not fit: CL_ERR_BUFFER_TOO_SMALL. */
ClErrorCode DigestOid(HashId hashId, char* text, uint32_t textSize);

/* The pair of an algorithm OID node from the earlier map (both written on
 * success): *keyType is a KeyType, or the CipherId for the two cipher OIDs
 * (1.3.6.1.4.1.4929.1.7 CIPHER_3DES_3KEY, 1.2.156.10197.1.301.3
 * CIPHER_SM4):
 *   1.2.840.113549.1.1.1 RSA/-     1.3.14.3.2.26 -/SHA-1
 *   1.2.156.10197.1.301 SM2/-      1.2.156.10197.1.401 -/SM3
 *   1.2.840.10045.2.1 SM2/-        1.2.840.113549.1.1.5 RSA/SHA-1
 *   1.3.14.3.2.29 RSA/SHA-1        1.2.840.113549.1.1.4 RSA/MD5
 *   1.2.840.113549.1.1.11/12/13 RSA/SHA-256/384/512
 *   1.2.156.10197.1.501 SM2/SM3    1.2.156.10197.1.504 RSA/SM3
 *   1.2.840.113549.2.5 -/MD5       2.16.840.1.101.3.4.2.1/2/3 -/SHA-256/384/512
 * Any other OID, or a node that is not a valid OID: CL_ERR_BAD_DATA; null
 * outputs: CL_ERR_INVALID_PARAM. */
ClErrorCode OidToAlgorithm(const DerNode* oidNode, KeyType* keyType, HashId* hashId);

/* OidToAlgorithm of an AlgorithmIdentifier's OID; its parameters are not
 * read. Not a SEQUENCE with an OID first: CL_ERR_BAD_DATA. */
ClErrorCode DerReadAlgorithmId(const DerNode* algId, KeyType* keyType, HashId* hashId);

/* SEQUENCE { OID oidText, params } written flat: params are paramsSize bytes
 * already encoded (null: NULL, 05 00). Size-query rule on out/outSize. */
ClErrorCode DerEncodeAlgorithmId(const char* oidText, const uint8_t* params, uint32_t paramsSize,
                                 uint8_t* out, uint32_t* outSize);

#endif
