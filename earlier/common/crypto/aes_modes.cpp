/*
 * Runs AES over whole 16-byte blocks inside the output buffer, with one MIRACL context holding the
 * key schedule and, in CBC, the chaining value.
 */
#include "common/crypto/aes_modes.h"

#include <string.h>

#include "compat/miracl/miracl.h"

ClErrorCode AesCrypt(CipherId id, uint32_t mode, uint32_t direction, const uint8_t* key,
                     const uint8_t* iv, const uint8_t* in, uint32_t length, uint8_t* out,
                     uint32_t* outLength)
{
    // The key length in bytes; 0 marks an id that is not AES and is refused below.
    int nk = id == CIPHER_AES_128 ? 16 : id == CIPHER_AES_192 ? 24 : id == CIPHER_AES_256 ? 32 : 0;
    if (!nk || !key || !in || !out || !outLength || length == 0 || length % 16 ||
        (mode != CIPHER_MODE_ECB && mode != CIPHER_MODE_CBC) ||
        (direction != CIPHER_ENCRYPT && direction != CIPHER_DECRYPT))
        return CL_ERR_INVALID_PARAM;
    static const char kZeroIv[16] = {0};
    aes a;
    if (!aes_init(&a, mode == CIPHER_MODE_CBC ? MR_CBC : MR_ECB, nk, reinterpret_cast<const char*>(key),
                  iv ? reinterpret_cast<const char*>(iv) : kZeroIv))
        return CL_ERR_INVALID_PARAM;
    if (out != in)
        memmove(out, in, length);
    // Blocks must run in ascending order, since each CBC step leaves the chaining value that the
    // next one needs.
    for (uint32_t off = 0; off < length; off += 16) {
        char* b = reinterpret_cast<char*>(out + off);
        if (direction == CIPHER_DECRYPT)
            aes_decrypt(&a, b);
        else
            aes_encrypt(&a, b);
    }
    aes_end(&a);
    *outLength = length;
    return CL_OK;
}
