/* Algorithm OIDs and the library's own ids, both ways: key types and hashes
 * of signature and key algorithms, ciphers of password-based encryption and
 * bare ciphers. OIDs are compared as their dotted text. */
#ifndef COMMON_CRYPTO_ALGORITHM_MAP_H
#define COMMON_CRYPTO_ALGORITHM_MAP_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"
#include "common/crypto/der_node.h"
#include "common/crypto/hash.h"
#include "common/crypto/key_blob.h"

/* The key type OidToAlgorithm gives for the wrapped-key cipher OID
 * 1.3.6.1.4.1.4929.1.7 of the library's wrapped private keys. */
#define KEY_TYPE_WRAPPED_KEY_CIPHER 4u

/* The dotted OID of a key type and hash into text (textSize bytes):
 *   RSA:   NONE rsaEncryption, MD5, SHA-1, SHA-256/384/512 with RSA, SM3 with RSA
 *   SM2:   NONE 1.2.156.10197.1.301.1, SM3 1.2.156.10197.1.501
 *   other curves (KEY_TYPE_ECC_FLAG): NONE 1.2.840.10045.4.3, ecdsa-with-SHA1,
 *          -SHA256, -SHA384, -SHA512
 *   any other key type: the hash's own OID, for hashes with a DigestInfo
 *          prefix (MD5, SHA-1, SHA-2, SM3, SHA-3).
 * A pair of the first three groups not listed: CL_ERR_INVALID_PARAM; a hash
 * without a prefix in the last: CL_ERR_NOT_FOUND; text that does not fit:
 * CL_ERR_BUFFER_TOO_SMALL (nothing cut); null text or size 0:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode SigAlgOid(KeyType keyType, HashId hashId, char* text, uint32_t textSize);

/* The OID of a digest, read from its DigestInfo prefix, into text
 * (textSize bytes; null text or textSize 0 is the caller's fault). No
 * prefix: CL_ERR_NOT_FOUND; text that does not fit: CL_ERR_BUFFER_TOO_SMALL. */
ClErrorCode DigestOid(HashId hashId, char* text, uint32_t textSize);

/* The key type and hash of an algorithm OID node (both written on success):
 * rsaEncryption, the RSA signature OIDs, SM2 (1.2.156.10197.1.301 and its
 * .1, .2, .3), SM2 with SM3, the digests, ecPublicKey and the ECDSA
 * signatures (KEY_TYPE_ECC_ANY), the named curves (their key types) and the
 * wrapped-key cipher. An OID not among them, or a node that is not a valid
 * OID: CL_ERR_BAD_DATA; null outputs: CL_ERR_INVALID_PARAM. */
ClErrorCode OidToAlgorithm(const DerNode* oidNode, KeyType* keyType, HashId* hashId);

/* An AlgorithmIdentifier node: OidToAlgorithm of its OID; KEY_TYPE_ECC_ANY
 * is replaced by the curve its parameter OID names (SM2 or a built-in
 * curve; a parameter OID of anything else: CL_ERR_BAD_DATA with *keyType
 * left KEY_TYPE_ECC_ANY), or by KEY_TYPE_NONE when there is no parameter
 * OID. Not a SEQUENCE with an OID first: CL_ERR_BAD_DATA. */
ClErrorCode DerReadAlgorithmId(const DerNode* algId, KeyType* keyType, HashId* hashId);

/* SEQUENCE { OID oidText, params } written flat: params are paramsSize bytes
 * already encoded (null: NULL, 05 00). Size-query rule on out/outSize. */
ClErrorCode DerEncodeAlgorithmId(const char* oidText, const uint8_t* params, uint32_t paramsSize,
                                 uint8_t* out, uint32_t* outSize);

/* The hash and cipher of a password-based encryption OID (PKCS#12, PKCS#5)
 * or the cipher and mode of a bare cipher OID (AES, DES, 3DES); *cbc is set
 * to 1 before the lookup (0 for the ECB OIDs). Unknown: CL_ERR_BAD_DATA. */
ClErrorCode OidToCipher(const DerNode* oidNode, HashId* hashId, CipherId* cipherId, uint32_t* cbc);

#endif
