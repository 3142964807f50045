/* SM4 (GB/T 32907-2016): 128-bit block and key, ECB and CBC over whole
 * blocks in both directions. The cipher behind CipherCrypt's CIPHER_SM4.
 *
 * Round keys and chain values live on the stack of one call and are wiped
 * before it returns. The caller's IV is never written. */
#ifndef COMMON_CRYPTO_SM4_H
#define COMMON_CRYPTO_SM4_H

#include <stdint.h>
#include "common/base/error_codes.h"

#define SM4_BLOCK_SIZE 16u
#define SM4_KEY_SIZE   16u
#define SM4_ROUNDS     32u

/* mode: CIPHER_MODE_ECB (0) or CIPHER_MODE_CBC (1); direction:
 * CIPHER_ENCRYPT (0) or CIPHER_DECRYPT (1). key holds 16 bytes; iv one block,
 * read in CBC only (null means zeros). in and out may be the same buffer:
 * decryption runs from the last block to the first, so every input block is
 * read before its place is written.
 * Writes length bytes and sets *outLength = length; answers 0.
 * CL_ERR_INVALID_PARAM (nothing written): key, in, out or outLength null,
 * length 0 or not a multiple of 16, mode or direction other than 0 or 1. */
ClErrorCode Sm4Crypt(uint32_t mode, uint32_t direction, const uint8_t* key, const uint8_t* iv,
                     const uint8_t* in, uint32_t length, uint8_t* out, uint32_t* outLength);

/* The 32 round keys of key (16 bytes), in reverse order when direction is 1
 * (decryption). The caller wipes them. */
void Sm4KeySchedule(const uint8_t* key, uint32_t direction, uint32_t* roundKeys);

/* One block (in and out may be the same) through 32 rounds of roundKeys:
 * encryption or decryption, as the schedule was made. */
void Sm4Block(const uint32_t* roundKeys, const uint8_t* in, uint8_t* out);

/* F(X0, X1, X2, X3, rk) = X0 ^ T(X1 ^ X2 ^ X3 ^ rk). */
uint32_t Sm4Round(uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3, uint32_t rk);
/* T: the S-box on each byte, then L(B) = B ^ B<<<2 ^ B<<<10 ^ B<<<18 ^ B<<<24. */
uint32_t Sm4Transform(uint32_t x);
/* T' of the key schedule: the S-box, then L'(B) = B ^ B<<<13 ^ B<<<23. */
uint32_t Sm4KeyTransform(uint32_t x);

#endif
