/*
 * Encrypts and decrypts whole AES blocks in ECB and CBC mode and computes a CBC-MAC, on top of
 * OpenSSL's low-level AES calls. The four mode functions only choose mode and direction for Run,
 * which checks, expands the key, processes the data and wipes the key schedule. AesCrypt is the
 * entry by cipher id and reaches Run with a private copy of the iv. AesMac goes its own way block
 * by block through AesSetKey and AesBlock. No state stays here between calls; what a continued
 * message needs is in the caller's chain or mac.
 */
#include "common/crypto/aes_modes.h"

#include <string.h>

#include "common/base/bytes.h"

namespace {
bool ValidBits(uint32_t bits) { return bits == 128 || bits == 192 || bits == 256; }

// 0 stands for an id that is no AES cipher; AesCrypt refuses it.
uint32_t BitsOf(CipherId id)
{
    switch (id) {
    case CIPHER_AES_128: return 128;
    case CIPHER_AES_192: return 192;
    case CIPHER_AES_256: return 256;
    default: return 0;
    }
}

/* The shared checks of the four mode functions. */
bool ModeArgsOk(const uint8_t* out, const uint8_t* in, uint32_t length, const uint8_t* key,
                uint32_t bits)
{
    // Nothing is padded here, so a length of 0 or one with a partial block is refused.
    return out && in && key && ValidBits(bits) && length && length % AES_MODES_BLOCK == 0;
}

enum class Mode { Ecb, Cbc };

/* One function for the four modes: one key record, one clean-up. */
ClErrorCode Run(Mode mode, bool decrypt, uint8_t* out, const uint8_t* in, uint32_t length,
                uint8_t* chain, const uint8_t* key, uint32_t bits)
{
    if (!ModeArgsOk(out, in, length, key, bits) || (mode == Mode::Cbc && !chain))
        return CL_ERR_INVALID_PARAM;

    AES_KEY ks;
    // Decryption needs a differently prepared schedule, so the same flag must choose both the
    // schedule and the block operation.
    ClErrorCode rc = AesSetKey(key, &ks, bits, decrypt ? 1 : 0);
    if (rc == CL_OK && mode == Mode::Cbc) {
        /* OpenSSL's CBC loop (assembler where it has one) works in place and
         * leaves the last cipher block in chain, as the next call needs. */
        AES_cbc_encrypt(in, out, length, &ks, chain, decrypt ? AES_DECRYPT : AES_ENCRYPT);
    } else if (rc == CL_OK) {
        for (uint32_t off = 0; off < length; off += AES_MODES_BLOCK)
            AesBlock(out + off, in + off, &ks, decrypt);
    }
    // Reached on failure too, because errors travel in rc instead of returning early; an early
    // return added above would leave key material on the stack.
    MemWipe(&ks, sizeof ks);
    return rc;
}
}  // namespace

ClErrorCode AesSetKey(const uint8_t* key, AES_KEY* schedule, uint32_t bits, uint32_t decrypt)
{
    if (!key || !schedule || !ValidBits(bits))
        return CL_ERR_INVALID_PARAM;
    int r = decrypt ? AES_set_decrypt_key(key, static_cast<int>(bits), schedule)
                    : AES_set_encrypt_key(key, static_cast<int>(bits), schedule);
    if (r != 0) {
        MemWipe(schedule, sizeof *schedule);
        return CL_ERR_FAILED;
    }
    return CL_OK;
}

// Checks nothing: schedule must come from a successful AesSetKey with the same decrypt value. out
// and in may be the same block, as AesMac uses it.
void AesBlock(uint8_t* out, const uint8_t* in, const AES_KEY* schedule, uint32_t decrypt)
{
    if (decrypt)
        AES_decrypt(in, out, schedule);
    else
        AES_encrypt(in, out, schedule);
}

ClErrorCode AesEcbEncrypt(uint8_t* out, const uint8_t* in, uint32_t length, const uint8_t* key,
                          uint32_t bits)
{
    return Run(Mode::Ecb, false, out, in, length, nullptr, key, bits);
}

ClErrorCode AesEcbDecrypt(uint8_t* out, const uint8_t* in, uint32_t length, const uint8_t* key,
                          uint32_t bits)
{
    return Run(Mode::Ecb, true, out, in, length, nullptr, key, bits);
}

// chain is the iv on entry and the last cipher block on return. Passing it on unchanged continues
// a message: 32 bytes and then 16 give the same output as 48 at once.
ClErrorCode AesCbcEncrypt(uint8_t* out, const uint8_t* in, uint32_t length, uint8_t* chain,
                          const uint8_t* key, uint32_t bits)
{
    return Run(Mode::Cbc, false, out, in, length, chain, key, bits);
}

ClErrorCode AesCbcDecrypt(uint8_t* out, const uint8_t* in, uint32_t length, uint8_t* chain,
                          const uint8_t* key, uint32_t bits)
{
    return Run(Mode::Cbc, true, out, in, length, chain, key, bits);
}

// iv is taken but not judged, since a null one is allowed: AesCrypt then starts from zeros.
ClErrorCode AesCheckArgs(const uint8_t* key, const uint8_t* iv, const uint8_t* in, uint32_t length,
                         const uint8_t* out, const uint32_t* outLength)
{
    (void)iv;
    if (!key || !in || !out || !outLength || length == 0 || length % AES_MODES_BLOCK)
        return CL_ERR_INVALID_PARAM;
    return CL_OK;
}

ClErrorCode AesCrypt(CipherId id, uint32_t mode, uint32_t direction, const uint8_t* key,
                     const uint8_t* iv, const uint8_t* in, uint32_t length, uint8_t* out,
                     uint32_t* outLength)
{
    const uint32_t bits = BitsOf(id);
    if (AesCheckArgs(key, iv, in, length, out, outLength) != CL_OK || bits == 0 ||
        (mode != CIPHER_MODE_ECB && mode != CIPHER_MODE_CBC) ||
        (direction != CIPHER_ENCRYPT && direction != CIPHER_DECRYPT))
        return CL_ERR_INVALID_PARAM;

    // Run overwrites its chain, so it gets this copy and the caller's iv stays as it was.
    uint8_t chain[AES_MODES_BLOCK];
    ClErrorCode rc;
    if (iv)
        memcpy(chain, iv, sizeof chain);
    else
        memset(chain, 0, sizeof chain);
    const bool decrypt = direction == CIPHER_DECRYPT;
    if (mode == CIPHER_MODE_CBC)
        rc = Run(Mode::Cbc, decrypt, out, in, length, chain, key, bits);
    else
        rc = Run(Mode::Ecb, decrypt, out, in, length, nullptr, key, bits);
    // Without padding the output is as long as the input; after a failure *outLength keeps its old
    // value.
    if (rc == CL_OK)
        *outLength = length;
    MemWipe(chain, sizeof chain);
    return rc;
}

// mac is the starting value on entry and the result on return, so whole blocks can be fed over
// several calls with padMode 1. padMode 0 always pads, 2 refuses a partial block, and other values
// pad only a partial block.
uint32_t AesMac(uint8_t* mac, const uint8_t* data, uint32_t length, const uint8_t* key,
                uint32_t bits, uint8_t padMode)
{
    if (!mac || !key || (!data && length) || !ValidBits(bits))
        return AES_MAC_REFUSED;
    const uint32_t rest = length % AES_MODES_BLOCK;
    if (padMode == 2 && rest)
        return AES_MAC_REFUSED;
    // For 32 bytes padMode 0 encrypts three blocks and padMode 1 two. For 20 bytes both encrypt
    // two, the second from the 4 remaining bytes and the padding.
    const bool pad = padMode == 0 || rest != 0;

    AES_KEY ks;
    uint8_t chain[AES_MODES_BLOCK];
    uint32_t result = AES_MAC_REFUSED;
    // The work is done on a copy, so mac is unchanged when the key setup fails.
    memcpy(chain, mac, sizeof chain);
    if (AesSetKey(key, &ks, bits, 0) == CL_OK) {
        for (uint32_t off = 0; off + AES_MODES_BLOCK <= length; off += AES_MODES_BLOCK) {
            MemXor(data + off, chain, AES_MODES_BLOCK);
            AesBlock(chain, chain, &ks, 0);
        }
        if (pad) {
            /* The last partial block (maybe none), then 80 00 .. 00. */
            if (rest)
                MemXor(data + (length - rest), chain, rest);
            // The zeros of the padding need no step, because XOR with 0 changes nothing. With rest
            // 4 the mark goes into chain[4]; with rest 0 it opens a block of its own.
            chain[rest] ^= 0x80;
            AesBlock(chain, chain, &ks, 0);
        }
        memcpy(mac, chain, sizeof chain);
        result = 0;
    }
    MemWipe(&ks, sizeof ks);
    MemWipe(chain, sizeof chain);
    return result;
}

// Padding is added on each call, so of a message given in pieces only the last may come here; the
// earlier ones need AesMac with another padMode.
uint32_t AesCbcMacPadded(uint8_t* mac, const uint8_t* data, uint32_t length, const uint8_t* key,
                         uint32_t bits)
{
    return AesMac(mac, data, length, key, bits, 0);
}
