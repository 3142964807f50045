/* The earlier library's symmetric ciphers: their ids and sizes and the one
 * dispatcher (CipherCrypt and its four entry points). There is no RC4-40,
 * no RC2 and no way to fill the two external slots.
 *
 * Block and key sizes in bytes (CipherGetSizes):
 *   CIPHER_DES        8   8      CIPHER_AES_128  16  16
 *   CIPHER_3DES_2KEY  8  16      CIPHER_AES_192  16  24
 *   CIPHER_3DES_3KEY  8  24      CIPHER_AES_256  16  32
 *   CIPHER_EXT_1     16  16      CIPHER_SM4      16  16
 *   CIPHER_EXT_2     16  16
 * CIPHER_RC4 (16 key bytes) runs in the dispatcher but is not in the size
 * table. The ciphers never pad. Schedules, chain values and the RC4 state
 * are wiped before a call returns. */
#ifndef EARLIER_COMMON_CRYPTO_CIPHER_H
#define EARLIER_COMMON_CRYPTO_CIPHER_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/cipher_ids.h"
#include "common/crypto/rc4.h"

/* The answer (no ClErrorCode) for an id the dispatcher does not run (unknown
 * ids, the external slots) and for RC4 given an IV. */
#define CIPHER_NOT_RUN 0xFFFFFFFFu

/* The block and key sizes of id; either output may be null.
 * CL_ERR_INVALID_PARAM for an id outside the table (CIPHER_RC4 included),
 * the outputs untouched. */
ClErrorCode CipherGetSizes(CipherId id, uint32_t* block, uint32_t* key);

/* Encrypts or decrypts inLength bytes. key holds the id's key size; iv one
 * block, read in CBC only (null means zeros), never written. in and out may
 * be the same buffer. In this order:
 *   1. an id that is neither a block cipher of the table nor CIPHER_RC4:
 *      CIPHER_NOT_RUN;
 *   2. key, in or outLength null, inLength 0, mode or direction other than
 *      0 or 1: CL_ERR_INVALID_PARAM;
 *   3. CIPHER_RC4: an iv given: CIPHER_NOT_RUN; else the input is copied to
 *      out under the size-query rule (out null: the size; short:
 *      CL_ERR_BUFFER_TOO_SMALL) and XORed with the key stream of the first
 *      16 key bytes (a new stream each call; mode and direction play no
 *      part);
 *   4. block ciphers: inLength not a multiple of the block:
 *      CL_ERR_BAD_LENGTH; out null: CL_ERR_INVALID_PARAM. There is no size
 *      query and *outLength is not compared: out holds inLength bytes.
 *      Then inLength bytes written and *outLength = inLength. */
ClErrorCode CipherCrypt(CipherId id, uint32_t mode, uint32_t direction, const uint8_t* key,
                        const uint8_t* iv, const uint8_t* in, uint32_t inLength, uint8_t* out,
                        uint32_t* outLength);

/* CipherEncryptEcb, CipherDecryptEcb, CipherEncryptCbc, CipherDecryptCbc:
 * CipherCrypt in one mode and direction. */
#include "common/crypto/cipher_entry.h"

#endif
