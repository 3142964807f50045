/*
 * Runs every hash object through one table, kAlgs, which maps an id to a kind and its sizes; the
 * public functions look the id up on each call and switch on the kind to reach the algorithm's own
 * context in the union. An object goes from start through updates to a final, which sets finished
 * and blocks further use until a state is imported. Exporting and importing translate between the
 * algorithm's context and a portable byte string with a byte count. A raw object skips the
 * algorithms and just holds a digest with its length.
 */
#include "common/crypto/hash_object.h"

#include <stddef.h>
#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"

namespace {

// The eight SHA-3 and Keccak ids share K_SHA3, since they differ only in the rate, digest size and
// padding byte held in the table.
enum Kind { K_MD5, K_SHA1, K_SHA256, K_SHA384, K_SHA512, K_SM3, K_MD5_SHA1, K_RIPEMD160, K_SHA3, K_RAW };

// state is the number of bytes HashExportState copies out, which can exceed digest: SHA-384 has 64
// against 48. sha3Padding is read only for K_SHA3.
struct AlgInfo {
    HashId id;
    Kind kind;
    uint32_t block, state, digest;
    uint8_t sha3Padding;
};

const AlgInfo kAlgs[] = {
    {HASH_ALG_MD5, K_MD5, 64, 16, 16, 0},
    {HASH_ALG_SHA1, K_SHA1, 64, 20, 20, 0},
    {HASH_ALG_SHA256, K_SHA256, 64, 32, 32, 0},
    {HASH_ALG_SHA384, K_SHA384, 128, 64, 48, 0},
    {HASH_ALG_SHA512, K_SHA512, 128, 64, 64, 0},
    {HASH_ALG_SM3, K_SM3, 64, 32, 32, 0},
    {HASH_ALG_MD5_SHA1, K_MD5_SHA1, 64, 36, 36, 0},
    {HASH_ALG_RIPEMD160, K_RIPEMD160, 64, 20, 20, 0},
    {HASH_ALG_SHA3_224, K_SHA3, 144, 200, 28, SHA3_PAD_SHA3},
    {HASH_ALG_SHA3_256, K_SHA3, 136, 200, 32, SHA3_PAD_SHA3},
    {HASH_ALG_SHA3_384, K_SHA3, 104, 200, 48, SHA3_PAD_SHA3},
    {HASH_ALG_SHA3_512, K_SHA3, 72, 200, 64, SHA3_PAD_SHA3},
    {HASH_ALG_KECCAK_224, K_SHA3, 144, 200, 28, SHA3_PAD_KECCAK},
    {HASH_ALG_KECCAK_256, K_SHA3, 136, 200, 32, SHA3_PAD_KECCAK},
    {HASH_ALG_KECCAK_384, K_SHA3, 104, 200, 48, SHA3_PAD_KECCAK},
    {HASH_ALG_KECCAK_512, K_SHA3, 72, 200, 64, SHA3_PAD_KECCAK},
    {HASH_ALG_RAW, K_RAW, 64, 0, 0, 0},
};

// Null for an id not in the table, HASH_ALG_NONE included; callers turn that into
// CL_ERR_INVALID_PARAM.
const AlgInfo* FindAlg(HashId id)
{
    for (const AlgInfo& a : kAlgs)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Accepts the null that FindAlg gives for an unknown id, so callers need no separate check.
bool Computes(const AlgInfo* a)
{
    return a && a->kind != K_MD5_SHA1 && a->kind != K_RAW;
}

/* Where the final padding carries the message length, a state stands for
 * whole blocks and a count below 2^32 bytes. */
bool CountsLength(const AlgInfo* a)
{
    return a->kind != K_SHA3;
}

inline void StoreBe32(uint8_t* p, uint32_t v)
{
    for (int i = 3; i >= 0; i--, v >>= 8)
        p[i] = (uint8_t)v;
}
inline void StoreLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++, v >>= 8)
        p[i] = (uint8_t)v;
}
inline void StoreBe64(uint8_t* p, uint64_t v)
{
    for (int i = 7; i >= 0; i--, v >>= 8)
        p[i] = (uint8_t)v;
}
inline uint32_t LoadBe32(const uint8_t* p)
{
    // The casts come before the shifts because a byte promotes to a signed int, where a top byte
    // of 0x80 or more shifted by 24 would not fit.
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
inline uint32_t LoadLe32(const uint8_t* p)
{
    return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}
inline uint64_t LoadBe64(const uint8_t* p)
{
    return (uint64_t)LoadBe32(p) << 32 | LoadBe32(p + 4);
}

/* The 64-bit bit counters of the 32-bit digests as a byte count. */
inline uint64_t Md32Bytes(uint32_t nl, uint32_t nh)
{
    // nh counts units of 2^32 bits, which is 2^29 bytes: nh = 1 with nl = 0 gives 536870912 bytes.
    return (uint64_t)nh << 29 | nl >> 3;
}

/* The per-algorithm state functions. Each export writes the state bytes
 * and the byte count (modulo 2^32) and starts the algorithm afresh; each
 * import loads the bytes, sets the message length and empties the block
 * buffer.
 *
 * The 32-bit digests share the steps: their chaining words are n
 * consecutive fields of their OpenSSL context (checked below), their
 * counters Nl/Nh, their buffer data and num. */
static_assert(offsetof(MD5_CTX, D) == offsetof(MD5_CTX, A) + 12, "MD5 words");
static_assert(offsetof(SHA_CTX, h4) == offsetof(SHA_CTX, h0) + 16, "SHA-1 words");
static_assert(offsetof(RIPEMD160_CTX, E) == offsetof(RIPEMD160_CTX, A) + 16, "RIPEMD-160 words");

// words points into *c itself, so the words and the counters have to be read before the wipe.
// Buffered bytes are discarded here; HashExportState has already made sure there are none.
template <class Ctx>
void Md32Export(Ctx* c, const unsigned int* words, int n, bool bigEndian, int (*init)(Ctx*), uint8_t* s,
                uint32_t* count)
{
    for (int i = 0; i < n; i++)
        (bigEndian ? StoreBe32 : StoreLe32)(s + 4 * i, words[i]);
    *count = (uint32_t)Md32Bytes(c->Nl, c->Nh);
    MemWipe(c, sizeof(*c));
    init(c);
}

template <class Ctx>
void Md32Import(Ctx* c, unsigned int* words, int n, bool bigEndian, const uint8_t* s, uint32_t count)
{
    for (int i = 0; i < n; i++)
        words[i] = (bigEndian ? LoadBe32 : LoadLe32)(s + 4 * i);
    // The bit count needs 35 bits, so the three bits that the left shift pushes out of Nl go to
    // Nh. For count = 0x20000000 Nl becomes 0 and Nh becomes 1.
    c->Nl = count << 3;
    c->Nh = count >> 29;
    MemWipe(c->data, sizeof(c->data));
    // With num at 0 the next update begins a new block, as fits a state that ends on a block
    // boundary.
    c->num = 0;
}

void Md5ExportState(MD5_CTX* c, uint8_t* s, uint32_t* count) { Md32Export(c, &c->A, 4, false, MD5_Init, s, count); }
void Md5ImportState(MD5_CTX* c, const uint8_t* s, uint32_t count) { Md32Import(c, &c->A, 4, false, s, count); }
void Sha1ExportState(SHA_CTX* c, uint8_t* s, uint32_t* count) { Md32Export(c, &c->h0, 5, true, SHA1_Init, s, count); }
void Sha1ImportState(SHA_CTX* c, const uint8_t* s, uint32_t count) { Md32Import(c, &c->h0, 5, true, s, count); }
void Sha256ExportState(SHA256_CTX* c, uint8_t* s, uint32_t* count)
{
    Md32Export(c, c->h, 8, true, SHA256_Init, s, count);
}
void Sha256ImportState(SHA256_CTX* c, const uint8_t* s, uint32_t count) { Md32Import(c, c->h, 8, true, s, count); }
void Ripemd160ExportState(RIPEMD160_CTX* c, uint8_t* s, uint32_t* count)
{
    Md32Export(c, &c->A, 5, false, RIPEMD160_Init, s, count);
}
void Ripemd160ImportState(RIPEMD160_CTX* c, const uint8_t* s, uint32_t count)
{
    Md32Import(c, &c->A, 5, false, s, count);
}

uint64_t Sha512Bytes(const SHA512_CTX* c)
{
    /* Past 2^64 bytes is beyond any count here: saturate. */
    return c->Nh ? UINT64_MAX : c->Nl >> 3;
}
// SHA-384 and SHA-512 share a context type but not their initial values or md_len, so the restart
// has to know which of the two it serves.
void Sha512FamilyExport(SHA512_CTX* c, uint8_t* s, uint32_t* count, bool is384)
{
    for (int i = 0; i < 8; i++)
        StoreBe64(s + 8 * i, c->h[i]);
    *count = (uint32_t)(c->Nl >> 3);
    MemWipe(c, sizeof(*c));
    if (is384)
        SHA384_Init(c);
    else
        SHA512_Init(c);
}
void Sha384ExportState(SHA512_CTX* c, uint8_t* s, uint32_t* count) { Sha512FamilyExport(c, s, count, true); }
void Sha512ExportState(SHA512_CTX* c, uint8_t* s, uint32_t* count) { Sha512FamilyExport(c, s, count, false); }
/* SHA-384 and SHA-512 share the import: md_len stays as started. */
void Sha512FamilyImport(SHA512_CTX* c, const uint8_t* s, uint32_t count)
{
    for (int i = 0; i < 8; i++)
        c->h[i] = LoadBe64(s + 8 * i);
    // Widening before the shift keeps the top bits: a count of 0x80000000 bytes becomes 2^34 bits,
    // which fits Nl, so Nh can be 0.
    c->Nl = (uint64_t)count << 3;
    c->Nh = 0;
    MemWipe(c->u.p, sizeof(c->u.p));
    c->num = 0;
}
void Sha384ImportState(SHA512_CTX* c, const uint8_t* s, uint32_t count) { Sha512FamilyImport(c, s, count); }
void Sha512ImportState(SHA512_CTX* c, const uint8_t* s, uint32_t count) { Sha512FamilyImport(c, s, count); }

/* Bytes fed so far and bytes buffered (not yet in the chaining value). */
void Progress(const HashContext* h, const AlgInfo* a, uint64_t* fed, uint32_t* buffered)
{
    // Reads the counters without changing the object, so that HashExportState can still refuse
    // with the object intact.
    switch (a->kind) {
    case K_MD5: *fed = Md32Bytes(h->u.md5.Nl, h->u.md5.Nh); *buffered = h->u.md5.num; break;
    case K_SHA1: *fed = Md32Bytes(h->u.sha1.Nl, h->u.sha1.Nh); *buffered = h->u.sha1.num; break;
    case K_SHA256: *fed = Md32Bytes(h->u.sha256.Nl, h->u.sha256.Nh); *buffered = h->u.sha256.num; break;
    case K_SHA384:
    case K_SHA512: *fed = Sha512Bytes(&h->u.sha512); *buffered = h->u.sha512.num; break;
    case K_RIPEMD160: *fed = Md32Bytes(h->u.ripemd160.Nl, h->u.ripemd160.Nh); *buffered = h->u.ripemd160.num; break;
    /* SM3's state stands at its last whole block, buffered bytes dropped. */
    case K_SM3: *fed = (uint64_t)h->u.sm3.blocks * SM3_BLOCK_SIZE; *buffered = 0; break;
    case K_SHA3: *fed = h->u.sha3.bitsLow >> 3; *buffered = h->u.sha3.buffered; break;
    default: *fed = 0; *buffered = 0; break;
    }
}

// The OpenSSL-based exports leave the context at its initial value, so a caller that wants to go
// on hashing from the same point must import the state again.
void ExportAlg(HashContext* h, const AlgInfo* a, uint8_t* s, uint32_t* count)
{
    switch (a->kind) {
    case K_MD5: Md5ExportState(&h->u.md5, s, count); break;
    case K_SHA1: Sha1ExportState(&h->u.sha1, s, count); break;
    case K_SHA256: Sha256ExportState(&h->u.sha256, s, count); break;
    case K_SHA384: Sha384ExportState(&h->u.sha512, s, count); break;
    case K_SHA512: Sha512ExportState(&h->u.sha512, s, count); break;
    case K_RIPEMD160: Ripemd160ExportState(&h->u.ripemd160, s, count); break;
    case K_SM3: Sm3ExportState(&h->u.sm3, s, count); break;
    case K_SHA3: Sha3ExportState(&h->u.sha3, s, count); break;
    default: break;
    }
}

void ImportAlg(HashContext* h, const AlgInfo* a, const uint8_t* s, uint32_t count)
{
    switch (a->kind) {
    case K_MD5: Md5ImportState(&h->u.md5, s, count); break;
    case K_SHA1: Sha1ImportState(&h->u.sha1, s, count); break;
    case K_SHA256: Sha256ImportState(&h->u.sha256, s, count); break;
    case K_SHA384: Sha384ImportState(&h->u.sha512, s, count); break;
    case K_SHA512: Sha512ImportState(&h->u.sha512, s, count); break;
    case K_RIPEMD160: Ripemd160ImportState(&h->u.ripemd160, s, count); break;
    case K_SM3: Sm3ImportState(&h->u.sm3, s, count); break;
    case K_SHA3: Sha3ImportState(&h->u.sha3, s, count); break;
    default: break;
    }
}

/* OpenSSL's digest steps answer 1; anything else is a failure. */
ClErrorCode Ossl(int rc)
{
    return rc == 1 ? 0 : CL_ERR_FAILED;
}

// Sets up what an import does not touch, such as md_len, so it has to run before ImportAlg on a
// new context.
ClErrorCode StartAlg(HashContext* h, const AlgInfo* a)
{
    switch (a->kind) {
    case K_MD5: return Ossl(MD5_Init(&h->u.md5));
    case K_SHA1: return Ossl(SHA1_Init(&h->u.sha1));
    case K_SHA256: return Ossl(SHA256_Init(&h->u.sha256));
    case K_SHA384: return Ossl(SHA384_Init(&h->u.sha512));
    case K_SHA512: return Ossl(SHA512_Init(&h->u.sha512));
    case K_RIPEMD160: return Ossl(RIPEMD160_Init(&h->u.ripemd160));
    case K_SM3: Sm3Init(&h->u.sm3); return 0;
    case K_SHA3: Sha3Init(&h->u.sha3, a->digest, a->sha3Padding); return 0;
    default: return 0;  /* MD5_SHA1 and RAW start empty */
    }
}

}  // namespace

ClErrorCode HashStart(HashContext* hash, const uint8_t* initialState, HashId id)
{
    const AlgInfo* a = FindAlg(id);
    // The arguments are checked before the wipe, so a refused call leaves the caller's context as
    // it was.
    if (!hash || !a || (initialState && a->kind == K_MD5_SHA1))
        return CL_ERR_INVALID_PARAM;
    // This also clears finished and the raw length, so a context with leftover contents starts as
    // a fresh object.
    MemWipe(hash, sizeof(*hash));
    hash->id = id;
    ClErrorCode rc = StartAlg(hash, a);
    // A count of 0 makes the loaded state stand for the start of a message: the length in the
    // final padding will cover only the bytes fed from here on.
    if (rc == 0 && initialState && a->kind != K_RAW)
        ImportAlg(hash, a, initialState, 0);
    return rc;
}

ClErrorCode HashCreate(HashContext** out, const uint8_t* initialState, HashId id)
{
    if (!out)
        return CL_ERR_INVALID_PARAM;
    // The same tests as in HashStart, made earlier so that a bad id or state is refused before
    // anything is allocated.
    const AlgInfo* a = FindAlg(id);
    if (!a || (initialState && a->kind == K_MD5_SHA1))
        return CL_ERR_INVALID_PARAM;
    HashContext* h = nullptr;
    ClErrorCode rc = MemAlloc(&h, nullptr, sizeof(HashContext));
    if (rc == 0)
        rc = HashStart(h, initialState, id);
    if (rc == 0) {
        *out = h;
        // Ownership has passed to the caller, so the cleanup below must no longer see the object;
        // it frees only one whose start failed.
        h = nullptr;
    }
    if (h)
        HashFree(h);
    return rc;
}

ClErrorCode HashUpdate(HashContext* hash, const uint8_t* data, uint32_t length)
{
    if (!hash || !data)
        return CL_ERR_INVALID_PARAM;
    // This comes before the id and finished checks, so an empty update succeeds even on a raw
    // object or after the final.
    if (length == 0)
        return 0;
    const AlgInfo* a = FindAlg(hash->id);
    if (!Computes(a))
        return CL_ERR_INVALID_PARAM;
    // The final has added padding to the state, so more data would not continue the message.
    if (hash->finished)
        return CL_ERR_NOT_INITIALIZED;
    switch (a->kind) {
    case K_MD5: return Ossl(MD5_Update(&hash->u.md5, data, length));
    case K_SHA1: return Ossl(SHA1_Update(&hash->u.sha1, data, length));
    case K_SHA256: return Ossl(SHA256_Update(&hash->u.sha256, data, length));
    case K_SHA384: return Ossl(SHA384_Update(&hash->u.sha512, data, length));
    case K_SHA512: return Ossl(SHA512_Update(&hash->u.sha512, data, length));
    case K_RIPEMD160: return Ossl(RIPEMD160_Update(&hash->u.ripemd160, data, length));
    case K_SM3: Sm3Update(&hash->u.sm3, data, length); return 0;
    case K_SHA3: Sha3Update(&hash->u.sha3, data, length); return 0;
    default: return CL_ERR_INVALID_PARAM;
    }
}

// Writes straight into digest, which must have room for the algorithm's digest size. SHA-384 uses
// the SHA-512 context, and md_len from its start limits the output to 48 bytes.
ClErrorCode HashFinal(HashContext* hash, uint8_t* digest)
{
    if (!hash || !digest)
        return CL_ERR_INVALID_PARAM;
    const AlgInfo* a = FindAlg(hash->id);
    if (!Computes(a))
        return CL_ERR_INVALID_PARAM;
    if (hash->finished)
        return CL_ERR_NOT_INITIALIZED;
    ClErrorCode rc;
    switch (a->kind) {
    case K_MD5: rc = Ossl(MD5_Final(digest, &hash->u.md5)); break;
    case K_SHA1: rc = Ossl(SHA1_Final(digest, &hash->u.sha1)); break;
    case K_SHA256: rc = Ossl(SHA256_Final(digest, &hash->u.sha256)); break;
    case K_SHA384: rc = Ossl(SHA384_Final(digest, &hash->u.sha512)); break;
    case K_SHA512: rc = Ossl(SHA512_Final(digest, &hash->u.sha512)); break;
    case K_RIPEMD160: rc = Ossl(RIPEMD160_Final(digest, &hash->u.ripemd160)); break;
    case K_SM3: Sm3Final(&hash->u.sm3, digest); rc = 0; break;
    case K_SHA3: Sha3Final(&hash->u.sha3, digest); rc = 0; break;
    default: rc = CL_ERR_INVALID_PARAM; break;
    }
    /* Finished either way: a failed final leaves no usable state. */
    hash->finished = 1;
    return rc;
}

ClErrorCode HashExportState(HashContext* hash, uint8_t* state, uint32_t* count)
{
    if (!hash || !state)
        return CL_ERR_INVALID_PARAM;
    const AlgInfo* a = FindAlg(hash->id);
    if (!a || a->kind == K_MD5_SHA1)
        return CL_ERR_INVALID_PARAM;
    // Raw objects are served before the finished check, which cannot concern them because
    // HashFinal refuses their id.
    if (a->kind == K_RAW) {
        if (!count)
            return CL_ERR_INVALID_PARAM;
        uint32_t held = hash->u.raw.length;
        // With 32 bytes held and *count at 20, the caller gets 32 back with the error and can
        // retry with a larger buffer.
        if (*count < held) {
            *count = held;
            return CL_ERR_BUFFER_TOO_SMALL;
        }
        memcpy(state, hash->u.raw.digest, held);
        *count = held;
        return 0;
    }
    if (hash->finished)
        return CL_ERR_NOT_INITIALIZED;
    uint64_t fed;
    uint32_t buffered;
    Progress(hash, a, &fed, &buffered);
    // For SHA-256, 100 bytes fed leave 36 buffered and are refused, while 128 leave none and
    // export with count 128. The size test needs the 64-bit fed, because the export itself
    // truncates the count to 32 bits.
    if (buffered || (CountsLength(a) && fed > UINT32_MAX))
        return CL_ERR_BAD_LENGTH;
    uint8_t buf[HASH_MAX_STATE_SIZE];
    uint32_t n = 0;
    ExportAlg(hash, a, buf, &n);
    // The export has reset the algorithm, so loading the same bytes and count back lets the object
    // carry on from the exported point.
    ImportAlg(hash, a, buf, n);
    memcpy(state, buf, a->state);
    if (count)
        *count = n;
    // The state may be as sensitive as a key, as with HMAC, so the stack copy is not left behind.
    MemWipe(buf, sizeof(buf));
    return 0;
}

ClErrorCode HashImportState(HashContext* hash, const uint8_t* state, uint32_t count)
{
    if (!hash || !state)
        return CL_ERR_INVALID_PARAM;
    const AlgInfo* a = FindAlg(hash->id);
    if (!a || a->kind == K_MD5_SHA1)
        return CL_ERR_INVALID_PARAM;
    if (a->kind == K_RAW) {
        if (count > HASH_RAW_MAX_SIZE)
            return CL_ERR_BAD_LENGTH;
        // memmove allows state to overlap the object's own buffer; the length was checked against
        // that buffer's size just above.
        memmove(hash->u.raw.digest, state, count);
        hash->u.raw.length = count;
        return 0;
    }
    // A SHA-256 count of 128 passes, while 100 leaves a remainder of 36 and is refused. SHA-3 and
    // Keccak counts are not tested, since their padding carries no length.
    if (CountsLength(a) && count % a->block)
        return CL_ERR_BAD_LENGTH;
    ImportAlg(hash, a, state, count);
    // Loading a state revives an object that HashFinal had closed, so updates and a new final work
    // again.
    hash->finished = 0;
    return 0;
}

// Meant for objects from HashCreate; a context on the stack is wiped by its owner instead. Only
// the local copy of the pointer is passed to MemFree, so the caller's own pointer is left
// unchanged and must not be used afterwards.
ClErrorCode HashFree(HashContext* hash)
{
    if (!hash)
        return CL_ERR_INVALID_PARAM;
    MemWipe(hash, sizeof(*hash));
    MemFree(&hash);
    return 0;
}

ClErrorCode HashGetSizes(HashContext* hash, uint32_t* block, uint32_t* stateSize, uint32_t* digest)
{
    if (!hash)
        return CL_ERR_INVALID_PARAM;
    const AlgInfo* a = FindAlg(hash->id);
    if (!a)
        return CL_ERR_INVALID_PARAM;
    // A raw object has no fixed size, so both sizes follow what it holds: after a 20-byte import
    // the answers are 64, 20 and 20, and before any import 64, 0 and 0.
    uint32_t s = a->kind == K_RAW ? hash->u.raw.length : a->state;
    uint32_t d = a->kind == K_RAW ? hash->u.raw.length : a->digest;
    if (block)
        *block = a->block;
    if (stateSize)
        *stateSize = s;
    if (digest)
        *digest = d;
    return 0;
}

// Returns the id given at the start, which stays the same through final and import.
ClErrorCode HashGetId(HashContext* hash, HashId* id)
{
    if (!hash || !id)
        return CL_ERR_INVALID_PARAM;
    *id = hash->id;
    return 0;
}
