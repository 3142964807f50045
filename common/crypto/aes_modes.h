/* AES (FIPS 197) in ECB and CBC over OpenSSL's AES key setup and block
 * functions, behind CipherCrypt's CIPHER_AES_128, _192 and _256; and an AES
 * CBC-MAC with three padding choices (AesMac).
 *
 * Key records and chain values live on the stack of one call and are wiped
 * before it returns. AesCrypt never writes the caller's IV. */
#ifndef COMMON_CRYPTO_AES_MODES_H
#define COMMON_CRYPTO_AES_MODES_H

#include <stdint.h>
#include <openssl/aes.h>
#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"

#define AES_MODES_BLOCK 16u

/* The answer of AesMac and AesCbcMacPadded when they refuse. */
#define AES_MAC_REFUSED 0xFFFFFFFFu

/* id: CIPHER_AES_128, CIPHER_AES_192 or CIPHER_AES_256 (16, 24 or 32 key
 * bytes). mode CIPHER_MODE_ECB (0) or CIPHER_MODE_CBC (1); direction
 * CIPHER_ENCRYPT (0) or CIPHER_DECRYPT (1). iv holds 16 bytes, read in CBC
 * only (null means zeros). in and out may be the same buffer.
 * Writes length bytes, sets *outLength = length and answers 0.
 * CL_ERR_INVALID_PARAM (nothing written): another id, key, in, out or
 * outLength null, length 0 or not a multiple of 16, mode or direction other
 * than 0 or 1. */
ClErrorCode AesCrypt(CipherId id, uint32_t mode, uint32_t direction, const uint8_t* key,
                     const uint8_t* iv, const uint8_t* in, uint32_t length, uint8_t* out,
                     uint32_t* outLength);

/* 0 when key, in, out and outLength are set and length is a non-zero
 * multiple of 16, else CL_ERR_INVALID_PARAM. iv is not checked (null is a
 * zero IV). */
ClErrorCode AesCheckArgs(const uint8_t* key, const uint8_t* iv, const uint8_t* in, uint32_t length,
                         const uint8_t* out, const uint32_t* outLength);

/* The encryption (decrypt 0) or decryption (decrypt 1) key record of key.
 * CL_ERR_INVALID_PARAM for a null key or schedule or bits other than 128,
 * 192, 256; CL_ERR_FAILED when OpenSSL refuses (schedule then wiped). */
ClErrorCode AesSetKey(const uint8_t* key, AES_KEY* schedule, uint32_t bits, uint32_t decrypt);
/* One block encrypted (decrypt 0) or decrypted (1); in and out may be one. */
void AesBlock(uint8_t* out, const uint8_t* in, const AES_KEY* schedule, uint32_t decrypt);

/* Each 16-byte block of in on its own. in and out may be the same buffer.
 * CL_ERR_INVALID_PARAM for a null pointer, bits other than 128, 192, 256, or
 * a length of 0 or not a multiple of 16 (nothing written). */
ClErrorCode AesEcbEncrypt(uint8_t* out, const uint8_t* in, uint32_t length, const uint8_t* key,
                          uint32_t bits);
ClErrorCode AesEcbDecrypt(uint8_t* out, const uint8_t* in, uint32_t length, const uint8_t* key,
                          uint32_t bits);
/* CBC over the blocks; chain (16 bytes) holds the IV on entry and the last
 * ciphertext block on return. in and out may be the same buffer. Refusals as
 * for the ECB pair (chain too must be set). */
ClErrorCode AesCbcEncrypt(uint8_t* out, const uint8_t* in, uint32_t length, uint8_t* chain,
                          const uint8_t* key, uint32_t bits);
ClErrorCode AesCbcDecrypt(uint8_t* out, const uint8_t* in, uint32_t length, uint8_t* chain,
                          const uint8_t* key, uint32_t bits);

/* AES CBC-MAC of data. mac (16 bytes) holds the initial chain value (the IV)
 * on entry and the MAC, the last chain value, on return. By padMode:
 *   0: data || 80 00 .. 00 to whole blocks; the 80 is always added (ISO/IEC
 *      9797-1 padding method 2), so whole-block and empty inputs get a whole
 *      extra block;
 *   2: no padding ever; a length that is not a multiple of 16 is refused;
 *   1 and every other value: only a partial last block is padded (80 00..);
 *      whole-block data gets nothing, and the MAC of an empty input is the
 *      IV itself.
 * These are formats peers rely on: padMode 1 is not method 2 and an empty
 * input under it is not MACed at all.
 * Answers 0, or AES_MAC_REFUSED (0xFFFFFFFF) with mac unchanged: mac or key
 * null, data null with a length, bits other than 128, 192, 256, padMode 2
 * with a partial block. */
uint32_t AesMac(uint8_t* mac, const uint8_t* data, uint32_t length, const uint8_t* key,
                uint32_t bits, uint8_t padMode);
/* AesMac with padMode 0. */
uint32_t AesCbcMacPadded(uint8_t* mac, const uint8_t* data, uint32_t length, const uint8_t* key,
                         uint32_t bits);

#endif
