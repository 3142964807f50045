/*
 * Answers requests that name only a hash id. The one-shot digest takes a context on the stack
 * through start, size query, update and final, while the size query creates a heap object, asks it
 * and frees it again. The DigestInfo prefixes come from a constant table searched by id.
 */
#include "common/crypto/hash_by_id.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/hash_object.h"

namespace {

/* SEQUENCE { SEQUENCE { OID, NULL }, OCTET STRING header }: the EMSA-PKCS1-v1_5
 * prefixes. */
const DigestPrefix kPrefixes[] = {
    {HASH_ALG_MD5, 18, {0x30, 0x20, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05,
                        0x05, 0x00, 0x04, 0x10}},
    {HASH_ALG_SHA1, 15, {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04,
                         0x14}},
    {HASH_ALG_SHA256, 19, {0x30, 0x31, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                           0x01, 0x05, 0x00, 0x04, 0x20}},
    {HASH_ALG_SHA384, 19, {0x30, 0x41, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                           0x02, 0x05, 0x00, 0x04, 0x30}},
    {HASH_ALG_SHA512, 19, {0x30, 0x51, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                           0x03, 0x05, 0x00, 0x04, 0x40}},
};

}  // namespace

uint8_t HashDataOnStack(HashId id, const uint8_t* data, uint32_t length, uint8_t* digest)
{
    // HashUpdate refuses a null pointer before it looks at the length, so the empty message needs
    // some valid address to pass.
    static const uint8_t kNothing = 0;
    HashContext ctx;
    uint8_t md[HASH_MAX_DIGEST_SIZE];
    uint32_t size = 0;
    uint8_t result = 0;
    /* HashUpdate refuses the ids that do not compute (raw, MD5_SHA1). */
    if (HashStart(&ctx, nullptr, id) == 0 && HashGetSizes(&ctx, nullptr, nullptr, &size) == 0 &&
        HashUpdate(&ctx, data ? data : &kNothing, length) == 0 && HashFinal(&ctx, md) == 0) {
        // The digest reaches the caller only after the whole chain has succeeded, so a failure
        // leaves digest untouched. For SHA-384 size is 48, so 48 of the 64 bytes of md are copied.
        memcpy(digest, md, size);
        result = (uint8_t)size;
    }
    MemWipe(&ctx, sizeof(ctx));
    MemWipe(md, sizeof(md));
    return result;
}

ClErrorCode HashGetSizesById(HashId id, uint32_t* block, uint32_t* state, uint32_t* digest)
{
    HashContext* h = nullptr;
    ClErrorCode rc = HashCreate(&h, nullptr, id);
    if (rc == 0)
        rc = HashGetSizes(h, block, state, digest);
    if (h)
        HashFree(h);
    return rc;
}

const DigestPrefix* Sha2FamilyPrefix(HashId id)
{
    for (const DigestPrefix& p : kPrefixes)
        if (p.id == id)
            return &p;
    return nullptr;
}
