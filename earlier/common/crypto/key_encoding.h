/* The earlier library's KeyBlob records (key_blob.h) and the DER forms of
 * keys: RSAPublicKey, the PKCS#1 private key (version 02 01 00), the SM2
 * point 04 || X || Y and the SM2 private key as a bare INTEGER d, and
 * SubjectPublicKeyInfo. RSA and SM2 only; the key type is taken from the
 * data.
 *
 * Outputs follow the size-query rule (bytes.h): a null output gives the
 * needed size, a short one CL_ERR_BUFFER_TOO_SMALL with the needed size and
 * nothing written. Readers check every element against the bytes that
 * remain: one that runs past them is CL_ERR_BAD_DATA. Private key
 * material is wiped from every work area. */
#ifndef COMMON_CRYPTO_KEY_ENCODING_H
#define COMMON_CRYPTO_KEY_ENCODING_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/key_blob.h"

/* Largest outputs, for callers' buffers. */
#define KEY_PUBLIC_DER_MAX  1024u /* RSAPublicKey of a 2048-bit key: 270 */
#define KEY_PRIVATE_DER_MAX 2048u /* PKCS#1 private key of a 2048-bit key: under 1,200 */

/* Flat readers, as in the newer library. DerSkipTlv steps over the TLV at
 * *pos (within *remaining) when its tag is tag, else CL_ERR_BAD_DATA.
 * DerReadUInteger reads the INTEGER at *pos, drops its leading zero bytes
 * and copies the rest into out (capacity in *capacity, replaced by the
 * length; more: CL_ERR_BUFFER_TOO_SMALL); both move *pos past the TLV. */
ClErrorCode DerSkipTlv(const uint8_t** pos, uint32_t* remaining, uint16_t tag);
ClErrorCode DerReadUInteger(const uint8_t** pos, uint32_t* remaining, uint8_t* out, uint32_t* capacity);

/* An RSAPublicKey that is the whole input into a cleared record: a
 * SEQUENCE of exactly two INTEGERs, neither empty nor negative, each at most
 * 256 bytes after one leading zero byte is dropped; n of at least
 * minModulusContent content bytes (before the drop). Else CL_ERR_BAD_DATA
 * with the record cleared. */
ClErrorCode RsaPublicDerToKeyBlob(const uint8_t* key, uint32_t length, uint32_t minModulusContent,
                                  KeyBlob* keyBlob);

/* A DER SubjectPublicKeyInfo buffer: a SEQUENCE within length bytes, its
 * AlgorithmIdentifier stepped over unread, then a BIT STRING whose first
 * content byte is 0; the rest of its content goes to PublicDerToKeyBlob.
 * Null arguments: CL_ERR_INVALID_PARAM; else CL_ERR_BAD_DATA, the record
 * cleared. */
ClErrorCode SpkiDerToKeyBlob(const uint8_t* der, uint32_t length, KeyBlob* keyBlob);

/* The public key of an attribute set node: [0] (0xA0) of attributes, each a
 * SEQUENCE of exactly an OID and a SET. The first attribute
 * 1.2.840.113549.1.9.7 gives its SET's first element to SpkiToKeyBlob,
 * whose result is returned (an empty SET: CL_ERR_BAD_DATA). An empty [0], or
 * one without that attribute: success with the record cleared. Another tag
 * or a malformed attribute: CL_ERR_BAD_DATA; an attribute of more than two
 * elements: CL_ERR_BUFFER_TOO_SMALL. */
ClErrorCode AttrSetToKeyBlob(const DerNode* node, KeyBlob* keyBlob);

/* A bare public key into a cleared record, the type from the data: a
 * SEQUENCE is an RSAPublicKey (two INTEGERs filling it, n and e each at
 * most 256 bytes after one leading zero byte is dropped, neither empty);
 * 04 || X || Y of 65 bytes is an SM2 point. The whole input must be the
 * key. Anything else: CL_ERR_BAD_DATA; null arguments:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode PublicDerToKeyBlob(const uint8_t* key, uint32_t length, KeyBlob* keyBlob);

/* RSA: the RSAPublicKey of n (keyLength bytes) and e (exponentLength
 * bytes), both 1 to 256 (else CL_ERR_INVALID_PARAM); every other key type:
 * 04 || X || Y from the SM2 fields, 32 bytes each (65 bytes).
 * Size-query rule on out/outLength. */
ClErrorCode KeyBlobToPublicDer(const KeyBlob* keyBlob, uint8_t* out, uint32_t* outLength);

/* RSA only: the PKCS#1 private-key SEQUENCE (version 0, n and d of
 * keyLength bytes, e of exponentLength bytes, p, q, dP, dQ, qInv of
 * keyLength/2 bytes; keyLength 2 to 256 and exponentLength 1 to 256, else
 * CL_ERR_INVALID_PARAM). Any other key type: CL_ERR_NOT_SUPPORTED, nothing
 * written. Size-query rule on out/outLength. */
ClErrorCode KeyBlobToPrivateDer(const KeyBlob* keyBlob, uint8_t* out, uint32_t* outLength);

/* A private key into the record:
 *   a SEQUENCE: the PKCS#1 RSA private key, version 0 and eight INTEGERs
 *     filling it, replacing the whole record; n gives keyLength, e exponentLength; d is right-aligned
 *     to keyLength bytes, p, q, dP, dQ, qInv each to keyLength/2 bytes.
 *     A value longer than its field (256 bytes for n, e, d, 128 for the
 *     others): CL_ERR_BUFFER_TOO_SMALL; d longer than keyLength or a CRT
 *     value longer than keyLength/2: CL_ERR_BAD_DATA.
 *   an INTEGER: the SM2 d (at most 32 bytes after one leading zero byte,
 *     else CL_ERR_BAD_DATA), right-aligned; keyType SM2, keyLength 32,
 *     the record's point left as it is (a caller may have put it there).
 * The element must be the whole input. Any other failure: CL_ERR_BAD_DATA;
 * on every failure the record is wiped. Null arguments or length 0:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode PrivateDerToKeyBlob(const uint8_t* der, uint32_t length, KeyBlob* keyBlob);

#endif
