/* The 4-byte CBC-MAC of smart-card secure messaging: ISO/IEC 9797-1 MAC
 * algorithm 1 with padding method 2 (data || 80 00 .. 00, the 80 always
 * added); for the 3DES ids MAC algorithm 3, the retail MAC: single DES under
 * K1 chains the blocks, the last block is encrypted with the full key. */
#ifndef COMMON_CRYPTO_CIPHER_MAC_H
#define COMMON_CRYPTO_CIPHER_MAC_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"

#define CIPHER_MAC_SIZE 4u

/* The MAC of length bytes of data under id and key, chained from iv (one
 * block of id), written as 4 bytes to mac with *macLength = 4. There is no
 * size query: the MAC is always 4 bytes.
 * CL_ERR_INVALID_PARAM: an id outside the table; key, iv, data, mac or
 * macLength null; length 0. CL_ERR_BUFFER_TOO_SMALL: *macLength below 4
 * (then set to 4). CL_ERR_NO_MEMORY: the work buffer could not be had.
 * Otherwise the answer of CipherCrypt for the chaining or the last block:
 * CIPHER_RC4 and CIPHER_RC4_40 always answer 0xFFFFFFFF (an IV is given),
 * an empty external slot CL_ERR_NOT_SUPPORTED. mac is written only on
 * success. The work buffer, which holds the chain, is wiped before it is
 * freed. */
ClErrorCode CipherMac(CipherId id, const uint8_t* key, const uint8_t* iv, const uint8_t* data,
                      uint32_t length, uint8_t* mac, uint32_t* macLength);

#endif
