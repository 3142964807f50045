/*
 * Checks symmetric cipher calls and routes them to the DES, AES, SM4, RC2 and RC4 code or to a
 * callback the host has installed. CipherCrypt looks the id up in kSizes through CipherGetSizes,
 * validates the arguments against the block size found, and only then switches on the id. The two
 * slots in g_slots are the shared state: CipherRegister fills them and CipherCrypt reads them,
 * both finding the entry through SlotOf, so registration has to come before use.
 */
#include "common/crypto/cipher.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/aes_modes.h"
#include "common/crypto/des.h"
#include "common/crypto/rc2_modes.h"
#include "common/crypto/sm4.h"

namespace {
struct SizeRow {
    CipherId id;
    uint32_t block, key;
};
// An id missing here is refused by CipherCrypt before its switch, so a new cipher needs a row as
// well as a case. The block size of 1 for RC4 lets any nonzero length pass the multiple-of-block
// test.
const SizeRow kSizes[] = {
    {CIPHER_DES, 8, 8},        {CIPHER_3DES_2KEY, 8, 16}, {CIPHER_3DES_3KEY, 8, 24},
    {CIPHER_AES_128, 16, 16},  {CIPHER_AES_192, 16, 24},  {CIPHER_AES_256, 16, 32},
    {CIPHER_EXT_1, 16, 16},    {CIPHER_EXT_2, 16, 16},    {CIPHER_SM4, 16, 16},
    {CIPHER_RC4, 1, 16},       {CIPHER_RC4_40, 1, 5},     {CIPHER_RC2_128, 8, 16},
    {CIPHER_RC2_64, 8, 8},     {CIPHER_RC2_40, 8, 5},
};

/* Set by the host before its threads use them; read without a lock. */
CipherSlot g_slots[2] = {{CIPHER_EXT_1, 0, nullptr}, {CIPHER_EXT_2, 0, nullptr}};

CipherSlot* SlotOf(CipherId id)
{
    for (CipherSlot& s : g_slots)
        if (s.id == id)
            return &s;
    return nullptr;
}

ClErrorCode RunRc2(uint32_t keySize, bool cbc, bool decrypt, const uint8_t* key, const uint8_t* iv,
                   const uint8_t* in, uint32_t length, uint8_t* out)
{
    RC2_KEY ks;
    ClErrorCode rc = Rc2SetKey(key, static_cast<int32_t>(keySize), &ks);
    if (rc == CL_OK) {
        if (cbc)
            rc = decrypt ? Rc2CbcDecrypt(&ks, in, length, iv, out) : Rc2CbcEncrypt(&ks, in, length, iv, out);
        else
            rc = decrypt ? Rc2EcbDecrypt(&ks, in, length, out) : Rc2EcbEncrypt(&ks, in, length, out);
    }
    // Runs after a failed key setup too, since the schedule may be partly filled by then.
    MemWipe(&ks, sizeof ks);
    return rc;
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
    if (block)
        *block = 0;
    if (key)
        *key = 0;
    return CL_ERR_INVALID_PARAM;
}

ClErrorCode CipherCrypt(CipherId id, uint32_t mode, uint32_t direction, const uint8_t* key,
                        const uint8_t* iv, const uint8_t* in, uint32_t inLength, uint8_t* out,
                        uint32_t* outLength)
{
    uint32_t block = 0, keySize = 0;
    if (CipherGetSizes(id, &block, &keySize) != CL_OK)
        return CL_ERR_INVALID_PARAM;
    /* Mode and direction are read differently further down (the block
     * ciphers take 1 as decryption, a slot's callback 1 as encryption): any
     * other value is refused here. */
    if (!key || !in || inLength == 0 || !outLength ||
        (mode != CIPHER_MODE_ECB && mode != CIPHER_MODE_CBC) ||
        (direction != CIPHER_ENCRYPT && direction != CIPHER_DECRYPT))
        return CL_ERR_INVALID_PARAM;
    // No row in kSizes has a zero block, so the remainder is defined. For AES, 20 bytes leave 4
    // and are refused; 32 leave 0 and pass.
    if (inLength % block)
        return CL_ERR_BAD_LENGTH;
    // The size query is answered before the id is dispatched, so it succeeds even for an empty
    // slot or for RC4 with an IV.
    if (!out) {
        *outLength = inLength;
        return CL_OK;
    }
    if (*outLength < inLength) {
        *outLength = inLength;
        return CL_ERR_BUFFER_TOO_SMALL;
    }

    const bool cbc = mode == CIPHER_MODE_CBC;
    const bool decrypt = direction == CIPHER_DECRYPT;
    // An IV given in ECB mode is dropped for the built-in block ciphers. RC4 and the slots look at
    // iv itself instead.
    const uint8_t* chainIv = cbc ? iv : nullptr;
    switch (id) {
    case CIPHER_DES:
    case CIPHER_3DES_2KEY:
    case CIPHER_3DES_3KEY:
        return DesCrypt(id, mode, direction, key, chainIv, in, inLength, out, outLength) == CL_OK ? CL_OK
                                                                                                : CL_ERR_BAD_DATA;
    case CIPHER_AES_128:
    case CIPHER_AES_192:
    case CIPHER_AES_256:
        return AesCrypt(id, mode, direction, key, chainIv, in, inLength, out, outLength) == CL_OK ? CL_OK
                                                                                                : CL_ERR_BAD_DATA;
    case CIPHER_SM4:
        return Sm4Crypt(mode, direction, key, chainIv, in, inLength, out, outLength) == CL_OK ? CL_OK
                                                                                            : CL_ERR_BAD_DATA;
    case CIPHER_RC2_128:
    case CIPHER_RC2_64:
    case CIPHER_RC2_40: {
        ClErrorCode rc = RunRc2(keySize, cbc, decrypt, key, chainIv, in, inLength, out);
        if (rc == CL_OK)
            *outLength = inLength;
        return rc;
    }
    case CIPHER_RC4:
    case CIPHER_RC4_40: {
        if (iv)
            return CIPHER_RC4_WITH_IV;
        ClErrorCode rc = Rc4CryptOnce(key, keySize, in, inLength, out);
        if (rc == CL_OK)
            *outLength = inLength;
        return rc;
    }
    // Only CIPHER_EXT_1 and CIPHER_EXT_2 get here: the other ids in kSizes have a case above, and
    // ids without a row were turned away.
    default: {
        const CipherSlot* slot = SlotOf(id);
        if (!slot || !slot->callback || (cbc && !(slot->flags & CIPHER_SLOT_CBC)))
            return CL_ERR_NOT_SUPPORTED;
        return slot->callback(id, cbc ? 1 : 0, decrypt ? 0 : 1, key, iv, in, inLength, out, outLength);
    }
    }
}

ClErrorCode CipherRegister(CipherId id, uint32_t flags, CipherCallback callback)
{
    CipherSlot* slot = SlotOf(id);
    if (!slot)
        return CL_ERR_INVALID_PARAM;
    slot->flags = flags;
    // An empty slot is recognised by the null callback alone; flags given along with it are stored
    // but have no effect.
    slot->callback = callback;
    return CL_OK;
}
