/*
 * Computes a short CBC-MAC by preparing a work buffer and a chain value for CipherMacChain, then
 * copying the first bytes of the final block.
 */
#include "common/crypto/cipher_mac.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/cipher_mac_chain.h"

namespace {
const uint32_t kMaxBlock = 16;
}

ClErrorCode CipherMac(CipherId id, const uint8_t* key, const uint8_t* iv, const uint8_t* data,
                      uint32_t length, uint8_t* mac, uint32_t* macLength)
{
    uint32_t b = 0;
    if (CipherGetSizes(id, &b, nullptr) != CL_OK || !key || !data || !mac || length == 0 || !macLength)
        return CL_ERR_INVALID_PARAM;

    // Zeros are the chain start when no iv is given.
    uint8_t chain[kMaxBlock] = {0};
    uint8_t last[kMaxBlock];
    uint8_t* work = nullptr;
    ClErrorCode rc = MemAlloc(&work, nullptr, length);

    if (rc == CL_OK && iv)
        memcpy(chain, iv, b);
    if (rc == CL_OK)
        rc = CipherMacChain(id, key, b, data, length, work, chain, last);
    if (rc == CL_OK) {
        memcpy(mac, last, CIPHER_MAC_SIZE);
        *macLength = CIPHER_MAC_SIZE;
    }
    // The buffer must be wiped before it is freed; it is null when the allocation failed.
    if (work)
        MemWipe(work, length);
    MemFree(&work);
    MemWipe(chain, sizeof chain);
    MemWipe(last, sizeof last);
    return rc;
}
