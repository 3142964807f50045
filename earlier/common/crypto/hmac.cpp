/*
 * Computes HMACs in one call or through an object that is created, fed and finished once.
 * HmacCreate yields an inner and an outer keyed context; updates feed the inner one, and HmacFinal
 * combines the two. It then sets finished, after which updates and finals are refused and the
 * object is only good for freeing.
 */
#include "common/crypto/hmac.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/hmac_core.h"

ClErrorCode HmacCompute(HashId id, const uint8_t* key, uint32_t keyLength, const uint8_t* message,
                        uint32_t messageLength, uint8_t* out, uint32_t* outLength)
{
    if (!out || !outLength || (!message && messageLength) || (!key && keyLength))
        return HASH_ERR_ARGUMENT;
    uint32_t block = 0, digest = 0;
    ClErrorCode rc = HashGetSizesById(id, &block, nullptr, &digest);
    if (rc)
        return rc;
    // The MAC is completed here and copied last, so a failure leaves out untouched and out may
    // overlap the key or message.
    uint8_t result[HASH_MAX_DIGEST_SIZE];
    rc = HmacComputeCore(id, key, keyLength, block, digest, HASH_ERR_UNSUPPORTED, message, messageLength, result);
    if (rc == 0) {
        memcpy(out, result, digest);
        *outLength = digest;
    }
    MemWipe(result, sizeof result);
    return rc;
}

ClErrorCode HmacCreate(HashId id, const uint8_t* initialState, const uint8_t* key, uint32_t keyLength,
                       HmacContext** out)
{
    // An empty key is refused here, whereas HmacCompute accepts one.
    if (!out || !key || keyLength == 0)
        return CL_ERR_INVALID_PARAM;
    return HmacCreateKeyed(id, initialState, key, keyLength, HASH_ERR_UNSUPPORTED, out);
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
    rc = HmacFinishCore(hmac, digest, out);
    // Set even when the step above failed, since the contexts may already be partly used up.
    hmac->finished = 1;
    if (rc == 0 && outLength)
        *outLength = digest;
    return rc;
}

ClErrorCode HmacUpdateFinal(HmacContext* hmac, const uint8_t* data, uint32_t length, uint8_t* out,
                            uint32_t* outLength)
{
    if (!hmac || !data || !out)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = HmacUpdate(hmac, data, length);
    // After a failed update the object is not finalized, and finished stays as it was.
    if (rc == 0)
        rc = HmacFinal(hmac, out, outLength);
    return rc;
}
