/*
 * Looks up cipher sizes and sends each one-shot request to the matching cipher. CipherCrypt uses
 * the size table both to recognise block ciphers and to get the block length for its length check,
 * while RC4 takes its own path before that check. No state is kept between calls.
 */
#include "common/crypto/cipher.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/aes_modes.h"
#include "common/crypto/des.h"
#include "common/crypto/sm4.h"

namespace {
struct SizeRow {
    CipherId id;
    uint32_t block, key;
};
// The external slots have sizes here although CipherCrypt does not run them; other users of the
// table, such as CipherMac, see them as known ids.
const SizeRow kSizes[] = {
    {CIPHER_DES, 8, 8},       {CIPHER_3DES_2KEY, 8, 16}, {CIPHER_3DES_3KEY, 8, 24},
    {CIPHER_AES_128, 16, 16}, {CIPHER_AES_192, 16, 24},  {CIPHER_AES_256, 16, 32},
    {CIPHER_EXT_1, 16, 16},   {CIPHER_EXT_2, 16, 16},    {CIPHER_SM4, 16, 16},
};
const uint32_t kRc4KeySize = 16;

ClErrorCode RunRc4(const uint8_t* key, const uint8_t* in, uint32_t length, uint8_t* out, uint32_t* outLength)
{
    // The size query must come before the capacity test, so that a null out succeeds whatever
    // *outLength holds.
    if (!out) {
        *outLength = length;
        return CL_OK;
    }
    if (*outLength < length) {
        *outLength = length;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    *outLength = length;
    return Rc4CryptOnce(key, kRc4KeySize, in, length, out);
}
}  // namespace

ClErrorCode CipherGetSizes(CipherId id, uint32_t* block, uint32_t* key)
{
    for (const SizeRow& r : kSizes) {
        if (r.id == id) {
            if (block)
                *block = r.block;
            if (key)
                *key = r.key;
            return CL_OK;
        }
    }
    return CL_ERR_INVALID_PARAM;
}

ClErrorCode CipherCrypt(CipherId id, uint32_t mode, uint32_t direction, const uint8_t* key,
                        const uint8_t* iv, const uint8_t* in, uint32_t inLength, uint8_t* out,
                        uint32_t* outLength)
{
    uint32_t block = 0;
    const bool rc4 = id == CIPHER_RC4;
    // This also fills block. It is decided before the parameters are looked at, so an unknown id
    // answers CIPHER_NOT_RUN even with a null key.
    if (!rc4 && (CipherGetSizes(id, &block, nullptr) != CL_OK || id == CIPHER_EXT_1 || id == CIPHER_EXT_2))
        return CIPHER_NOT_RUN;
    if (!key || !in || inLength == 0 || !outLength || (mode != CIPHER_MODE_ECB && mode != CIPHER_MODE_CBC) ||
        (direction != CIPHER_ENCRYPT && direction != CIPHER_DECRYPT))
        return CL_ERR_INVALID_PARAM;
    if (rc4)
        return iv ? CIPHER_NOT_RUN : RunRc4(key, in, inLength, out, outLength);
    // RC4 has returned by now; its block is still 0 and would make this a division by zero.
    if (inLength % block)
        return CL_ERR_BAD_LENGTH;
    if (!out)
        return CL_ERR_INVALID_PARAM;

    // An IV passed in ECB mode is dropped here, not refused.
    const uint8_t* chainIv = mode == CIPHER_MODE_CBC ? iv : nullptr;
    ClErrorCode rc;
    switch (id) {
    case CIPHER_DES:
    case CIPHER_3DES_2KEY:
    case CIPHER_3DES_3KEY: rc = DesCrypt(id, mode, direction, key, chainIv, in, inLength, out, outLength); break;
    case CIPHER_SM4: rc = Sm4Crypt(mode, direction, key, chainIv, in, inLength, out, outLength); break;
    default: rc = AesCrypt(id, mode, direction, key, chainIv, in, inLength, out, outLength); break;
    }
    // Callers see one code for every failure of a cipher, whatever its cause.
    return rc == CL_OK ? CL_OK : CL_ERR_BAD_DATA;
}
