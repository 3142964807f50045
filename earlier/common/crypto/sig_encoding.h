/* Signatures of the earlier library between the raw form and DER. SM2
 * signatures are r || s with 32-byte halves; their DER form is SEQUENCE
 * {INTEGER r, INTEGER s}. An RSA signature is its bytes.
 *
 * Outputs follow the size-query rule (bytes.h): a null output gives the
 * needed size, a short one CL_ERR_BUFFER_TOO_SMALL with the needed size and
 * nothing written. */
#ifndef COMMON_CRYPTO_SIG_ENCODING_H
#define COMMON_CRYPTO_SIG_ENCODING_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/key_blob.h"

#define SIG_SM2_RAW_SIZE 64u

/* The DER SEQUENCE of a 64-byte r || s (any other length: CL_ERR_BAD_DATA).
 * Null raw or outLength: CL_ERR_INVALID_PARAM. */
ClErrorCode SigRawToDer(const uint8_t* raw, uint32_t length, uint8_t* out, uint32_t* outLength);

/* The 64-byte r || s of a DER SEQUENCE {INTEGER r, INTEGER s} that is the
 * whole input, the two INTEGERs filling it: each INTEGER has
 * 1 to 33 content bytes, and a 33rd must be a leading 00; each is
 * right-aligned in its 32-byte half. Anything else: CL_ERR_BAD_DATA. Null
 * der or outLength: CL_ERR_INVALID_PARAM. */
ClErrorCode SigDerToSm2Raw(const uint8_t* der, uint32_t length, uint8_t* out, uint32_t* outLength);

/* The signature in a certificate's or a SignerInfo's BIT STRING node: a
 * primitive BIT STRING of at least 64 content bytes with the unused-bits
 * byte (else CL_ERR_BAD_DATA). For KEY_TYPE_SM2 the bytes after it are
 * decoded by SigDerToSm2Raw; for every other type they are the signature,
 * copied whole. Null node or outLength: CL_ERR_INVALID_PARAM. */
ClErrorCode SigBitStringToRaw(const DerNode* bitString, KeyType keyType, uint8_t* out, uint32_t* outLength);

#endif
