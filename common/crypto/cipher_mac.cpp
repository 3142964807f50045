/*
 * Computes a 4-byte MAC: CipherMac checks the arguments and provides the buffers, CipherMacChain
 * does the ciphering, and the first 4 bytes of the last block are copied out.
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
    ClErrorCode rc = CipherGetSizes(id, &b, nullptr);
    if (rc != CL_OK)
        return rc;
    if (!key || !iv || !data || !mac || length == 0 || !macLength)
        return CL_ERR_INVALID_PARAM;
    if (*macLength < CIPHER_MAC_SIZE) {
        *macLength = CIPHER_MAC_SIZE;
        return CL_ERR_BUFFER_TOO_SMALL;
    }

    // Only full blocks need the work buffer: 20 bytes at block size 16 give 16, and below one
    // block nothing is allocated and work stays null.
    const uint32_t whole = length - length % b;
    uint8_t chain[kMaxBlock];
    uint8_t last[kMaxBlock];
    uint8_t* work = nullptr;

    memcpy(chain, iv, b);
    if (whole)
        rc = MemAlloc(&work, nullptr, whole);
    if (rc == CL_OK)
        rc = CipherMacChain(id, key, b, data, length, work, chain, last);
    if (rc == CL_OK)
        rc = MemCopyOut(last, CIPHER_MAC_SIZE, mac, macLength);

    // Reached on failure as well, so a partly written chain is wiped too.
    if (work)
        MemWipe(work, whole);
    MemFree(&work);
    MemWipe(chain, sizeof chain);
    MemWipe(last, sizeof last);
    return rc;
}
