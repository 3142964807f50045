/* The library's symmetric ciphers: their ids and sizes, the one dispatcher
 * through which every symmetric encryption and decryption of the library
 * runs (CipherCrypt and its four entry points), RC4, and two slots in which
 * a host installs ciphers of its own.
 *
 * Block and key sizes in bytes:
 *   CIPHER_DES        8   8      CIPHER_EXT_1    16  16  (a host's callback)
 *   CIPHER_3DES_2KEY  8  16      CIPHER_EXT_2    16  16  (a host's callback)
 *   CIPHER_3DES_3KEY  8  24      CIPHER_SM4      16  16
 *   CIPHER_AES_128   16  16      CIPHER_RC4       1  16
 *   CIPHER_AES_192   16  24      CIPHER_RC4_40    1   5
 *   CIPHER_AES_256   16  32      CIPHER_RC2_128   8  16
 *                                CIPHER_RC2_64    8   8
 *                                CIPHER_RC2_40    8   5
 * The ciphers never pad: callers bring whole blocks (PadAdd, PadRemove).
 * Keys are scheduled afresh in each call; schedules, chain values and the
 * RC4 state are wiped before the call returns. */
#ifndef COMMON_CRYPTO_CIPHER_H
#define COMMON_CRYPTO_CIPHER_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/cipher_ids.h"
#include "common/crypto/rc4.h"

#define CIPHER_RC4_40    4096u
#define CIPHER_RC2_128   0x2000u /* effective key bits 128 */
#define CIPHER_RC2_64    0x4000u /* effective key bits 64 */
#define CIPHER_RC2_40    0x8000u /* effective key bits 40 */

/* The block and key sizes of id; either output may be null.
 * CL_ERR_INVALID_PARAM for an id outside the table, 0 written to the given
 * outputs. */
ClErrorCode CipherGetSizes(CipherId id, uint32_t* block, uint32_t* key);

/* Encrypts or decrypts inLength bytes. key holds the id's key size; iv one
 * block, read in CBC only (null means a zero IV); the caller's iv is never
 * written. in and out may be the same buffer. Checks, in this order:
 *   1. an id outside the table: CL_ERR_INVALID_PARAM;
 *   2. key, in or outLength null, inLength 0, mode other than
 *      CIPHER_MODE_ECB/CBC or direction other than CIPHER_ENCRYPT/DECRYPT:
 *      CL_ERR_INVALID_PARAM;
 *   3. inLength not a multiple of the block size: CL_ERR_BAD_LENGTH;
 *   4. out null: *outLength = inLength, 0 (the size query);
 *   5. *outLength < inLength: *outLength = inLength, CL_ERR_BUFFER_TOO_SMALL.
 * Nothing is written before these pass but the needed length of 4 and 5.
 * Then by id:
 *   - DES, 3DES, AES, SM4, RC2: inLength bytes written, *outLength =
 *     inLength, 0 (CL_ERR_BAD_DATA should a cipher refuse what passed);
 *   - CIPHER_RC4, CIPHER_RC4_40 (over its 5 key bytes): a stream cipher
 *     without IV; an iv given answers 0xFFFFFFFF (CIPHER_RC4_WITH_IV, no
 *     ClErrorCode: callers take every nonzero result as failure) with out
 *     untouched. Mode and direction play no part, and every call starts a
 *     new key stream;
 *   - CIPHER_EXT_1, CIPHER_EXT_2: the slot's callback, its answer returned
 *     unchanged; CL_ERR_NOT_SUPPORTED when the slot is empty, or for CBC when
 *     the slot lacks CIPHER_SLOT_CBC. */
ClErrorCode CipherCrypt(CipherId id, uint32_t mode, uint32_t direction, const uint8_t* key,
                        const uint8_t* iv, const uint8_t* in, uint32_t inLength, uint8_t* out,
                        uint32_t* outLength);

#define CIPHER_RC4_WITH_IV 0xFFFFFFFFu

/* CipherEncryptEcb, CipherDecryptEcb, CipherEncryptCbc, CipherDecryptCbc:
 * CipherCrypt in one mode and direction. */
#include "common/crypto/cipher_entry.h"

/* A host's cipher: (id, cbc 1 for CBC else 0, encrypt 1 for encryption else
 * 0, key, iv, in, inLength, out, outLength). CipherCrypt has checked the
 * arguments and the output size; the callback writes inLength bytes to out
 * and sets *outLength. */
typedef ClErrorCode (*CipherCallback)(CipherId id, uint32_t cbc, uint32_t encrypt, const uint8_t* key,
                                      const uint8_t* iv, const uint8_t* in, uint32_t inLength,
                                      uint8_t* out, uint32_t* outLength);

#define CIPHER_SLOT_CBC 1u /* the callback may be asked for CBC */

/* One of the two process-wide slots (CIPHER_EXT_1, CIPHER_EXT_2). */
typedef struct CipherSlot {
    CipherId id;
    uint32_t flags;
    CipherCallback callback;
} CipherSlot;

/* Fills the slot of id (CIPHER_EXT_1 or CIPHER_EXT_2) with flags and
 * callback; a null callback empties it. Another id: CL_ERR_INVALID_PARAM.
 * The slots take no lock: a host registers its callbacks before any thread
 * uses them, and does not change them while ciphers run. */
ClErrorCode CipherRegister(CipherId id, uint32_t flags, CipherCallback callback);

#endif
