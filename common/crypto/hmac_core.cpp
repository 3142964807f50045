/*
 * Computes HMAC in two ways over one set of helpers. The one-shot path hashes the inner pad and
 * the message in a temporary context, then the outer pad and that inner digest in another. The
 * object path feeds both pads at creation, so message data later goes to the inner context alone
 * and the final step hands the inner digest to the outer one. Steps are chained on rc: after a
 * failure the remaining hash steps are skipped, while the wipes and frees still run.
 */
#include "common/crypto/hmac_core.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"

namespace {

/* Holds a block or a long key's digest, whichever id. */
const uint32_t kWorkSize = 256;

/* The key as HMAC uses it: its digest when longer than the block, else
 * itself. work holds kWorkSize bytes. */
ClErrorCode HmacKeyPrepare(HashId id, const uint8_t* key, uint32_t keyLength, uint32_t block,
                           ClErrorCode failCode, uint8_t* work, uint32_t* prepared)
{
    *prepared = 0;
    // An empty key may come with a null pointer, so it returns before the memcpy. work stays
    // unwritten, and HmacPadKey reads no key byte when the length is 0.
    if (keyLength == 0)
        return 0;
    // A key of exactly block bytes is kept as it is. With a 64-byte block and a 32-byte digest, a
    // 100-byte key becomes 32 bytes, but a 64-byte key stays 64.
    if (keyLength > block) {
        *prepared = HashData(id, key, keyLength, work);
        return *prepared ? 0 : failCode;
    }
    memcpy(work, key, keyLength);
    *prepared = keyLength;
    return 0;
}

/* B bytes: the prepared key XOR pad, then pad bytes. */
void HmacPadKey(const uint8_t* key, uint32_t keyLength, uint32_t block, uint8_t pad, uint8_t* out)
{
    // With a 64-byte block and a 20-byte key, bytes 0 to 19 are key XOR pad and bytes 20 to 63 are
    // pad itself.
    for (uint32_t i = 0; i < block; i++)
        out[i] = (uint8_t)((i < keyLength ? key[i] : 0) ^ pad);
}

/* The digest of a || b through a temporary object; b may be null with
 * length 0. */
ClErrorCode HmacHashTwo(HashId id, const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength,
                        uint8_t* out)
{
    static const uint8_t kNothing = 0;
    HashContext* h = nullptr;
    ClErrorCode rc = HashCreate(&h, nullptr, id);
    if (rc == 0)
        rc = HashUpdate(h, a, aLength);
    // A null b is replaced by the address of a static byte, so HashUpdate gets a real pointer even
    // when bLength is 0.
    if (rc == 0)
        rc = HashUpdate(h, b ? b : &kNothing, bLength);
    if (rc == 0)
        rc = HashFinal(h, out);
    if (h)
        HashFree(h);
    return rc;
}

/* Keys two fresh contexts of id: inner fed the inner pad, outer the outer
 * pad (the block size read from inner). */
ClErrorCode HmacKeyContexts(HashId id, const uint8_t* key, uint32_t keyLength, ClErrorCode failCode,
                            HashContext* inner, HashContext* outer)
{
    uint8_t keyWork[kWorkSize];
    uint8_t pad[kWorkSize];
    uint32_t block = 0, prepared = 0;
    ClErrorCode rc = HashGetSizes(inner, &block, nullptr, nullptr);
    if (rc == 0)
        rc = HmacKeyPrepare(id, key, keyLength, block, failCode, keyWork, &prepared);
    if (rc == 0) {
        HmacPadKey(keyWork, prepared, block, 0x36, pad);
        rc = HashUpdate(inner, pad, block);
    }
    if (rc == 0) {
        HmacPadKey(keyWork, prepared, block, 0x5C, pad);
        rc = HashUpdate(outer, pad, block);
    }
    MemWipe(keyWork, sizeof(keyWork));
    MemWipe(pad, sizeof(pad));
    return rc;
}

}  // namespace

ClErrorCode HmacComputeCore(HashId id, const uint8_t* key, uint32_t keyLength, uint32_t block, uint32_t digest,
                            ClErrorCode failCode, const uint8_t* message, uint32_t messageLength,
                            uint8_t* result)
{
    uint8_t keyWork[kWorkSize];
    uint8_t pad[kWorkSize];
    uint8_t inner[HASH_MAX_DIGEST_SIZE];
    uint32_t prepared = 0;
    ClErrorCode rc = HmacKeyPrepare(id, key, keyLength, block, failCode, keyWork, &prepared);
    if (rc == 0) {
        HmacPadKey(keyWork, prepared, block, 0x36, pad);
        rc = HmacHashTwo(id, pad, block, message, messageLength, inner);
    }
    if (rc == 0) {
        HmacPadKey(keyWork, prepared, block, 0x5C, pad);
        rc = HmacHashTwo(id, pad, block, inner, digest, result);
    }
    MemWipe(keyWork, sizeof(keyWork));
    MemWipe(pad, sizeof(pad));
    MemWipe(inner, sizeof(inner));
    return rc;
}

ClErrorCode HmacCreateKeyed(HashId id, const uint8_t* initialState, const uint8_t* key, uint32_t keyLength,
                            ClErrorCode failCode, HmacContext** out)
{
    HmacContext* hmac = nullptr;
    ClErrorCode rc = MemAlloc(&hmac, nullptr, sizeof(HmacContext));
    // If this step fails, outer has not been assigned, yet HmacFree below tests it. The cleanup
    // therefore depends on MemAlloc returning a zeroed record.
    if (rc == 0)
        rc = HashCreate(&hmac->inner, initialState, id);
    if (rc == 0)
        rc = HashCreate(&hmac->outer, initialState, id);
    if (rc == 0)
        rc = HmacKeyContexts(id, key, keyLength, failCode, hmac->inner, hmac->outer);
    if (rc == 0) {
        *out = hmac;
        // Ownership has passed to the caller. Clearing the local pointer makes the HmacFree below
        // do nothing on success.
        hmac = nullptr;
    }
    HmacFree(hmac);
    return rc;
}

ClErrorCode HmacFinishCore(HmacContext* hmac, uint32_t digest, uint8_t* result)
{
    uint8_t inner[HASH_MAX_DIGEST_SIZE];
    ClErrorCode rc = HashFinal(hmac->inner, inner);
    // The inner context must be finished first, since its digest is the outer context's message.
    if (rc == 0)
        rc = HashUpdate(hmac->outer, inner, digest);
    if (rc == 0)
        rc = HashFinal(hmac->outer, result);
    MemWipe(inner, sizeof(inner));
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
    // MemFree gets the address of the parameter, so the caller's own pointer keeps its old value
    // and must not be used again.
    MemFree(&hmac);
    return 0;
}
