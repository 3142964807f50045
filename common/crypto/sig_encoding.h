/* Elliptic-curve signatures between the raw pair r || s (both halves of one
 * length) and the DER SEQUENCE { INTEGER r, INTEGER s } in which they travel
 * in certificates and PKCS#7, and signature BIT STRINGs into the raw form of
 * a key type.
 *
 * Outputs follow the size-query rule (bytes.h): a null output gives the
 * needed size, a short one CL_ERR_BUFFER_TOO_SMALL with the needed size and
 * nothing written. A null length pointer is CL_ERR_INVALID_PARAM. DER input
 * is read strictly: every TLV must lie within what remains of its parent
 * and of the input, with minimal lengths; bytes after the SEQUENCE are
 * refused. Nothing is written on failure. */
#ifndef COMMON_CRYPTO_SIG_ENCODING_H
#define COMMON_CRYPTO_SIG_ENCODING_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/key_blob.h"

struct DerNode;

/* Largest raw signature (two 256-byte halves). */
#define SIG_RAW_MAX 512u

/* r || s (length nonzero, even, at most 512; else CL_ERR_BAD_DATA) as the
 * DER SEQUENCE of two INTEGERs: leading zero bytes of each half dropped, a
 * 00 put before a half whose top bit is set. Null raw: CL_ERR_INVALID_PARAM. */
ClErrorCode SigRawToDer(const uint8_t* raw, uint32_t length, uint8_t* out, uint32_t* outLength);

/* The DER SEQUENCE back to r || s: each INTEGER's content of 1 to 257 bytes,
 * at most 256 once one leading zero byte is dropped (CL_ERR_BAD_DATA); the
 * shorter value right-aligned with zeros to the longer one's length h, 2h
 * bytes out. */
ClErrorCode SigDerToRaw(const uint8_t* der, uint32_t length, uint8_t* out, uint32_t* outLength);

/* r || s with halves right-aligned in halves of halfLength bytes (2 x
 * halfLength out). halfLength 0 or above 256, or null raw:
 * CL_ERR_INVALID_PARAM; length zero, odd, or above 2 x halfLength:
 * CL_ERR_BAD_DATA. */
ClErrorCode SigRawResize(uint32_t halfLength, const uint8_t* raw, uint32_t length, uint8_t* out,
                         uint32_t* outLength);

/* SigDerToRaw, then SigRawResize to halfLength. */
ClErrorCode SigDerToRawFixed(const uint8_t* der, uint32_t length, uint32_t halfLength, uint8_t* out,
                             uint32_t* outLength);

/* SigDerToRawFixed with halves of 32 bytes: a 64-byte SM2 signature. */
ClErrorCode SigDerToSm2Raw(const uint8_t* der, uint32_t length, uint8_t* out, uint32_t* outLength);

/* A signature BIT STRING node (at most 1024 bytes of signature) in the raw
 * form of keyType: RSA as it is; SM2 and the built-in curves r || s with
 * halves of the curve's key length; other types through SigDerToRaw. */
ClErrorCode SigBitStringToRaw(const struct DerNode* bitString, KeyType keyType, uint8_t* out, uint32_t* outLength);

#endif
