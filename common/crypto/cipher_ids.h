/* The cipher ids, modes and directions both libraries know (cipher.h of
 * each). The newer cipher.h adds RC4-40 and RC2. */
#ifndef COMMON_CRYPTO_CIPHER_IDS_H
#define COMMON_CRYPTO_CIPHER_IDS_H

#include <stdint.h>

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

#define CIPHER_MODE_ECB 0u
#define CIPHER_MODE_CBC 1u
#define CIPHER_ENCRYPT  0u
#define CIPHER_DECRYPT  1u

#endif
