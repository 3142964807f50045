/*
 * Encrypts the full blocks in CBC, keeps the last ciphertext block as chain value, then folds the
 * remaining bytes and padding into it and encrypts once more under id itself.
 */
#include "common/crypto/cipher_mac_chain.h"

#include <string.h>

#include "common/base/bytes.h"

ClErrorCode CipherMacChain(CipherId id, const uint8_t* key, uint32_t b, const uint8_t* data, uint32_t length,
                           uint8_t* work, uint8_t* chain, uint8_t* last)
{
    const uint32_t rest = length % b;
    const uint32_t whole = length - rest;
    const CipherId chainId = (id == CIPHER_3DES_2KEY || id == CIPHER_3DES_3KEY) ? CIPHER_DES : id;
    ClErrorCode rc = CL_OK;
    uint32_t n = 0;
    if (whole) {
        n = whole;
        rc = CipherEncryptCbc(chainId, key, chain, data, whole, work, &n);
        if (rc == CL_OK)
            memcpy(chain, work + whole - b, b);
    }
    if (rc == CL_OK) {
        MemXor(data + whole, chain, rest);
        // The zero padding needs no step, as XOR with 0 changes nothing. With rest 0 the 80 lands
        // in byte 0, giving a block of padding alone.
        chain[rest] ^= 0x80;
        n = b;
        rc = CipherEncryptEcb(id, key, chain, b, last, &n);
    }
    return rc;
}
