/*
 * Runs several digest algorithms behind one context: the stored id is looked up in kAlgs and the
 * entry's kind selects the union member and the routines. HashStart wipes the context, stores the
 * id and starts the algorithm; later calls find their way by that id alone, so it must stay as it
 * was set. The raw kind computes nothing and only keeps a digest taken in by import until export
 * gives it back. HashFinal leaves a context ready for another message, while HashFree ends its
 * life.
 */
#include "common/crypto/hash_object.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"

// The id takes 4 bytes and the union 720, which the raw member fills exactly (4 + 716). An
// algorithm context that outgrows the area stops the build here.
static_assert(sizeof(HashContext) == 724, "the earlier hash object is 724 bytes");
static_assert(sizeof(Md5Context) == 88, "MD5 context");
static_assert(sizeof(Sm3Context) == 104, "SM3 context");

namespace {

enum Kind { K_MD5, K_SHA1, K_SHA256, K_SHA384, K_SHA512, K_SM3, K_MD5_SHA1, K_RAW };

struct AlgInfo {
    HashId id;
    Kind kind;
    uint32_t block, state, digest;
};

// The two zeros of HASH_ALG_RAW are not reported for an object: HashGetSizes puts the length held
// in their place.
const AlgInfo kAlgs[] = {
    {HASH_ALG_MD5, K_MD5, 64, 16, 16},       {HASH_ALG_SHA1, K_SHA1, 64, 20, 20},
    {HASH_ALG_SHA256, K_SHA256, 64, 32, 32}, {HASH_ALG_SHA384, K_SHA384, 128, 64, 48},
    {HASH_ALG_SHA512, K_SHA512, 128, 64, 64}, {HASH_ALG_SM3, K_SM3, 64, 32, 32},
    {HASH_ALG_MD5_SHA1, K_MD5_SHA1, 64, 36, 36}, {HASH_ALG_RAW, K_RAW, 64, 0, 0},
};

const AlgInfo* FindAlg(HashId id)
{
    for (const AlgInfo& a : kAlgs)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Accepts the null of a failed FindAlg, so callers test an unknown id and a kind without an
// algorithm in one step.
bool Computes(const AlgInfo* a)
{
    return a && a->kind != K_MD5_SHA1 && a->kind != K_RAW;
}

void StartAlg(HashContext* h, const AlgInfo* a)
{
    switch (a->kind) {
    case K_MD5: Md5Init(&h->u.md5); break;
    case K_SHA1: shs_init(&h->u.sha1); break;
    case K_SHA256: shs256_init(&h->u.sha256); break;
    // SHA-384 works in the sha512 member and needs its own start, since its initial words differ
    // from those of SHA-512.
    case K_SHA384: shs384_init(&h->u.sha512); break;
    case K_SHA512: shs512_init(&h->u.sha512); break;
    case K_SM3: Sm3Init(&h->u.sm3); break;
    default: break;  /* MD5_SHA1 and RAW start empty */
    }
}

void ImportAlg(HashContext* h, const AlgInfo* a, const uint8_t* s, uint32_t count)
{
    switch (a->kind) {
    case K_MD5: Md5ImportState(&h->u.md5, s, count); break;
    case K_SHA1: shs_import(&h->u.sha1, s, count); break;
    case K_SHA256: shs256_import(&h->u.sha256, s, count); break;
    case K_SHA384:
    // One routine serves both, because the chaining value of SHA-384 is the full eight words
    // although its digest is only 48 bytes.
    case K_SHA512: shs512_import(&h->u.sha512, s, count); break;
    case K_SM3: Sm3ImportState(&h->u.sm3, s, count); break;
    default: break;
    }
}

/* The 64-bit bit counters as bytes fed. */
uint64_t Bytes32(const uint32_t* length)
{
    // The high word counts units of 2^32 bits, which are 2^29 bytes: length {8, 1} means 2^29 + 1
    // bytes.
    return (uint64_t)length[1] << 29 | length[0] >> 3;
}

/* True at a block boundary with fewer than 2^32 bytes fed: what the state
 * format can carry exactly. */
bool AtBoundary(const HashContext* h, const AlgInfo* a)
{
    uint64_t fed = 0;
    switch (a->kind) {
    case K_MD5: fed = Bytes32(h->u.md5.count); break;
    case K_SHA1:
    // The SHA-256 counter is read through the sha1 member, so both structures must keep length at
    // the same place and of the same type.
    case K_SHA256: fed = Bytes32(h->u.sha1.length); break;
    case K_SHA384:
    case K_SHA512:
        // The counter has two words and counts bits. The high one must be zero and the low one
        // must come to less than 2^32 bytes, or the 32-bit count of the export could not hold it.
        if (h->u.sha512.length[1] || (h->u.sha512.length[0] >> 3) > UINT32_MAX)
            return false;
        fed = h->u.sha512.length[0] >> 3;
        break;
    // SM3 counts whole blocks: 2^26 blocks of 64 bytes are 2^32 bytes, the first total that no
    // longer fits.
    case K_SM3: return h->u.sm3.buffered == 0 && h->u.sm3.blocks < (1u << 26);
    default: return false;
    }
    // With SHA-512, 256 bytes fed pass (two blocks), while 130 leave 2 bytes buffered and fail. A
    // context not yet fed passes with 0.
    return fed % a->block == 0 && fed <= UINT32_MAX;
}

void ExportAlg(const HashContext* h, const AlgInfo* a, uint8_t* s, uint32_t* count)
{
    switch (a->kind) {
    case K_MD5: Md5ExportState(&h->u.md5, s, count); break;
    case K_SHA1: shs_export(&h->u.sha1, s, count); break;
    case K_SHA256: shs256_export(&h->u.sha256, s, count); break;
    case K_SHA384:
    case K_SHA512: shs512_export(&h->u.sha512, s, count); break;
    case K_SM3: Sm3ExportState(&h->u.sm3, s, count); break;
    default: break;
    }
}

}  // namespace

ClErrorCode HashStart(HashContext* hash, const uint8_t* initialState, HashId id)
{
    if (!hash)
        return HASH_ERR_ARGUMENT;
    const AlgInfo* a = FindAlg(id);
    if (!a || (initialState && a->kind == K_MD5_SHA1))
        return HASH_ERR_UNSUPPORTED;
    MemWipe(hash, sizeof *hash);
    hash->id = id;
    StartAlg(hash, a);
    // With a count of 0 the length in the final padding covers only what is fed from here on. To
    // resume a message whose earlier bytes must count, use HashImportState.
    if (initialState && a->kind != K_RAW)
        ImportAlg(hash, a, initialState, 0);
    return 0;
}

ClErrorCode HashCreate(HashContext** out, const uint8_t* initialState, HashId id)
{
    if (!out)
        return HASH_ERR_ARGUMENT;
    const AlgInfo* a = FindAlg(id);
    // These are the refusals of HashStart, made before anything is allocated. The call below
    // therefore cannot fail, and its result needs no check.
    if (!a || (initialState && a->kind == K_MD5_SHA1))
        return HASH_ERR_UNSUPPORTED;
    HashContext* h = nullptr;
    if (MemAlloc(&h, nullptr, sizeof(HashContext)) != 0)
        return HASH_ERR_ARGUMENT;
    HashStart(h, initialState, id);
    *out = h;
    return 0;
}

ClErrorCode HashUpdate(HashContext* hash, const uint8_t* data, uint32_t length)
{
    if (!hash || !data)
        return HASH_ERR_ARGUMENT;
    const AlgInfo* a = FindAlg(hash->id);
    if (!Computes(a))
        return HASH_ERR_UNSUPPORTED;
    switch (a->kind) {
    case K_MD5: Md5Update(&hash->u.md5, data, length); break;
    case K_SHA1:
        for (uint32_t i = 0; i < length; i++)
            shs_process(&hash->u.sha1, data[i]);
        break;
    case K_SHA256:
        for (uint32_t i = 0; i < length; i++)
            shs256_process(&hash->u.sha256, data[i]);
        break;
    case K_SHA384:
        for (uint32_t i = 0; i < length; i++)
            shs384_process(&hash->u.sha512, data[i]);
        break;
    case K_SHA512:
        for (uint32_t i = 0; i < length; i++)
            shs512_process(&hash->u.sha512, data[i]);
        break;
    case K_SM3: Sm3Update(&hash->u.sm3, data, length); break;
    default: break;
    }
    return 0;
}

ClErrorCode HashFinal(HashContext* hash, uint8_t* digest)
{
    if (!hash || !digest)
        return HASH_ERR_ARGUMENT;
    const AlgInfo* a = FindAlg(hash->id);
    if (!Computes(a))
        return HASH_ERR_UNSUPPORTED;
    char* d = reinterpret_cast<char*>(digest);
    switch (a->kind) {
    case K_MD5: Md5Final(&hash->u.md5, digest); break;
    case K_SHA1: shs_hash(&hash->u.sha1, d); break;
    case K_SHA256: shs256_hash(&hash->u.sha256, d); break;
    case K_SHA384: shs384_hash(&hash->u.sha512, d); break;
    case K_SHA512: shs512_hash(&hash->u.sha512, d); break;
    case K_SM3: Sm3Final(&hash->u.sm3, digest); break;
    default: break;
    }
    /* MD5 leaves a wiped context and SM3 a finished one: start every
     * algorithm anew, as the SHA routines do, so that a further use never
     * runs on a spent state. */
    MemWipe(&hash->u, sizeof hash->u);
    // The id lies outside the union and survives the wipe. The restart uses the algorithm's
    // standard initial values, not an initialState given at creation, so a caller that needs that
    // state must import it again.
    StartAlg(hash, a);
    return 0;
}

ClErrorCode HashExportState(HashContext* hash, uint8_t* state, uint32_t* count)
{
    if (!hash || !state)
        return HASH_ERR_ARGUMENT;
    const AlgInfo* a = FindAlg(hash->id);
    if (!a || a->kind == K_MD5_SHA1)
        return HASH_ERR_UNSUPPORTED;
    if (a->kind == K_RAW) {
        memcpy(state, hash->u.raw.digest, hash->u.raw.length);
        if (count)
            *count = hash->u.raw.length;
        return 0;
    }
    // Must come before the export, which has no room for buffered bytes and would lose them
    // silently.
    if (!AtBoundary(hash, a))
        return HASH_ERR_UNSUPPORTED;
    ExportAlg(hash, a, state, count);
    return 0;
}

ClErrorCode HashImportState(HashContext* hash, const uint8_t* state, uint32_t count)
{
    if (!hash || !state)
        return HASH_ERR_ARGUMENT;
    const AlgInfo* a = FindAlg(hash->id);
    if (!a || a->kind == K_MD5_SHA1)
        return HASH_ERR_UNSUPPORTED;
    if (a->kind == K_RAW) {
        // Checked before the copy, so an oversized digest neither overruns the array nor disturbs
        // the one held.
        if (count > HASH_RAW_MAX_SIZE)
            return HASH_ERR_UNSUPPORTED;
        // Unlike memcpy, this allows state to point into the digest already held.
        memmove(hash->u.raw.digest, state, count);
        hash->u.raw.length = count;
        return 0;
    }
    ImportAlg(hash, a, state, count);
    return 0;
}

ClErrorCode HashFree(HashContext* hash)
{
    if (!hash)
        return HASH_ERR_ARGUMENT;
    MemWipe(hash, sizeof *hash);
    // Only the local copy of the pointer is passed here; the caller's own still holds the old
    // address and must not be used again.
    MemFree(&hash);
    return 0;
}

ClErrorCode HashGetSizes(HashContext* hash, uint32_t* block, uint32_t* stateSize, uint32_t* digest)
{
    if (!hash)
        return HASH_ERR_ARGUMENT;
    const AlgInfo* a = FindAlg(hash->id);
    if (!a)
        return HASH_ERR_UNSUPPORTED;
    uint32_t n = a->kind == K_RAW ? hash->u.raw.length : 0;
    if (block)
        *block = a->block;
    if (stateSize)
        *stateSize = a->kind == K_RAW ? n : a->state;
    if (digest)
        *digest = a->kind == K_RAW ? n : a->digest;
    return 0;
}
