/* CryptoAPI RSA key blobs (PUBLICKEYBLOB, PRIVATEKEYBLOB: BLOBHEADER,
 * RSAPUBKEY, little-endian numbers) into KeyBlob records, and the name
 * comparison of the CryptoAPI import.
 *
 * Layout read: bType, bVersion, reserved (u16), aiKeyAlg (u32); magic
 * "RSA1"/"RSA2", bitlen, pubexp (u32 each); then the modulus (bitlen/8
 * bytes) and, in a private blob, prime1, prime2, exponent1, exponent2,
 * coefficient (bitlen/16 each) and the private exponent (bitlen/8).
 * Into the KeyBlob: keyLength = bitlen/8, e as big-endian bytes without
 * leading zeros, the numbers byte-reversed into n, p, q, dP, dQ, qInv, d.
 *
 * Results are CryptoAPI codes: NTE_BAD_VER (version not 2), NTE_BAD_TYPE
 * (neither 6 nor 7), NTE_BAD_ALGID (not CALG_RSA_SIGN or CALG_RSA_KEYX),
 * NTE_BAD_DATA (wrong magic, a non-zero reserved field, a bit length that
 * is not a multiple of 16 from 16 to CAPI_RSA_MAX_BITS, an exponent of 0, a
 * blob shorter than its bit length needs); CL_ERR_INVALID_PARAM for null
 * arguments.
 * The record is zero-filled first and wiped again on every failure. */
#ifndef COMMON_CRYPTO_CAPI_KEY_BLOB_H
#define COMMON_CRYPTO_CAPI_KEY_BLOB_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/key_blob.h"

/* The largest key the record's RSA view holds. */
#define CAPI_RSA_MAX_BITS (KEY_BLOB_RSA_MAX * 8u)

/* A blob of either type. */
ClErrorCode KeyBlobFromCapiBlob(const uint8_t* blob, uint32_t blobSize, KeyBlob* keyBlob);

/* A blob whose type the caller knows (isPrivate 1: PRIVATEKEYBLOB); the
 * version and type bytes are not looked at. */
ClErrorCode KeyBlobFromCapiKey(const uint8_t* blob, uint32_t blobSize, int isPrivate, KeyBlob* keyBlob);

/* 0 when both name blobs have the same size and bytes, else -1. */
int CapiNameEqual(uint32_t size1, const uint8_t* bytes1, uint32_t size2, const uint8_t* bytes2);

#endif
