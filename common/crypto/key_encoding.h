/* Keys between their DER forms and KeyBlob records: public keys
 * (SubjectPublicKeyInfo, RSAPublicKey, points) and private keys (the PKCS#1
 * RSA private-key structure and a bare INTEGER d for SM2), with the flat
 * readers of INTEGERs and TLVs they walk with. Outputs follow the
 * size-query rule (bytes.h). Every TLV read lies within what remains of the
 * input.
 *
 * RSA keys travel as RSAPublicKey SEQUENCE { INTEGER n, INTEGER e }; SM2
 * and other elliptic-curve keys as the uncompressed point 04 || X || Y with
 * coordinates of the curve's field length (65 bytes for SM2; 57 for
 * secp224k1, whose order is a byte longer than its field). In a KeyBlob
 * each coordinate has the curve's key length (its order's byte length),
 * right-aligned. */
#ifndef COMMON_CRYPTO_KEY_ENCODING_H
#define COMMON_CRYPTO_KEY_ENCODING_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/key_blob.h"

/* The key length (bytes of the group order) and field length of SM2 or a
 * built-in curve; CL_ERR_NOT_SUPPORTED for other key types and when the
 * curve table is not built (LibInit). Outputs may be null. */
ClErrorCode KeyCurveLengths(KeyType keyType, uint32_t* keyBytes, uint32_t* fieldBytes);

/* Fills keyBlob (cleared first) from the key bytes of keyType:
 *   KEY_TYPE_RSA: exactly one RSAPublicKey TLV whose first two elements are
 *     non-negative INTEGERs; n and e without one leading zero byte, at most
 *     512 bytes each, into n/keyLength and e/exponentLength;
 *   KEY_TYPE_SM2 and built-in curves: a point 04 || X || Y of field-length
 *     coordinates, or of key-length ones whose extra leading bytes are zero;
 *     keyLength = the curve's key length.
 * Null pointers or length 0: CL_ERR_INVALID_PARAM. Anything else, including
 * other key types: CL_ERR_BAD_DATA, with the record left cleared. */
ClErrorCode PublicDerToKeyBlobTyped(const uint8_t* key, uint32_t length, KeyType keyType, KeyBlob* keyBlob);

/* As the typed form with the type found from the bytes: exactly 65 bytes
 * starting with 04 are an SM2 point; otherwise one complete TLV (filling
 * length) that is a SEQUENCE, read as an RSAPublicKey; anything else
 * CL_ERR_BAD_DATA. */
ClErrorCode PublicDerToKeyBlob(const uint8_t* key, uint32_t length, KeyBlob* keyBlob);

/* A SubjectPublicKeyInfo buffer (which must start with a SEQUENCE that fits
 * in it) into keyBlob: the key type from its AlgorithmIdentifier, the key
 * from its BIT STRING (at most 1024 bytes). CL_ERR_BAD_DATA for anything
 * malformed; errors of the steps pass through; the record is cleared first
 * and stays cleared on failure. */
ClErrorCode SpkiDerToKeyBlob(const uint8_t* der, uint32_t length, KeyBlob* keyBlob);
/* The key type of the AlgorithmIdentifier SEQUENCE at the start of buf
 * (AlgorithmIdToKeyType). CL_ERR_BAD_DATA unless it is a SEQUENCE within
 * length. */
ClErrorCode SpkiReadAlgorithm(const uint8_t* buf, uint32_t length, KeyType* keyType);
/* The key type of an AlgorithmIdentifier node: its OID, and for
 * ecPublicKey the named curve of its parameters (SM2 or a built-in curve).
 * CL_ERR_BAD_DATA for a node that is not a SEQUENCE with an OID first, an
 * ecPublicKey without a curve OID, or an OID that names no key. */
ClErrorCode AlgorithmIdToKeyType(const DerNode* algorithmId, KeyType* keyType);

/* The public key of a record: RSA the RSAPublicKey of n (keyLength 1 to 512
 * bytes) and e (exponentLength 1 to 512); SM2 04 || X || Y (keyLength 32);
 * other curves 04 || X || Y with coordinates of the curve's field length
 * (keyLength the curve's key length; bytes beyond the field must be zero,
 * else CL_ERR_BAD_DATA). Lengths out of range: CL_ERR_INVALID_PARAM; other
 * types: CL_ERR_NOT_SUPPORTED; null record or length: CL_ERR_INVALID_PARAM. */
ClErrorCode KeyBlobToPublicDer(const KeyBlob* keyBlob, uint8_t* out, uint32_t* outLength);

/* The private key of a record: RSA the PKCS#1 structure (version 0, n, e,
 * d, p, q, dP, dQ, qInv; keyLength 2 to 512, exponentLength 1 to 512); SM2
 * the INTEGER of d (keyLength 32). Other types: CL_ERR_NOT_SUPPORTED.
 * Work areas are wiped. */
ClErrorCode KeyBlobToPrivateDer(const KeyBlob* keyBlob, uint8_t* out, uint32_t* outLength);

/* A private key into keyBlob:
 *   a SEQUENCE: the PKCS#1 RSA private-key structure of version 0 (other
 *     versions, multi-prime keys among them: CL_ERR_BAD_DATA); n and e
 *     without leading zeros give keyLength and exponentLength, d is
 *     right-aligned to keyLength, p, q, dP, dQ, qInv to keyLength / 2;
 *   an INTEGER: an SM2 d (at most 32 bytes once one leading zero byte is
 *     dropped), right-aligned in a zero-filled d field; keyType 2,
 *     keyLength 32, the record's point left as it is.
 * Fields the key fills are written whole (zero past their length); on any
 * failure the whole record is wiped. Null pointers or length 0:
 * CL_ERR_INVALID_PARAM; anything malformed: CL_ERR_BAD_DATA. */
ClErrorCode PrivateDerToKeyBlob(const uint8_t* der, uint32_t length, KeyBlob* keyBlob);

/* Reads the INTEGER TLV at *pos (within *remaining bytes), moves both past
 * it, drops all leading zero bytes of its content and copies the rest to
 * out when it fits *capacity (CL_ERR_BUFFER_TOO_SMALL otherwise, the
 * position already moved); *capacity = the copied length. Another tag or a
 * TLV that does not fit: CL_ERR_BAD_DATA, nothing moved; null pointers:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode DerReadUInteger(const uint8_t** pos, uint32_t* remaining, uint8_t* out, uint32_t* capacity);
/* Moves *pos and *remaining past one TLV of the expected tag (another tag or
 * a TLV that does not fit: CL_ERR_BAD_DATA, nothing moved). */
ClErrorCode DerSkipTlv(const uint8_t** pos, uint32_t* remaining, uint16_t tag);

#endif
