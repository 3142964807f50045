/* The chaining of CipherMac (cipher_mac.h), shared by both libraries'
 * cipher_mac.cpp, which keep their own checks, buffers and results. */
#ifndef COMMON_CRYPTO_CIPHER_MAC_CHAIN_H
#define COMMON_CRYPTO_CIPHER_MAC_CHAIN_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"

/* The MAC block of length bytes of data under id (block size b): the whole
 * blocks CBC-encrypted from chain (which holds the IV, b bytes) into work
 * (room for them), the rest XORed into the chain with 80 after it, and
 * that block encrypted under id into last (b bytes). The 3DES ids chain
 * with single DES under K1 (the retail MAC). CipherCrypt's results. */
ClErrorCode CipherMacChain(CipherId id, const uint8_t* key, uint32_t b, const uint8_t* data, uint32_t length,
                           uint8_t* work, uint8_t* chain, uint8_t* last);

#endif
