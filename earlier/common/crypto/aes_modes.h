/* AES (FIPS 197) in ECB and CBC over compat/miracl's AES routines, behind
 * CipherCrypt's CIPHER_AES_128, _192 and _256. */
#ifndef EARLIER_COMMON_CRYPTO_AES_MODES_H
#define EARLIER_COMMON_CRYPTO_AES_MODES_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"

/* id: CIPHER_AES_128, _192 or _256 (16, 24 or 32 key bytes); mode
 * CIPHER_MODE_ECB or CIPHER_MODE_CBC; direction CIPHER_ENCRYPT or
 * CIPHER_DECRYPT. iv 16 bytes, read in CBC only (null means zeros). The
 * input is copied to out and each block worked in place there, so in and out
 * may be the same buffer. Writes length bytes, sets *outLength = length, 0.
 * CL_ERR_INVALID_PARAM (nothing written): another id, a null pointer, a
 * length of 0 or not a multiple of 16, mode or direction other than 0 or 1.
 * The key schedule is wiped before the call returns. */
ClErrorCode AesCrypt(CipherId id, uint32_t mode, uint32_t direction, const uint8_t* key,
                     const uint8_t* iv, const uint8_t* in, uint32_t length, uint8_t* out,
                     uint32_t* outLength);

#endif
