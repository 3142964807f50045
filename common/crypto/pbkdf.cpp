/*
 * Derives key bytes from passwords by PBKDF2, PBKDF1 and the PKCS#12 method. The text entry points
 * turn the password into bytes and pass them on, PBKDF2 as they stand and PKCS#12 as a big-endian
 * BMPString, to byte-level functions that also accept input holding NULs. Arguments, digest and
 * iteration bound are checked before the hashing loops start. Working blocks live in locals or
 * heap buffers that are wiped at a common exit, and no state is shared between calls.
 */
#include "common/crypto/pbkdf.h"

#include <string.h>
#include <windows.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/hash_object.h"
#include "common/crypto/hmac.h"

// 0 stands for an unknown digest, and *block is then left untouched. Callers must test the result
// before they use it as a length or divisor.
static uint32_t DigestSize(HashId hashId, uint32_t* block)
{
    uint32_t b = 0, d = 0;
    if (HashGetSizesById(hashId, &b, nullptr, &d) != CL_OK)
        return 0;
    if (block)
        *block = b;
    return d;
}

/* One PRF call from a keyed HMAC: the two prepared hash states are copied
 * so the key is processed once per derivation, not once per iteration. */
static ClErrorCode PrfFromPads(const HmacContext* hmac, const uint8_t* a, uint32_t aSize, const uint8_t* b,
                               uint32_t bSize, uint32_t digest, uint8_t* out)
{
    // Working on a copy leaves the keyed states in hmac ready for the next call.
    HashContext ctx = *hmac->inner;
    ClErrorCode rc = HashUpdate(&ctx, a, aSize);
    if (rc == CL_OK && bSize)
        rc = HashUpdate(&ctx, b, bSize);
    // out may be the same buffer as a, as in the iteration loop: the input is absorbed before the
    // digest is written. out first holds the inner digest, which the outer hash then reads and
    // replaces.
    if (rc == CL_OK)
        rc = HashFinal(&ctx, out);
    if (rc == CL_OK) {
        ctx = *hmac->outer;
        rc = HashUpdate(&ctx, out, digest);
        if (rc == CL_OK)
            rc = HashFinal(&ctx, out);
    }
    MemWipe(&ctx, sizeof ctx);
    return rc;
}

ClErrorCode Pbkdf2Key(const uint8_t* key, uint32_t keyLength, const uint8_t* salt, uint32_t saltSize,
                      uint32_t iterations, HashId hashId, uint32_t keySize, uint8_t* out)
{
    if ((!out && keySize) || (!salt && saltSize) || (!key && keyLength))
        return CL_ERR_INVALID_PARAM;
    uint32_t digest = DigestSize(hashId, nullptr);
    if (!digest)
        return CL_ERR_INVALID_PARAM;
    if (iterations > PBE_MAX_ITERATIONS)
        return CL_ERR_NOT_SUPPORTED;
    // Placed after the checks, so a bad digest id or count is reported even when no bytes are
    // wanted.
    if (!keySize)
        return CL_OK;

    // Gives the hash a valid pointer when the salt is empty and its pointer may be null.
    static const uint8_t kNone = 0;
    HmacContext* hmac = nullptr;
    uint8_t u[HASH_MAX_DIGEST_SIZE];
    uint8_t t[HASH_MAX_DIGEST_SIZE];
    ClErrorCode rc = HmacCreate(hashId, nullptr, keyLength ? key : nullptr, keyLength, &hmac);
    uint32_t done = 0;
    // Each round yields one digest of output. For 40 bytes with SHA-256, block 1 gives 32 and
    // block 2 the remaining 8. Numbering starts at 1, and the number is hashed after the salt as
    // four big-endian bytes, so block 2 adds 00 00 00 02.
    for (uint32_t block = 1; rc == CL_OK && done < keySize; ++block) {
        const uint8_t index[4] = { (uint8_t)(block >> 24), (uint8_t)(block >> 16), (uint8_t)(block >> 8),
                                   (uint8_t)block };
        rc = PrfFromPads(hmac, saltSize ? salt : &kNone, saltSize, index, 4, digest, u);
        memcpy(t, u, digest);
        // u carries the chain from one PRF call to the next, while t gathers the XOR of its
        // values. Starting at 1 counts the call above, so iterations 0 and 1 both leave t equal to
        // U1.
        for (uint32_t j = 1; rc == CL_OK && j < iterations; ++j) {
            rc = PrfFromPads(hmac, u, digest, nullptr, 0, digest, u);
            MemXor(u, t, digest);
        }
        // done never passes keySize, so the subtraction cannot wrap.
        uint32_t take = keySize - done < digest ? keySize - done : digest;
        if (rc == CL_OK)
            memcpy(out + done, t, take);
        done += take;
    }
    MemWipe(u, sizeof u);
    MemWipe(t, sizeof t);
    HmacFree(hmac);
    // Earlier blocks may already be in out when a later one fails.
    if (rc != CL_OK)
        MemWipe(out, keySize);
    return rc;
}

ClErrorCode Pbkdf2(const char* password, const uint8_t* salt, uint32_t saltSize, uint32_t iterations,
                   HashId hashId, uint32_t keySize, uint8_t* out)
{
    uint32_t n = password ? (uint32_t)strlen(password) : 0;
    return Pbkdf2Key((const uint8_t*)password, n, salt, saltSize, iterations, hashId, keySize, out);
}

ClErrorCode Pbkdf1(const char* password, const uint8_t* salt, uint32_t saltSize, uint32_t iterations,
                   HashId hashId, uint32_t keySize, uint8_t* out)
{
    uint32_t digest = DigestSize(hashId, nullptr);
    // PBKDF1 has no block counter and cannot stretch: with SHA-1, 20 bytes is the most it gives.
    if (!out || !salt || !saltSize || !digest || keySize == 0 || keySize > digest)
        return CL_ERR_INVALID_PARAM;
    if (iterations > PBE_MAX_ITERATIONS)
        return CL_ERR_NOT_SUPPORTED;
    uint32_t n = password ? (uint32_t)strlen(password) : 0;
    HashContext ctx;
    uint8_t t[HASH_MAX_DIGEST_SIZE];
    ClErrorCode rc = HashStart(&ctx, nullptr, hashId);
    if (rc == CL_OK && n)
        rc = HashUpdate(&ctx, (const uint8_t*)password, n);
    if (rc == CL_OK)
        rc = HashUpdate(&ctx, salt, saltSize);
    if (rc == CL_OK)
        rc = HashFinal(&ctx, t);
    // The digest is hashed in place. HashData answers with the number of bytes written, so
    // anything but the digest size is a failure.
    for (uint32_t i = 1; rc == CL_OK && i < iterations; ++i)
        if (HashData(hashId, t, digest, t) != digest)
            rc = CL_ERR_FAILED;
    if (rc == CL_OK)
        memcpy(out, t, keySize);
    else
        MemWipe(out, keySize);
    MemWipe(&ctx, sizeof ctx);
    MemWipe(t, sizeof t);
    return rc;
}

ClErrorCode Pkcs12PasswordToBmp(const char* password, uint32_t passwordSize, uint8_t** out, uint32_t* outSize)
{
    if (!password || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    if (passwordSize == 0xFFFFFFFFu)
        passwordSize = (uint32_t)strlen(password);
    // Keeps the sizes below in range: 0x3FFFFFFE units would need 0x7FFFFFFE bytes with the
    // terminator.
    if (passwordSize > 0x3FFFFFFEu)
        return CL_ERR_BAD_LENGTH;
    int units = 0;
    // The system call fails for a length of 0, so empty text skips it and becomes the terminator
    // alone.
    if (passwordSize) {
        units = MultiByteToWideChar(CP_ACP, 0, password, (int)passwordSize, nullptr, 0);
        if (units <= 0)
            return CL_ERR_BAD_DATA;
    }
    uint32_t size = 2u * (uint32_t)units + 2u;
    uint8_t* bmp = nullptr;
    wchar_t* wide = nullptr;
    ClErrorCode rc = MemAlloc(&bmp, nullptr, size);
    if (rc == CL_OK && units)
        rc = MemAlloc(&wide, nullptr, 2u * (uint32_t)units);
    if (rc == CL_OK && units &&
        MultiByteToWideChar(CP_ACP, 0, password, (int)passwordSize, wide, units) != units)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK) {
        // High byte first: "ab" becomes 00 61 00 62 00 00, size 6. The loop does not write the
        // last two bytes; the terminator rests on MemAlloc giving zeroed memory for a null source.
        for (int i = 0; i < units; ++i) {
            bmp[2 * i] = (uint8_t)(wide[i] >> 8);
            bmp[2 * i + 1] = (uint8_t)wide[i];
        }
        *out = bmp;
        *outSize = size;
        // The caller owns the buffer now; clearing the pointer keeps the cleanup below from wiping
        // and freeing it.
        bmp = nullptr;
    }
    if (wide)
        MemWipe(wide, 2u * (uint32_t)units);
    MemFree(&wide);
    if (bmp)
        MemWipe(bmp, size);
    MemFree(&bmp);
    return rc;
}

/* Fills dst (a multiple of v bytes) with src repeated. */
static void Repeat(uint8_t* dst, uint32_t dstSize, const uint8_t* src, uint32_t srcSize)
{
    // Three bytes a b c spread over five give a b c a b. srcSize must not be 0, so the callers
    // skip empty input.
    for (uint32_t i = 0; i < dstSize; ++i)
        dst[i] = src[i % srcSize];
}

static uint32_t RoundUp(uint32_t n, uint32_t v)
{
    // With v 64: 8 gives 64, 64 stays 64 and 65 gives 128. The size limits checked before the
    // calls keep the sum from wrapping.
    return (n + v - 1) / v * v;
}

ClErrorCode Pkcs12KdfBmp(const uint8_t* bmp, uint32_t bmpSize, const uint8_t* salt, uint32_t saltSize,
                         uint32_t id, uint32_t iterations, HashId hashId, uint8_t* out, uint32_t outSize)
{
    if (!out || !outSize || (!salt && saltSize) || (!bmp && bmpSize) || id < 1 || id > 3)
        return CL_ERR_INVALID_PARAM;
    uint32_t v = 0;
    uint32_t u = DigestSize(hashId, &v);
    if (!u || !v || v > 128 || u > 64)
        return CL_ERR_NOT_SUPPORTED;
    if (iterations > PBE_MAX_ITERATIONS)
        return CL_ERR_NOT_SUPPORTED;
    if (iterations == 0)
        iterations = 1;
    uint8_t probe[HASH_MAX_DIGEST_SIZE];
    if (HashData(hashId, probe, 1, probe) != u)  // sizes alone (MD5_SHA1) are not enough
        return CL_ERR_NOT_SUPPORTED;
    // With both inputs at this limit, iLen is 0x20000000 and still fits 32 bits.
    if (saltSize > 0x10000000u || bmpSize > 0x10000000u)
        return CL_ERR_BAD_LENGTH;

    // An empty salt or password adds no block. With SHA-1 (v 64), an 8-byte salt and a 6-byte
    // password fill 64 bytes each, so iLen is 128.
    uint32_t sLen = saltSize ? RoundUp(saltSize, v) : 0;
    uint32_t pLen = bmpSize ? RoundUp(bmpSize, v) : 0;
    uint32_t iLen = sLen + pLen;
    uint8_t* I = nullptr;
    uint8_t d[128];
    uint8_t a[HASH_MAX_DIGEST_SIZE];
    uint8_t b[128];
    HashContext ctx;
    memset(&ctx, 0, sizeof ctx);
    // The diversifier block: v copies of the id, which separates key, IV and MAC output for the
    // same password and salt.
    memset(d, (int)id, v);
    ClErrorCode rc = MemAlloc(&I, nullptr, iLen);
    if (rc == CL_OK) {
        if (sLen)
            Repeat(I, sLen, salt, saltSize);
        if (pLen)
            Repeat(I + sLen, pLen, bmp, bmpSize);
    }
    uint32_t done = 0;
    while (rc == CL_OK) {
        rc = HashStart(&ctx, nullptr, hashId);
        if (rc == CL_OK)
            rc = HashUpdate(&ctx, d, v);
        if (rc == CL_OK && iLen)
            rc = HashUpdate(&ctx, I, iLen);
        if (rc == CL_OK)
            rc = HashFinal(&ctx, a);
        for (uint32_t i = 1; rc == CL_OK && i < iterations; ++i)
            if (HashData(hashId, a, u, a) != u)
                rc = CL_ERR_FAILED;
        if (rc != CL_OK)
            break;
        uint32_t take = outSize - done < u ? outSize - done : u;
        memcpy(out + done, a, take);
        done += take;
        if (done == outSize)
            break;
        // Every v-byte block of I becomes (Ij + B + 1) mod 2^(8v).
        Repeat(b, v, a, u);
        for (uint32_t j = 0; j < iLen; j += v) {
            // Starting at 1 supplies the + 1, and each block starts afresh. Bytes are added from
            // the last to the first: FF + 01 + 1 is 0x101, so 01 is stored and 1 carried. The
            // carry out of the first byte is dropped, which is the modulus.
            uint32_t carry = 1;
            for (uint32_t k = v; k-- > 0;) {
                carry += (uint32_t)I[j + k] + b[k];
                I[j + k] = (uint8_t)carry;
                carry >>= 8;
            }
        }
    }
    if (I)
        MemWipe(I, iLen);
    MemFree(&I);
    MemWipe(a, sizeof a);
    MemWipe(b, sizeof b);
    MemWipe(&ctx, sizeof ctx);
    if (rc != CL_OK)
        MemWipe(out, outSize);
    return rc;
}

ClErrorCode Pkcs12Kdf(const char* password, uint32_t passwordSize, const uint8_t* salt, uint32_t saltSize,
                      uint32_t id, uint32_t iterations, HashId hashId, uint8_t* out, uint32_t outSize)
{
    if (!out || !outSize)
        return CL_ERR_INVALID_PARAM;
    uint8_t* bmp = nullptr;
    uint32_t bmpSize = 0;
    ClErrorCode rc = CL_OK;
    // A null password leaves bmp null and bmpSize 0, the empty P. Empty text goes through the
    // conversion and gives two zero bytes, hence another key.
    if (password)
        rc = Pkcs12PasswordToBmp(password, passwordSize, &bmp, &bmpSize);
    if (rc == CL_OK)
        rc = Pkcs12KdfBmp(bmp, bmpSize, salt, saltSize, id, iterations, hashId, out, outSize);
    if (bmp)
        MemWipe(bmp, bmpSize);
    MemFree(&bmp);
    return rc;
}
