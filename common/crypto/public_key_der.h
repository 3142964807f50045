/* Public keys as DER trees: the key algorithm identifier and the key of a
 * KeyBlob as nodes, and a SubjectPublicKeyInfo read into a KeyBlob. */
#ifndef COMMON_CRYPTO_PUBLIC_KEY_DER_H
#define COMMON_CRYPTO_PUBLIC_KEY_DER_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/hash.h"
#include "common/crypto/key_blob.h"

/* The named-curve OID of a built-in curve other than SM2 into text
 * (textSize bytes; 20 hold every one). Other types: CL_ERR_INVALID_PARAM;
 * a short text: CL_ERR_BUFFER_TOO_SMALL. */
ClErrorCode DerCurveOid(KeyType keyType, char* text, uint32_t textSize);

/* The AlgorithmIdentifier of a key: RSA: SigAlgOid(RSA, hashId) with NULL
 * parameters; SM2: ecPublicKey with the SM2 curve OID; other curves:
 * ecPublicKey with DerCurveOid. *out is cleared first. Types without an OID:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode DerNewKeyAlgorithmId(KeyType keyType, HashId hashId, DerNode** out);

/* The public key of a KeyBlob: RSA SEQUENCE { INTEGER n, INTEGER e }; SM2 and
 * other curves a BIT STRING 04 || X || Y with field-length coordinates.
 * Lengths the record's view cannot hold or that disagree with the curve,
 * and other types: CL_ERR_INVALID_PARAM; coordinates whose bytes beyond the
 * field length are not zero: CL_ERR_BAD_DATA. */
ClErrorCode DerNewPublicKey(const KeyBlob* keyBlob, DerNode** out);

/* A SubjectPublicKeyInfo node (SEQUENCE { AlgorithmIdentifier, BIT STRING })
 * into keyBlob: the algorithm gives the key type (DerReadAlgorithmId), the
 * BIT STRING the key (PublicDerToKeyBlobTyped), whose type must be the
 * algorithm's. Not a SEQUENCE or fewer than two elements: CL_ERR_BAD_DATA;
 * more: CL_ERR_BUFFER_TOO_SMALL; errors of the steps pass through. On
 * failure the record is cleared. */
ClErrorCode SpkiToKeyBlob(const DerNode* spki, KeyBlob* keyBlob);
/* The BIT STRING step alone: its bytes (at most 4096) read as a key of
 * keyType. */
ClErrorCode SpkiKeyToKeyBlob(const DerNode* bitString, KeyType keyType, KeyBlob* keyBlob);

#endif
