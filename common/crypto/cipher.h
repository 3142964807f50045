/* The library's symmetric ciphers: their ids, sizes, modes and directions.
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
 * The ciphers never pad: callers bring whole blocks (PadAdd, PadRemove). */
#ifndef COMMON_CRYPTO_CIPHER_H
#define COMMON_CRYPTO_CIPHER_H

#include <stdint.h>
#include "common/base/error_codes.h"

typedef uint32_t CipherId;
#define CIPHER_DES       1u
#define CIPHER_3DES_2KEY 2u      /* encrypt-decrypt-encrypt under K1, K2, K1 */
#define CIPHER_3DES_3KEY 4u      /* encrypt-decrypt-encrypt under K1, K2, K3 */
#define CIPHER_AES_128   8u
#define CIPHER_AES_192   16u
#define CIPHER_AES_256   32u
#define CIPHER_EXT_1     256u
#define CIPHER_EXT_2     512u
#define CIPHER_SM4       1024u
#define CIPHER_RC4       2048u
#define CIPHER_RC4_40    4096u
#define CIPHER_RC2_128   0x2000u /* effective key bits 128 */
#define CIPHER_RC2_64    0x4000u /* effective key bits 64 */
#define CIPHER_RC2_40    0x8000u /* effective key bits 40 */

#define CIPHER_MODE_ECB 0u
#define CIPHER_MODE_CBC 1u
#define CIPHER_ENCRYPT  0u
#define CIPHER_DECRYPT  1u

#endif
