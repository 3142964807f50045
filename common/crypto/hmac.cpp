#include "common/crypto/hmac.h"

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/hmac_core.h"

namespace {

/* The ids HMAC serves: those whose objects compute. */
bool Computes(HashId id)
{
    return id >= HASH_ALG_MD5 && id <= HASH_ALG_KECCAK_512 && id != HASH_ALG_MD5_SHA1;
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

/* The steps before an object's final: true when the call ends here with
 * *rc (null hmac or outLength, a size query, a short out); else the digest
 * size in *digest. */
bool EndsBeforeFinal(const HmacContext* hmac, const uint8_t* out, uint32_t* outLength, uint32_t* digest,
                     ClErrorCode* rc)
{
    if (!hmac || !outLength) {
        *rc = CL_ERR_INVALID_PARAM;
        return true;
    }
    *rc = HashGetSizes(hmac->inner, nullptr, nullptr, digest);
    return *rc || EndsWithSize(*digest, out, outLength, CL_ERR_BUFFER_TOO_SMALL, rc);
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

    uint8_t result[HASH_MAX_DIGEST_SIZE];
    rc = HmacComputeCore(id, key, keyLength, block, digest, CL_ERR_INVALID_PARAM, message, messageLength, result);
    if (rc == 0)
        rc = MemCopyOut(result, digest, out, outLength);
    MemWipe(result, sizeof(result));
    return rc;
}

ClErrorCode HmacCreate(HashId id, const uint8_t* initialState, const uint8_t* key, uint32_t keyLength,
                       HmacContext** out)
{
    if (!out || (!key && keyLength) || !Computes(id))
        return CL_ERR_INVALID_PARAM;
    return HmacCreateKeyed(id, initialState, key, keyLength, CL_ERR_INVALID_PARAM, out);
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
    uint32_t digest = 0;
    ClErrorCode rc = 0;
    if (EndsBeforeFinal(hmac, out, outLength, &digest, &rc))
        return rc;
    uint8_t result[HASH_MAX_DIGEST_SIZE];
    rc = HmacFinishCore(hmac, digest, result);
    if (rc == 0)
        rc = MemCopyOut(result, digest, out, outLength);
    MemWipe(result, sizeof(result));
    return rc;
}

ClErrorCode HmacUpdateFinal(HmacContext* hmac, const uint8_t* data, uint32_t length, uint8_t* out,
                            uint32_t* outLength)
{
    /* A size query or a short out feeds nothing, so that a retry with a
     * larger buffer does not feed the data twice. */
    uint32_t digest = 0;
    ClErrorCode rc = 0;
    if (EndsBeforeFinal(hmac, out, outLength, &digest, &rc))
        return rc;
    rc = HmacUpdate(hmac, data, length);
    if (rc == 0)
        rc = HmacFinal(hmac, out, outLength);
    return rc;
}
