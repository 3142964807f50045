/*
 * Builds and checks the blocks that surround the raw RSA operation: PKCS#1 v1.5 signature blocks
 * and PSS encodings with their MGF1 mask. Layout turns the modulus, hash and salt convention into
 * one set of sizes, and both PSS directions work from it, so they agree on where the masked DB, H
 * and the trailer byte lie. RsaPssVerify hashes the message and hands the digest to
 * RsaPssVerifyDigest, which can also be called directly. The modulus is read only for its bit
 * length.
 */
#include "common/crypto/rsa_padding.h"

#include <string.h>

#include <openssl/crypto.h>

#include "common/base/bytes.h"
#include "common/base/padding.h"
#include "common/crypto/hash_object.h"
#include "common/crypto/rand_pool.h"

namespace {

// Sizes the stack buffers below, so a block length has to pass this limit or EntryLength before
// they are filled.
const uint32_t kMaxBlock = 512;

bool EntryLength(uint32_t m) { return m == 128 || m == 256 || m == 512; }

struct Part {
    const uint8_t* data;
    uint32_t length;
};

/* The digest of the parts, one after the other, into out. */
ClErrorCode HashParts(HashId id, const Part* parts, int count, uint8_t* out)
{
    HashContext* h = nullptr;
    ClErrorCode rc = HashCreate(&h, nullptr, id);
    // Empty parts are skipped, so a zero-length salt or message adds nothing to the digest and its
    // pointer is not used.
    for (int i = 0; rc == CL_OK && i < count; i++)
        if (parts[i].length)
            rc = HashUpdate(h, parts[i].data, parts[i].length);
    if (rc == CL_OK)
        rc = HashFinal(h, out);
    if (h)
        HashFree(h);
    return rc;
}

/* The digest length of an id the hash objects compute, or 0. */
uint32_t DigestLength(HashId id)
{
    uint32_t hLen = 0;
    if (HashGetSizesById(id, nullptr, nullptr, &hLen) != CL_OK || hLen > HASH_MAX_DIGEST_SIZE)
        return 0;
    return hLen;
}

// Bit length of a big-endian number; leading zero bytes do not count and zero gives 0. For 00 01
// 80 the first nonzero byte is at i = 1 and has 1 significant bit, so the result is (3 - 1 - 1) *
// 8 + 1 = 9.
uint32_t NumBits(const uint8_t* n, uint32_t length)
{
    for (uint32_t i = 0; i < length; i++) {
        if (n[i]) {
            uint32_t bits = 8;
            while (!(n[i] & 0x80u >> (8 - bits)))
                bits--;
            return (length - i - 1) * 8 + bits;
        }
    }
    return 0;
}

/* The sizes of one PSS encoding: emBits = bits(n) - 1, emLen bytes of it
 * right-aligned in the block, and the salt length the convention gives. */
struct PssLayout {
    uint32_t emBits, emLen, hLen, sLen, dbLen;
};

// A 2048-bit modulus with a 32-byte digest gives emBits 2047, emLen 256 and dbLen 223, with room
// for a salt of up to 222 bytes. A 2041-bit modulus gives emBits 2040 and emLen 255, one byte less
// than its 256-byte block.
ClErrorCode Layout(const uint8_t* n, uint32_t modulusBytes, HashId id, int32_t saltLength,
                   PssLayout* l)
{
    uint32_t modBits = NumBits(n, modulusBytes);
    l->hLen = DigestLength(id);
    if (modBits < 2 || saltLength < RSA_PSS_SALT_MAX || l->hLen == 0)
        return CL_ERR_INVALID_PARAM;
    l->emBits = modBits - 1;
    l->emLen = (l->emBits + 7) / 8;
    // Keeps the unsigned subtractions of hLen + 2 below from wrapping.
    if (l->emLen < l->hLen + 2)
        return CL_ERR_INVALID_PARAM;
    if (saltLength == RSA_PSS_SALT_DIGEST)
        l->sLen = l->hLen;
    else if (saltLength == RSA_PSS_SALT_MAX)
        l->sLen = l->emLen - l->hLen - 2;
    else
        l->sLen = (uint32_t)saltLength;
    // Leaves at least one DB byte for the 01 in front of the salt, so the index dbLen - sLen - 1
    // cannot go below zero.
    if (l->sLen > l->emLen - l->hLen - 2)
        return CL_ERR_INVALID_PARAM;
    l->dbLen = l->emLen - l->hLen - 1;
    return CL_OK;
}

/* The entry points' checks, then the layout. */
ClErrorCode EntryLayout(const uint8_t* n, uint32_t modulusBytes, HashId id, uint32_t selector,
                        int32_t saltLength, const uint8_t* message, const uint8_t* encoded,
                        PssLayout* l)
{
    if (!EntryLength(modulusBytes) || !n || !message || !encoded ||
        selector != RSA_PSS_MGF1_SAME_HASH)
        return CL_ERR_INVALID_PARAM;
    return Layout(n, modulusBytes, id, saltLength, l);
}

/* H = Hash(eight zero bytes || mHash || salt). */
ClErrorCode PssHash(HashId id, const uint8_t* mHash, uint32_t hLen, const uint8_t* salt,
                    uint32_t sLen, uint8_t* h)
{
    static const uint8_t zeros[8] = {0};
    const Part parts[3] = {{zeros, 8}, {mHash, hLen}, {salt, sLen}};
    return HashParts(id, parts, 3, h);
}

/* The mask of the top 8 emLen - emBits bits of the first DB byte. */
uint8_t TopMask(const PssLayout& l) { return (uint8_t)(0xFFu >> (8 * l.emLen - l.emBits)); }

} // namespace

// Hashes the seed followed by a four-byte big-endian counter, from 0 upwards, and joins the
// digests until the mask is full. A 223-byte mask from a 32-byte hash takes seven rounds, the last
// giving 31 bytes. A failed hash can leave the mask partly written.
ClErrorCode RsaMgf1(HashId id, const uint8_t* seed, uint32_t seedLength, uint8_t* mask,
                    uint32_t maskLength)
{
    if (!seed || !mask || maskLength == 0)
        return CL_ERR_INVALID_PARAM;
    uint8_t digest[HASH_MAX_DIGEST_SIZE];
    uint32_t hLen = DigestLength(id);
    if (hLen == 0)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = CL_OK;
    for (uint32_t done = 0, counter = 0; rc == CL_OK && done < maskLength; counter++) {
        const uint8_t c[4] = {(uint8_t)(counter >> 24), (uint8_t)(counter >> 16),
                              (uint8_t)(counter >> 8), (uint8_t)counter};
        const Part parts[2] = {{seed, seedLength}, {c, 4}};
        rc = HashParts(id, parts, 2, digest);
        if (rc == CL_OK) {
            uint32_t take = maskLength - done < hLen ? maskLength - done : hLen;
            memcpy(mask + done, digest, take);
            done += take;
        }
    }
    MemWipe(digest, sizeof digest);
    return rc;
}

ClErrorCode RsaPkcs1SignBlock(uint32_t modulusBytes, HashId id, const uint8_t* message,
                              uint32_t messageLength, uint8_t* block, uint8_t* digest)
{
    if (!EntryLength(modulusBytes) || !message || !block)
        return CL_ERR_INVALID_PARAM;
    uint8_t info[64 + HASH_MAX_DIGEST_SIZE];
    uint8_t work[kMaxBlock];
    uint32_t prefix = DigestInfoPrefix(id, info);
    if (prefix == 0)
        return CL_ERR_INVALID_PARAM;
    // The digest lands directly behind the prefix, so info then holds one contiguous DigestInfo.
    uint8_t hLen = HashData(id, message, messageLength, info + prefix);
    ClErrorCode rc = CL_OK;
    // The prefix ends with the length byte of the digest's OCTET STRING, which must agree with
    // what the hash produced.
    if (hLen == 0 || info[prefix - 1] != hLen) {
        rc = CL_ERR_INVALID_PARAM;
    } else {
        uint32_t outLen = modulusBytes;
        // Padding goes to work first, so block and digest stay untouched when PadAdd fails.
        rc = PadAdd(info, prefix + hLen, PAD_PKCS1_TYPE1, modulusBytes, work, &outLen);
        if (rc == CL_OK) {
            memcpy(block, work, modulusBytes);
            if (digest)
                memcpy(digest, info + prefix, hLen);
        }
    }
    MemWipe(info, sizeof info);
    MemWipe(work, sizeof work);
    return rc;
}

ClErrorCode RsaPssEncode(const uint8_t* n, uint32_t modulusBytes, HashId id, uint32_t selector,
                         int32_t saltLength, const uint8_t* message, uint32_t messageLength,
                         uint8_t* encoded)
{
    PssLayout l;
    ClErrorCode rc = EntryLayout(n, modulusBytes, id, selector, saltLength, message, encoded, &l);
    if (rc != CL_OK)
        return rc;
    // Any bytes in front of a shorter emLen must be zero. The message is read after this, so it
    // must not overlap encoded.
    MemWipe(encoded, modulusBytes);

    uint8_t mHash[HASH_MAX_DIGEST_SIZE], h[HASH_MAX_DIGEST_SIZE];
    uint8_t db[kMaxBlock], mask[kMaxBlock];
    memset(db, 0, sizeof db);
    // The random salt is drawn straight into its final place at the end of DB, and PssHash reads
    // it from there.
    uint8_t* salt = db + l.dbLen - l.sLen;  /* DB = zeros || 01 || salt */
    const Part msg = {message, messageLength};
    if (l.sLen)
        rc = RandBytes(salt, l.sLen);
    if (rc == CL_OK)
        rc = HashParts(id, &msg, 1, mHash);
    if (rc == CL_OK)
        rc = PssHash(id, mHash, l.hLen, salt, l.sLen, h);
    if (rc == CL_OK)
        rc = RsaMgf1(id, h, l.hLen, mask, l.dbLen);
    if (rc == CL_OK) {
        db[l.dbLen - l.sLen - 1] = 0x01;
        uint8_t* em = encoded + (modulusBytes - l.emLen);
        for (uint32_t i = 0; i < l.dbLen; i++)
            em[i] = db[i] ^ mask[i];
        // Clears the bits above emBits, which keeps the encoded number below n. For a 2048-bit
        // modulus the shift is 8 * 256 - 2047 = 1 and the mask 7F.
        em[0] &= TopMask(l);
        memcpy(em + l.dbLen, h, l.hLen);
        em[l.emLen - 1] = 0xBC;
    }
    if (rc != CL_OK)
        MemWipe(encoded, modulusBytes);
    MemWipe(mHash, sizeof mHash);
    MemWipe(h, sizeof h);
    MemWipe(db, sizeof db);
    MemWipe(mask, sizeof mask);
    return rc;
}

// Takes any block length from 1 to kMaxBlock, unlike the entry points with their three lengths. It
// undoes the mask, checks DB's form, then recomputes H from the recovered salt.
ClErrorCode RsaPssVerifyDigest(const uint8_t* n, uint32_t modulusBytes, HashId id,
                               int32_t saltLength, const uint8_t* mHash, const uint8_t* encoded)
{
    if (!n || !mHash || !encoded || modulusBytes == 0 || modulusBytes > kMaxBlock)
        return CL_ERR_INVALID_PARAM;
    PssLayout l;
    ClErrorCode rc = Layout(n, modulusBytes, id, saltLength, &l);
    if (rc != CL_OK)
        return rc;
    const uint32_t lead = modulusBytes - l.emLen;
    const uint8_t* em = encoded + lead;
    for (uint32_t i = 0; i < lead; i++)
        if (encoded[i])
            return CL_ERR_VERIFY_FAILED;
    // The surplus top bits are tested before unmasking, because the later masking of db[0] would
    // hide them.
    if (em[l.emLen - 1] != 0xBC || (em[0] & ~TopMask(l)))
        return CL_ERR_VERIFY_FAILED;

    uint8_t db[kMaxBlock], h[HASH_MAX_DIGEST_SIZE];
    const uint8_t* hGiven = em + l.dbLen;
    rc = RsaMgf1(id, hGiven, l.hLen, db, l.dbLen);
    if (rc == CL_OK) {
        for (uint32_t i = 0; i < l.dbLen; i++)
            db[i] ^= em[i];
        db[0] &= TopMask(l);
        uint32_t i = 0;
        while (i < l.dbLen && db[i] == 0)
            i++;
        // The 01 must sit exactly where the expected salt length puts it: with dbLen 223 and a
        // 32-byte salt, i must be 190. Testing i against dbLen first keeps db[i] in range when DB
        // is all zeros.
        if (i == l.dbLen || db[i] != 0x01 || l.dbLen - i - 1 != l.sLen)
            rc = CL_ERR_VERIFY_FAILED;
    }
    if (rc == CL_OK)
        rc = PssHash(id, mHash, l.hLen, db + l.dbLen - l.sLen, l.sLen, h);
    if (rc == CL_OK && CRYPTO_memcmp(h, hGiven, l.hLen) != 0)
        rc = CL_ERR_VERIFY_FAILED;
    MemWipe(db, sizeof db);
    MemWipe(h, sizeof h);
    return rc;
}

ClErrorCode RsaPssVerify(const uint8_t* n, uint32_t modulusBytes, HashId id, uint32_t selector,
                         int32_t saltLength, const uint8_t* message, uint32_t messageLength,
                         const uint8_t* encoded)
{
    PssLayout l;
    // This layout only refuses bad arguments before the message is hashed; RsaPssVerifyDigest
    // works out its own.
    ClErrorCode rc = EntryLayout(n, modulusBytes, id, selector, saltLength, message, encoded, &l);
    if (rc != CL_OK)
        return rc;
    uint8_t mHash[HASH_MAX_DIGEST_SIZE];
    const Part msg = {message, messageLength};
    rc = HashParts(id, &msg, 1, mHash);
    if (rc == CL_OK)
        rc = RsaPssVerifyDigest(n, modulusBytes, id, saltLength, mHash, encoded);
    MemWipe(mHash, sizeof mHash);
    return rc;
}
