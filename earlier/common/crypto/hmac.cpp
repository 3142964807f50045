#include "common/crypto/hmac.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"

namespace {

const uint32_t kWorkSize = 256;

/* The key as HMAC uses it: its digest when longer than the block. */
ClErrorCode HmacKeyPrepare(HashId id, const uint8_t* key, uint32_t keyLength, uint32_t block, uint8_t* work,
                           uint32_t* prepared)
{
    *prepared = 0;
    if (keyLength == 0)
        return 0;
    if (keyLength > block) {
        *prepared = HashData(id, key, keyLength, work);
        return *prepared ? 0 : HASH_ERR_UNSUPPORTED;
    }
    memcpy(work, key, keyLength);
    *prepared = keyLength;
    return 0;
}

void HmacPadKey(const uint8_t* key, uint32_t keyLength, uint32_t block, uint8_t pad, uint8_t* out)
{
    for (uint32_t i = 0; i < block; i++)
        out[i] = (uint8_t)((i < keyLength ? key[i] : 0) ^ pad);
}

ClErrorCode HmacHashTwo(HashId id, const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength,
                        uint8_t* out)
{
    static const uint8_t kNothing = 0;
    HashContext* h = nullptr;
    ClErrorCode rc = HashCreate(&h, nullptr, id);
    if (rc == 0)
        rc = HashUpdate(h, a, aLength);
    if (rc == 0)
        rc = HashUpdate(h, b ? b : &kNothing, bLength);
    if (rc == 0)
        rc = HashFinal(h, out);
    if (h)
        HashFree(h);
    return rc;
}

}  // namespace

ClErrorCode HmacCompute(HashId id, const uint8_t* key, uint32_t keyLength, const uint8_t* message,
                        uint32_t messageLength, uint8_t* out, uint32_t* outLength)
{
    if (!out || !outLength || (!message && messageLength) || (!key && keyLength))
        return HASH_ERR_ARGUMENT;
    uint32_t block = 0, digest = 0;
    ClErrorCode rc = HashGetSizesById(id, &block, nullptr, &digest);
    if (rc)
        return rc;
    uint8_t keyWork[kWorkSize];
    uint8_t pad[kWorkSize];
    uint8_t inner[HASH_MAX_DIGEST_SIZE];
    uint8_t result[HASH_MAX_DIGEST_SIZE];
    uint32_t prepared = 0;
    rc = HmacKeyPrepare(id, key, keyLength, block, keyWork, &prepared);
    if (rc == 0) {
        HmacPadKey(keyWork, prepared, block, 0x36, pad);
        rc = HmacHashTwo(id, pad, block, message, messageLength, inner);
    }
    if (rc == 0) {
        HmacPadKey(keyWork, prepared, block, 0x5C, pad);
        rc = HmacHashTwo(id, pad, block, inner, digest, result);
    }
    if (rc == 0) {
        memcpy(out, result, digest);
        *outLength = digest;
    }
    MemWipe(keyWork, sizeof keyWork);
    MemWipe(pad, sizeof pad);
    MemWipe(inner, sizeof inner);
    MemWipe(result, sizeof result);
    return rc;
}

ClErrorCode HmacCreate(HashId id, const uint8_t* initialState, const uint8_t* key, uint32_t keyLength,
                       HmacContext** out)
{
    if (!out || !key || keyLength == 0)
        return CL_ERR_INVALID_PARAM;
    HmacContext* hmac = nullptr;
    uint8_t keyWork[kWorkSize];
    uint8_t pad[kWorkSize];
    uint32_t block = 0, prepared = 0;
    ClErrorCode rc = MemAlloc(&hmac, nullptr, sizeof(HmacContext));
    if (rc == 0)
        rc = HashCreate(&hmac->inner, initialState, id);
    if (rc == 0)
        rc = HashCreate(&hmac->outer, initialState, id);
    if (rc == 0)
        rc = HashGetSizes(hmac->inner, &block, nullptr, nullptr);
    if (rc == 0)
        rc = HmacKeyPrepare(id, key, keyLength, block, keyWork, &prepared);
    if (rc == 0) {
        HmacPadKey(keyWork, prepared, block, 0x36, pad);
        rc = HashUpdate(hmac->inner, pad, block);
    }
    if (rc == 0) {
        HmacPadKey(keyWork, prepared, block, 0x5C, pad);
        rc = HashUpdate(hmac->outer, pad, block);
    }
    if (rc == 0) {
        *out = hmac;
        hmac = nullptr;
    }
    MemWipe(keyWork, sizeof keyWork);
    MemWipe(pad, sizeof pad);
    HmacFree(hmac);
    return rc;
}

ClErrorCode HmacUpdate(HmacContext* hmac, const uint8_t* data, uint32_t length)
{
    if (!hmac || !data)
        return CL_ERR_INVALID_PARAM;
    if (hmac->finished)
        return CL_ERR_NOT_INITIALIZED;
    if (length == 0)
        return 0;
    return HashUpdate(hmac->inner, data, length);
}

ClErrorCode HmacFinal(HmacContext* hmac, uint8_t* out, uint32_t* outLength)
{
    if (!hmac || !out)
        return CL_ERR_INVALID_PARAM;
    /* The hash objects start anew after a final: a second final would MAC
     * without the key. */
    if (hmac->finished)
        return CL_ERR_NOT_INITIALIZED;
    uint32_t digest = 0;
    ClErrorCode rc = HashGetSizes(hmac->inner, nullptr, nullptr, &digest);
    if (rc)
        return rc;
    uint8_t inner[HASH_MAX_DIGEST_SIZE];
    rc = HashFinal(hmac->inner, inner);
    if (rc == 0)
        rc = HashUpdate(hmac->outer, inner, digest);
    if (rc == 0)
        rc = HashFinal(hmac->outer, out);
    hmac->finished = 1;
    if (rc == 0 && outLength)
        *outLength = digest;
    MemWipe(inner, sizeof inner);
    return rc;
}

ClErrorCode HmacUpdateFinal(HmacContext* hmac, const uint8_t* data, uint32_t length, uint8_t* out,
                            uint32_t* outLength)
{
    if (!hmac || !data || !out)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = HmacUpdate(hmac, data, length);
    if (rc == 0)
        rc = HmacFinal(hmac, out, outLength);
    return rc;
}

ClErrorCode HmacFree(HmacContext* hmac)
{
    if (!hmac)
        return 0;
    if (hmac->inner)
        HashFree(hmac->inner);
    if (hmac->outer)
        HashFree(hmac->outer);
    MemWipe(hmac, sizeof *hmac);
    MemFree(&hmac);
    return 0;
}
