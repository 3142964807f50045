/* The four entry points of CipherCrypt (cipher.h), one mode and direction
 * each, shared by the newer and the earlier library: their results are
 * CipherCrypt's of the build at hand. */
#ifndef COMMON_CRYPTO_CIPHER_ENTRY_H
#define COMMON_CRYPTO_CIPHER_ENTRY_H

#include <stdint.h>

#include "common/crypto/cipher.h"

/* CipherCrypt in one mode and direction; the ECB pair passes no IV. */
ClErrorCode CipherEncryptEcb(CipherId id, const uint8_t* key, const uint8_t* in, uint32_t inLength,
                             uint8_t* out, uint32_t* outLength);
ClErrorCode CipherDecryptEcb(CipherId id, const uint8_t* key, const uint8_t* in, uint32_t inLength,
                             uint8_t* out, uint32_t* outLength);
ClErrorCode CipherEncryptCbc(CipherId id, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                             uint32_t inLength, uint8_t* out, uint32_t* outLength);
ClErrorCode CipherDecryptCbc(CipherId id, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                             uint32_t inLength, uint8_t* out, uint32_t* outLength);

#endif
