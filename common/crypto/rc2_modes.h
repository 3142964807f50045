/* RC2 (RFC 2268) in ECB and CBC over OpenSSL's RC2 key expansion and block
 * functions, behind CipherCrypt's CIPHER_RC2_128, _64 and _40. The effective
 * key length is always 8 x the key length in bits. Blocks are two 32-bit
 * words, read and written little-endian, as RFC 2268 orders them.
 *
 * The mode functions wipe their chain values and block words; the caller
 * wipes the key record it built with Rc2SetKey. The caller's IV is never
 * written. */
#ifndef COMMON_CRYPTO_RC2_MODES_H
#define COMMON_CRYPTO_RC2_MODES_H

#include <stdint.h>
#include <openssl/rc2.h>
#include "common/base/error_codes.h"

#define RC2_MODES_BLOCK   8u
#define RC2_MODES_MAX_KEY 128

/* Expands key into schedule with T1 = 8 x keyLength effective bits; a key
 * longer than 128 bytes is cut to its first 128 (1024 bits).
 * CL_ERR_INVALID_PARAM for a null key or schedule, keyLength 0 or negative. */
ClErrorCode Rc2SetKey(const uint8_t* key, int32_t keyLength, RC2_KEY* schedule);

/* The four modes over length bytes from in to out, block by block, so in
 * and out may be the same buffer. iv holds 8 bytes (null means zeros).
 * 0, or CL_ERR_INVALID_PARAM (nothing written) for a null schedule, in or out
 * or a length of 0 or not a multiple of 8. */
ClErrorCode Rc2EcbEncrypt(RC2_KEY* schedule, const uint8_t* in, uint32_t length, uint8_t* out);
ClErrorCode Rc2EcbDecrypt(RC2_KEY* schedule, const uint8_t* in, uint32_t length, uint8_t* out);
ClErrorCode Rc2CbcEncrypt(RC2_KEY* schedule, const uint8_t* in, uint32_t length, const uint8_t* iv,
                          uint8_t* out);
ClErrorCode Rc2CbcDecrypt(RC2_KEY* schedule, const uint8_t* in, uint32_t length, const uint8_t* iv,
                          uint8_t* out);

/* One block: the two little-endian words through OpenSSL's RC2 encryption
 * (decrypt 0) or decryption (decrypt 1), written back little-endian. in and
 * out may be the same. */
void Rc2Block(const uint8_t* in, uint8_t* out, RC2_KEY* schedule, uint32_t decrypt);

#endif
