#include "common/crypto/hmac.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"

namespace {

const uint32_t kWorkSize = 256;

/* The ids HMAC serves: those whose objects compute. */
bool Computes(HashId id)
{
    return id >= HASH_ALG_MD5 && id <= HASH_ALG_KECCAK_512 && id != HASH_ALG_MD5_SHA1;
}

/* The key as HMAC uses it: its digest when longer than the block, else
 * itself. work holds kWorkSize bytes. */
ClErrorCode HmacKeyPrepare(HashId id, const uint8_t* key, uint32_t keyLength, uint32_t block, uint8_t* work,
                           uint32_t* prepared)
{
    *prepared = 0;
    if (keyLength == 0)
        return 0;
    if (keyLength > block) {
        *prepared = HashData(id, key, keyLength, work);
        return *prepared ? 0 : CL_ERR_INVALID_PARAM;
    }
    memcpy(work, key, keyLength);
    *prepared = keyLength;
    return 0;
}

/* B bytes: the prepared key XOR pad, then pad bytes. */
void HmacPadKey(const uint8_t* key, uint32_t keyLength, uint32_t block, uint8_t pad, uint8_t* out)
{
    for (uint32_t i = 0; i < block; i++)
        out[i] = (uint8_t)((i < keyLength ? key[i] : 0) ^ pad);
}

/* The size steps before a final: true when the call ends here with *rc
 * (a size query, or a short out answered with shortCode). */
bool EndsWithSize(uint32_t digest, const uint8_t* out, uint32_t* outLength, ClErrorCode shortCode, ClErrorCode* rc)
{
    if (out && *outLength >= digest)
        return false;
    *rc = out ? shortCode : 0;
    *outLength = digest;
    return true;
}

/* The digest of a || b through a temporary object. */
ClErrorCode HmacHashTwo(HashId id, const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength,
                        uint8_t* out)
{
    HashContext* h = nullptr;
    ClErrorCode rc = HashCreate(&h, nullptr, id);
    if (rc == 0)
        rc = HashUpdate(h, a, aLength);
    if (rc == 0)
        rc = HashUpdate(h, b, bLength);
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
    if (!message || messageLength == 0 || !outLength || (!key && keyLength) || !Computes(id))
        return CL_ERR_INVALID_PARAM;
    uint32_t block = 0, digest = 0;
    ClErrorCode rc = HashGetSizesById(id, &block, nullptr, &digest);
    if (rc)
        return rc;
    /* Unlike the object's final, a short out is an invalid argument here. */
    if (EndsWithSize(digest, out, outLength, CL_ERR_INVALID_PARAM, &rc))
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
    if (rc == 0)
        rc = MemCopyOut(result, digest, out, outLength);
    MemWipe(keyWork, sizeof(keyWork));
    MemWipe(pad, sizeof(pad));
    MemWipe(inner, sizeof(inner));
    MemWipe(result, sizeof(result));
    return rc;
}

ClErrorCode HmacCreate(HashId id, const uint8_t* initialState, const uint8_t* key, uint32_t keyLength,
                       HmacContext** out)
{
    if (!out || (!key && keyLength) || !Computes(id))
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
    MemWipe(keyWork, sizeof(keyWork));
    MemWipe(pad, sizeof(pad));
    HmacFree(hmac);
    return rc;
}

ClErrorCode HmacUpdate(HmacContext* hmac, const uint8_t* data, uint32_t length)
{
    if (!hmac || !data)
        return CL_ERR_INVALID_PARAM;
    if (length == 0)
        return 0;
    return HashUpdate(hmac->inner, data, length);
}

ClErrorCode HmacFinal(HmacContext* hmac, uint8_t* out, uint32_t* outLength)
{
    if (!hmac || !outLength)
        return CL_ERR_INVALID_PARAM;
    uint32_t digest = 0;
    ClErrorCode rc = HashGetSizes(hmac->inner, nullptr, nullptr, &digest);
    if (rc)
        return rc;
    if (EndsWithSize(digest, out, outLength, CL_ERR_BUFFER_TOO_SMALL, &rc))
        return rc;
    uint8_t inner[HASH_MAX_DIGEST_SIZE];
    uint8_t result[HASH_MAX_DIGEST_SIZE];
    rc = HashFinal(hmac->inner, inner);
    if (rc == 0)
        rc = HashUpdate(hmac->outer, inner, digest);
    if (rc == 0)
        rc = HashFinal(hmac->outer, result);
    if (rc == 0)
        rc = MemCopyOut(result, digest, out, outLength);
    MemWipe(inner, sizeof(inner));
    MemWipe(result, sizeof(result));
    return rc;
}

ClErrorCode HmacUpdateFinal(HmacContext* hmac, const uint8_t* data, uint32_t length, uint8_t* out,
                            uint32_t* outLength)
{
    if (!hmac || !outLength)
        return CL_ERR_INVALID_PARAM;
    uint32_t digest = 0;
    ClErrorCode rc = HashGetSizes(hmac->inner, nullptr, nullptr, &digest);
    if (rc)
        return rc;
    /* A size query or a short out feeds nothing, so that a retry with a
     * larger buffer does not feed the data twice. */
    if (EndsWithSize(digest, out, outLength, CL_ERR_BUFFER_TOO_SMALL, &rc))
        return rc;
    rc = HmacUpdate(hmac, data, length);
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
    MemWipe(hmac, sizeof(*hmac));
    MemFree(&hmac);
    return 0;
}
