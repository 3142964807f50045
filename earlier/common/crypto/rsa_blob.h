/* PKCS#1 v1.5 operations on RSA keys held as CryptoAPI key blobs
 * (PUBLICKEYBLOB, PRIVATEKEYBLOB; read by capi_key_blob.h, so a blob of
 * another version, type or algorithm, over 2048 bits, or shorter than its
 * bit length needs is refused), and the non-zero filler of the encryption.
 *
 * The blob operations answer 1 on success and 0 on failure. Outputs follow
 * the size-query rule: a null output sets *outputLength to the size and
 * answers 1; a *outputLength below the size sets it and answers 0, nothing
 * written. The key read from the blob, the padded blocks and the recovered
 * message are wiped when done with. */
#ifndef EARLIER_COMMON_CRYPTO_RSA_BLOB_H
#define EARLIER_COMMON_CRYPTO_RSA_BLOB_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* Hash kinds of RsaBlobSign. */
#define RSA_BLOB_HASH_MD5    0u  /* 16-byte digest */
#define RSA_BLOB_HASH_SHA1   1u  /* 20 */
#define RSA_BLOB_HASH_SHA256 2u  /* 32 */

/* 00 02, non-zero random filler, 00, input, raised to e: a public or private
 * blob; the input at most modulus bytes - 11 long. */
int RsaBlobEncrypt(const uint8_t* blob, uint32_t blobSize, const uint8_t* input, uint32_t inputLength,
                   uint8_t* output, uint32_t* outputLength);
/* The CRT private operation of a private blob on an input of modulus
 * bytes; the block must be 00 02, at least eight non-zero bytes, 00; the
 * output is what follows (a size query decrypts too). */
int RsaBlobDecrypt(const uint8_t* blob, uint32_t blobSize, const uint8_t* input, uint32_t inputLength,
                   uint8_t* output, uint32_t* outputLength);
/* 00 01, FF filler, 00, the DigestInfo prefix and the digest of hashKind,
 * signed with a private blob: modulus bytes out. */
int RsaBlobSign(const uint8_t* blob, uint32_t blobSize, uint32_t hashKind, const uint8_t* digest,
                uint8_t* output, uint32_t* outputLength);

/* length random bytes, none of them zero, from the system's generator.
 * CL_ERR_INVALID_PARAM for null or length 0; CL_ERR_RANDOM_FAILED (buffer
 * cleared) when no random bytes can be had. */
ClErrorCode RsaRandomNonZero(uint8_t* out, uint32_t length);

#endif
