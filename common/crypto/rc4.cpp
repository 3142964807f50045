/*
 * Turns a key into a shuffled table of 0 to 255 and XORs data with the bytes drawn from it.
 * Rc4SetKey must run before Rc4Crypt, and encrypting and decrypting are the same call.
 */
#include "common/crypto/rc4.h"

#include <string.h>

#include "common/base/bytes.h"

ClErrorCode Rc4SetKey(Rc4State* state, const uint8_t* key, uint32_t keyLength)
{
    if (!state || !key || keyLength == 0)
        return CL_ERR_INVALID_PARAM;
    uint32_t* p = state->permutation;
    for (uint32_t k = 0; k < 256; ++k)
        p[k] = k;
    uint32_t j = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        // The mask keeps j inside the table; a key shorter than 256 bytes starts over, so with 5
        // bytes step 7 uses key[2].
        j = (j + p[k] + key[k % keyLength]) & 0xFF;
        uint32_t t = p[k];
        p[k] = p[j];
        p[j] = t;
    }
    state->i = 0;
    state->j = 0;
    return CL_OK;
}

ClErrorCode Rc4Crypt(Rc4State* state, uint8_t* buffer, uint32_t length)
{
    if (!state || (!buffer && length))
        return CL_ERR_INVALID_PARAM;
    uint32_t* p = state->permutation;
    uint32_t i = state->i, j = state->j;
    for (uint32_t n = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + p[i]) & 0xFF;
        uint32_t t = p[i];
        p[i] = p[j];
        p[j] = t;
        buffer[n] ^= static_cast<uint8_t>(p[(p[i] + p[j]) & 0xFF]);
    }
    // Storing both indexes lets the next call continue the stream: 4 bytes and then 6 give the
    // same output as 10 at once.
    state->i = i;
    state->j = j;
    return CL_OK;
}

ClErrorCode Rc4CryptOnce(const uint8_t* key, uint32_t keyLength, const uint8_t* in, uint32_t length,
                         uint8_t* out)
{
    Rc4State st;
    if (out != in)
        memmove(out, in, length);
    ClErrorCode rc = Rc4SetKey(&st, key, keyLength);
    if (rc == CL_OK)
        rc = Rc4Crypt(&st, out, length);
    MemWipe(&st, sizeof st);
    return rc;
}
