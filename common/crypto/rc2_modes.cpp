/*
 * Runs RC2 over whole 8-byte blocks. The four mode functions only choose a mode and a direction
 * for Run, which checks the arguments, walks the blocks and keeps the CBC chain value. Run sends
 * each block through Rc2Block, which turns bytes into words for OpenSSL and back. Rc2SetKey must
 * have filled the schedule before any of them is called.
 */
#include "common/crypto/rc2_modes.h"

#include <string.h>

#include "common/base/bytes.h"

namespace {
uint32_t LoadLe(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void StoreLe(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

enum class Mode { Ecb, Cbc };

ClErrorCode Run(Mode mode, bool decrypt, RC2_KEY* ks, const uint8_t* in, uint32_t length,
                const uint8_t* iv, uint8_t* out)
{
    // Checked before anything is written. As length is a multiple of 8, off later lands on it
    // exactly and cannot wrap, even at 0xFFFFFFF8.
    if (!ks || !in || !out || length == 0 || length % RC2_MODES_BLOCK)
        return CL_ERR_INVALID_PARAM;

    uint8_t chain[RC2_MODES_BLOCK];
    uint8_t saved[RC2_MODES_BLOCK];
    if (iv)
        memcpy(chain, iv, sizeof chain);
    else
        memset(chain, 0, sizeof chain);
    for (uint32_t off = 0; off < length; off += RC2_MODES_BLOCK) {
        if (mode == Mode::Ecb) {
            Rc2Block(in + off, out + off, ks, decrypt);
        } else if (!decrypt) {
            // MemXor leaves its result in the second argument, so chain becomes plaintext xor
            // previous ciphertext and the caller's input is not changed.
            MemXor(in + off, chain, RC2_MODES_BLOCK);
            Rc2Block(chain, out + off, ks, 0);
            memcpy(chain, out + off, RC2_MODES_BLOCK);
        } else {
            /* Saved first: in place, the output overwrites it. */
            memcpy(saved, in + off, RC2_MODES_BLOCK);
            Rc2Block(saved, out + off, ks, 1);
            // The decrypted block still carries the previous ciphertext block, or the IV for the
            // first one; chain moves on to the saved block only after this.
            MemXor(chain, out + off, RC2_MODES_BLOCK);
            memcpy(chain, saved, RC2_MODES_BLOCK);
        }
    }
    MemWipe(chain, sizeof chain);
    MemWipe(saved, sizeof saved);
    return CL_OK;
}
}  // namespace

ClErrorCode Rc2SetKey(const uint8_t* key, int32_t keyLength, RC2_KEY* schedule)
{
    if (!key || !schedule || keyLength <= 0)
        return CL_ERR_INVALID_PARAM;
    if (keyLength > RC2_MODES_MAX_KEY)
        keyLength = RC2_MODES_MAX_KEY;
    // The last argument is the effective key length in bits: 5 key bytes give 40, 16 give 128, and
    // the cut above keeps it at 1024 or less.
    RC2_set_key(schedule, keyLength, key, 8 * keyLength);
    return CL_OK;
}

void Rc2Block(const uint8_t* in, uint8_t* out, RC2_KEY* schedule, uint32_t decrypt)
{
    /* OpenSSL's block functions take the words as unsigned long (32 bits on
     * Windows). */
    unsigned long w[2] = {LoadLe(in), LoadLe(in + 4)};
    if (decrypt)
        RC2_decrypt(w, schedule);
    else
        RC2_encrypt(w, schedule);
    StoreLe(out, static_cast<uint32_t>(w[0]));
    StoreLe(out + 4, static_cast<uint32_t>(w[1]));
    MemWipe(w, sizeof w);
}

ClErrorCode Rc2EcbEncrypt(RC2_KEY* schedule, const uint8_t* in, uint32_t length, uint8_t* out)
{
    return Run(Mode::Ecb, false, schedule, in, length, nullptr, out);
}

ClErrorCode Rc2EcbDecrypt(RC2_KEY* schedule, const uint8_t* in, uint32_t length, uint8_t* out)
{
    return Run(Mode::Ecb, true, schedule, in, length, nullptr, out);
}

ClErrorCode Rc2CbcEncrypt(RC2_KEY* schedule, const uint8_t* in, uint32_t length, const uint8_t* iv,
                          uint8_t* out)
{
    return Run(Mode::Cbc, false, schedule, in, length, iv, out);
}

ClErrorCode Rc2CbcDecrypt(RC2_KEY* schedule, const uint8_t* in, uint32_t length, const uint8_t* iv,
                          uint8_t* out)
{
    return Run(Mode::Cbc, true, schedule, in, length, iv, out);
}
