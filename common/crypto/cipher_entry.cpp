/*
 * Gives CipherCrypt four fixed combinations of mode and direction; the arguments go through
 * unchanged, so its checks, size query and error codes apply here as they are.
 */
#include "common/crypto/cipher_entry.h"

ClErrorCode CipherEncryptEcb(CipherId id, const uint8_t* key, const uint8_t* in, uint32_t inLength,
                             uint8_t* out, uint32_t* outLength)
{
    // The null IV matters for the RC4 ids, which refuse any IV: they run through the ECB pair, but
    // through the CBC pair only with a null iv.
    return CipherCrypt(id, CIPHER_MODE_ECB, CIPHER_ENCRYPT, key, nullptr, in, inLength, out, outLength);
}

ClErrorCode CipherDecryptEcb(CipherId id, const uint8_t* key, const uint8_t* in, uint32_t inLength,
                             uint8_t* out, uint32_t* outLength)
{
    return CipherCrypt(id, CIPHER_MODE_ECB, CIPHER_DECRYPT, key, nullptr, in, inLength, out, outLength);
}

ClErrorCode CipherEncryptCbc(CipherId id, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                             uint32_t inLength, uint8_t* out, uint32_t* outLength)
{
    return CipherCrypt(id, CIPHER_MODE_CBC, CIPHER_ENCRYPT, key, iv, in, inLength, out, outLength);
}

ClErrorCode CipherDecryptCbc(CipherId id, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                             uint32_t inLength, uint8_t* out, uint32_t* outLength)
{
    return CipherCrypt(id, CIPHER_MODE_CBC, CIPHER_DECRYPT, key, iv, in, inLength, out, outLength);
}
