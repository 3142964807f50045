/*
 * Checks arguments before handing on: HashData to the digest worker, DigestInfoPrefix to a prefix
 * lookup whose bytes it copies out.
 */
#include "common/crypto/hash.h"

#include <string.h>

#include "common/crypto/hash_by_id.h"

uint8_t HashData(HashId id, const uint8_t* data, uint32_t length, uint8_t* digest)
{
    // The range test relies on the digest ids being consecutive.
    if (!digest || (!data && length) || id < HASH_ALG_MD5 || id > HASH_ALG_SM3)
        return 0;
    return HashDataOnStack(id, data, length, digest);
}

/* MD5, SHA-1 and SHA-2 only. */
uint8_t DigestInfoPrefix(HashId id, uint8_t* out)
{
    if (!out)
        return 0;
    const DigestPrefix* p = Sha2FamilyPrefix(id);
    if (!p)
        return 0;
    memcpy(out, p->bytes, p->length);
    return p->length;
}
