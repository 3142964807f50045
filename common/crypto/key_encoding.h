/* Public keys between their DER forms and KeyBlob records.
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

#endif
