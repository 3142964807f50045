/* DES (FIPS 46-3) and its triple form, encrypt-decrypt-encrypt with two keys
 * (K1, K2, K1) or three (K1, K2, K3): ECB and CBC over whole 8-byte blocks in
 * both directions. The ciphers behind CipherCrypt's CIPHER_DES,
 * CIPHER_3DES_2KEY and CIPHER_3DES_3KEY. Also the byte helper BytesToUint32.
 *
 * The parity bit of every key byte is ignored. Key schedules and chain values
 * live on the stack of one call and are wiped before it returns. The
 * caller's IV is never written. */
#ifndef COMMON_CRYPTO_DES_H
#define COMMON_CRYPTO_DES_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"

#define DES_BLOCK_SIZE 8u
#define DES_KEY_SIZE   8u
#define DES_ROUNDS     16u

/* id: CIPHER_DES (key 8 bytes), CIPHER_3DES_2KEY (16: K1 K2, K3 = K1) or
 * CIPHER_3DES_3KEY (24: K1 K2 K3). mode CIPHER_MODE_ECB (0) or
 * CIPHER_MODE_CBC (1); direction CIPHER_ENCRYPT (0) or CIPHER_DECRYPT (1).
 * iv holds 8 bytes, read in CBC only (null means zeros). in and out may be
 * the same buffer (decryption runs from the last block to the first).
 * Writes length bytes, sets *outLength = length and answers 0.
 * CL_ERR_INVALID_PARAM (nothing written): another id, key, in, out or
 * outLength null, length 0 or not a multiple of 8, mode or direction other
 * than 0 or 1. */
ClErrorCode DesCrypt(CipherId id, uint32_t mode, uint32_t direction, const uint8_t* key,
                     const uint8_t* iv, const uint8_t* in, uint32_t length, uint8_t* out,
                     uint32_t* outLength);

/* Single DES in ECB over length bytes. A key shorter than 8 bytes is filled
 * with zero bytes to 8, a longer one is cut to 8. in and out may be the same
 * buffer. Whole blocks only: a length that is not a multiple of 8 gives
 * CL_ERR_BAD_LENGTH and nothing is written. CL_ERR_INVALID_PARAM for a null
 * key, in or out or a length of 0. */
ClErrorCode DesEcbEncrypt(const uint8_t* key, uint32_t keyLength, const uint8_t* in,
                          uint32_t length, uint8_t* out);
ClErrorCode DesEcbDecrypt(const uint8_t* key, uint32_t keyLength, const uint8_t* in,
                          uint32_t length, uint8_t* out);

/* The sixteen 48-bit round keys of an 8-byte key (PC-1, the shift schedule,
 * PC-2), each in the low 48 bits of a word, first round first. The caller
 * wipes them. */
void DesRoundKeys(const uint8_t* key, uint64_t* roundKeys);

/* The big-endian value of length bytes. 0 when length is 0, bytes is null or
 * the value needs more than 32 bits; leading zero bytes are allowed in any
 * number (00 00 00 01 00 01 is 65537; 01 00 00 00 00 is 0). */
uint32_t BytesToUint32(const uint8_t* bytes, uint32_t length);

#endif
