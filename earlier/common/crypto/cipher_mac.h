/* The 4-byte CBC-MAC of smart-card secure messaging: ISO/IEC 9797-1 MAC
 * algorithm 1 with padding method 2 (data || 80 00 .. 00, the 80 always
 * added); for the DES and 3DES ids MAC algorithm 3, the retail MAC: single
 * DES under the first 8 key bytes chains the blocks, the last block is
 * encrypted with the full key. AES and SM4 chain with themselves. */
#ifndef EARLIER_COMMON_CRYPTO_CIPHER_MAC_H
#define EARLIER_COMMON_CRYPTO_CIPHER_MAC_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"

#define CIPHER_MAC_SIZE 4u

/* The MAC of length bytes of data under id and key, chained from iv (one
 * block; null means zeros). Writes 4 bytes to mac and sets *macLength = 4:
 * there is no capacity, mac holds 4 bytes. CL_ERR_INVALID_PARAM: an id
 * outside the size table; key, data, mac or macLength null; length 0.
 * CL_ERR_NO_MEMORY: the work buffer could not be had. Otherwise the answer
 * of CipherCrypt (CIPHER_NOT_RUN for the external slots). mac is written only
 * on success; the work buffer and chain are wiped. */
ClErrorCode CipherMac(CipherId id, const uint8_t* key, const uint8_t* iv, const uint8_t* data,
                      uint32_t length, uint8_t* mac, uint32_t* macLength);

#endif
