/* Public keys of the earlier library as DER trees: the key's
 * AlgorithmIdentifier and its bare key, and reading a SubjectPublicKeyInfo
 * node into a KeyBlob. RSA and SM2 only. */
#ifndef COMMON_CRYPTO_PUBLIC_KEY_DER_H
#define COMMON_CRYPTO_PUBLIC_KEY_DER_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/hash.h"
#include "common/crypto/key_blob.h"

/* The AlgorithmIdentifier of a key, or of a signature with hashId:
 *   HASH_ALG_NONE: RSA SEQUENCE {rsaEncryption, NULL}; SM2 SEQUENCE
 *     {1.2.840.10045.2.1, OID 1.2.156.10197.1.301}; other key types
 *     CL_ERR_INVALID_PARAM.
 *   a hash: RSA the OID of SigAlgOid with NULL; SM2 with HASH_ALG_SM3
 *     1.2.156.10197.1.501 with NULL; any other key type with HASH_ALG_SHA1
 *     1.3.14.3.2.26 with NULL; every other pair CL_ERR_INVALID_PARAM.
 * Null out: CL_ERR_INVALID_PARAM; CL_ERR_NO_MEMORY. */
ClErrorCode DerNewKeyAlgorithmId(KeyType keyType, HashId hashId, DerNode** out);

/* The key of a SubjectPublicKeyInfo: RSA SEQUENCE {INTEGER n, INTEGER e}
 * (keyLength and exponentLength 1 to 256, else CL_ERR_INVALID_PARAM); every
 * other key type the BIT STRING of 04 || X || Y from the SM2 fields (32
 * bytes each). Null arguments: CL_ERR_INVALID_PARAM. */
ClErrorCode DerNewPublicKey(const KeyBlob* keyBlob, DerNode** out);

/* A SubjectPublicKeyInfo's BIT STRING node into a cleared record, the type
 * taken from the data: the BIT STRING's first content byte must be 0;
 * content of 66 bytes whose second byte is 04 is an SM2 point (keyLength
 * 32); content of more than 127 bytes is an RSAPublicKey: a SEQUENCE of
 * exactly two INTEGERs lying within it, n of at least 129 content bytes
 * (1024 bits) and e non-empty, each without one leading zero byte at most
 * 256 bytes (keyLength, exponentLength). Anything else: CL_ERR_BAD_DATA
 * with the record cleared. Null arguments: CL_ERR_INVALID_PARAM. */
ClErrorCode SpkiKeyToKeyBlob(const DerNode* bitString, KeyBlob* keyBlob);

/* A SubjectPublicKeyInfo node (SEQUENCE {AlgorithmIdentifier, BIT STRING})
 * into a cleared record: the key type from the earlier algorithm map, the
 * key by SpkiKeyToKeyBlob; a key whose type is not the algorithm's (so the
 * elliptic-curve OID passes only with an SM2 point), or any malformed part:
 * CL_ERR_BAD_DATA with the record cleared. */
ClErrorCode SpkiToKeyBlob(const DerNode* spki, KeyBlob* keyBlob);

#endif
