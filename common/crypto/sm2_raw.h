/* SM2 on raw key bytes: key pairs, signatures over digests and messages,
 * the Z value, encryption and decryption in both ciphertext layouts, and
 * the streamed encryption's entry point.
 *
 * X, Y and d are 32-byte big-endian values; signatures r || s (32 bytes
 * each). Ciphertexts are C1 || C3 || C2 (SM2_LAYOUT_C1C3C2, the default) or
 * C1 || C2 || C3 (SM2_LAYOUT_C1C2C3), input length + 96 bytes
 * (sm2_encryption.h). Outputs with an in/out length follow the size-query
 * rule (bytes.h). Work copies of d, digests and plaintexts are wiped. */
#ifndef COMMON_CRYPTO_SM2_RAW_H
#define COMMON_CRYPTO_SM2_RAW_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/sm2_encryption.h"

/* A new key pair. CL_ERR_INVALID_PARAM for nulls, CL_ERR_NO_MEMORY when no
 * SM2 key can be made, CL_ERR_BAD_DATA when generation fails (outputs then
 * zero). */
ClErrorCode Sm2NewKeyPair(uint8_t* d, uint8_t* x, uint8_t* y);
/* X, Y = d*G. CL_ERR_BAD_DATA for a d of 0 or not below n. */
ClErrorCode Sm2PublicFromPrivate(const uint8_t* d, uint8_t* x, uint8_t* y);

/* r || s over a 32-byte digest e. CL_ERR_INVALID_PARAM for nulls or a
 * refused d; CL_ERR_BAD_DATA when no signature is made. */
ClErrorCode Sm2SignDigest(const uint8_t* d, const uint8_t* digest, uint8_t* r, uint8_t* s);
/* 0 good, CL_ERR_VERIFY_FAILED bad; CL_ERR_INVALID_PARAM for nulls or a
 * point that is not on the curve. */
ClErrorCode Sm2VerifyDigest(const uint8_t* x, const uint8_t* y, const uint8_t* digest,
                            const uint8_t* r, const uint8_t* s);
/* e = SM3(Z || M) with Z of d's point and the default id, then signed: r || s
 * into sig (64 bytes, which the caller provides), *sigLength = 64. Every
 * pointer and a nonzero length required (CL_ERR_INVALID_PARAM). */
ClErrorCode Sm2SignMessage(const uint8_t* d, const uint8_t* message, uint32_t messageLength,
                           uint8_t* sig, uint32_t* sigLength);
/* Z of a NUL-terminated user id (null or empty: the default id) and the
 * point X, Y into 32 bytes (Sm2ComputeZFromXY's codes). */
ClErrorCode Sm2GetZ(const char* userId, const uint8_t* x, const uint8_t* y, uint8_t* z);

/* Sm2EncryptEx with SM2_LAYOUT_C1C3C2. */
ClErrorCode Sm2PublicEncrypt(const uint8_t* x, const uint8_t* y, const uint8_t* input,
                             uint32_t inputLength, uint8_t* out, uint32_t* outLength);
/* Encrypts to input length + 96 bytes in the layout. CL_ERR_INVALID_PARAM
 * for a layout other than 1 or 2, null x, y, input or outLength, length 0;
 * CL_ERR_BAD_DATA for a point that is not on the curve, a length above
 * SM2_MAX_MESSAGE or a failed encryption (the output then cleared). */
ClErrorCode Sm2EncryptEx(const uint8_t* x, const uint8_t* y, const uint8_t* input,
                         uint32_t inputLength, uint8_t* out, uint32_t* outLength,
                         uint32_t layout);
/* Decrypts a ciphertext of the layout to input length - 96 bytes.
 * CL_ERR_INVALID_PARAM for a layout other than 1 or 2, null d, input or
 * outLength, a length below 96, a d of 0 or not below n; CL_ERR_NO_MEMORY
 * for the rearranged copy; CL_ERR_BAD_DATA when the decryption fails (C1
 * off the curve, another C3, a length above SM2_MAX_MESSAGE + 96): the
 * output is then all zero for the plaintext's length. */
ClErrorCode Sm2DecryptEx(const uint8_t* d, const uint8_t* input, uint32_t inputLength,
                         uint8_t* out, uint32_t* outLength, uint32_t layout);
/* Decrypts as C1 || C3 || C2 and, when that fails, as C1 || C2 || C3; the
 * second attempt's result. */
ClErrorCode Sm2PrivateDecrypt(const uint8_t* d, const uint8_t* input, uint32_t inputLength,
                              uint8_t* out, uint32_t* outLength);

/* Sm2StreamEncrypt with the point and the final flag first. */
ClErrorCode Sm2StreamEncryptCall(const uint8_t* x, const uint8_t* y, int final,
                                 Sm2StreamState* state, const uint8_t* input,
                                 uint32_t inputLength, uint8_t* out, uint32_t* outLength);

#endif
