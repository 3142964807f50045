// One-shot digests, sizes and DigestInfo prefixes; every computing id
// against OpenSSL's own test data and OpenSSL's digests in this process,
// through HashData and through objects fed whole and in pieces.
#include <gtest/gtest.h>

#include "common/crypto/hash.h"
#include "common/crypto/hash_object.h"
#include "tests/common/crypto/hash_support.h"

using namespace hashtest;

namespace {

/* The digest through an object fed in the given pieces ({} = whole). */
Bytes ObjectDigest(HashId id, const Bytes& m, const std::vector<uint32_t>& pattern)
{
    HashContext* h = nullptr;
    // Failure is reported as an empty vector. No digest is empty, so the caller's comparison fails
    // with its own message.
    if (HashCreate(&h, nullptr, id) != 0)
        return {};
    uint32_t size = 0;
    HashGetSizes(h, nullptr, nullptr, &size);
    bool ok = true;
    // HashUpdate refuses null even for length 0, and an empty vector may return null, hence the
    // stand-by pointer. The empty pattern also has to be kept from FeedInPieces, which takes an
    // index modulo the pattern size. An empty message with a pattern makes no update at all and
    // goes straight to HashFinal.
    if (pattern.empty())
        ok = HashUpdate(h, m.data() ? m.data() : reinterpret_cast<const uint8_t*>(""), (uint32_t)m.size()) == 0;
    else
        FeedInPieces(m, pattern, [&](const uint8_t* p, uint32_t n) { ok = ok && HashUpdate(h, p, n) == 0; });
    Bytes md(size);
    // ok stays false after the first failed update, so later updates and the final are skipped,
    // but control still reaches HashFree.
    ok = ok && HashFinal(h, md.data()) == 0;
    HashFree(h);
    return ok ? md : Bytes();
}

/* HashData, the whole object and the three piece patterns all give want. */
void ExpectAllForms(HashId id, const Bytes& m, const Bytes& want, const std::string& where)
{
    // HashData returns 0 for length 0, so the empty message is checked through objects alone.
    if (!m.empty()) {
        Bytes md(HASH_MAX_DIGEST_SIZE);
        // The returned length trims the buffer: a refusal gives 0 and thus an empty string, which
        // can't match want.
        uint8_t n = HashData(id, m.data(), (uint32_t)m.size(), md.data());
        md.resize(n);
        EXPECT_EQ(Hex(md), Hex(want)) << where << " HashData";
    }
    EXPECT_EQ(Hex(ObjectDigest(id, m, {})), Hex(want)) << where << " whole";
    // The patterns reach different buffering paths. {1} fills a block byte by byte, {63, 1}
    // completes a 64-byte block with its last byte, and {64, 64, 5} adds up to 133, so each round
    // starts 5 bytes further off a 64-byte boundary.
    for (const auto& p : Pieces())
        EXPECT_EQ(Hex(ObjectDigest(id, m, p)), Hex(want)) << where << " pieces of " << p[0];
}

void RunDigestFile(const char* file, int expected)
{
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open(file)) << r.Error();
    evp::Stanza s;
    while (r.Next(&s)) {
        // Null both for stanzas of another kind and for algorithms that DigestAlgs doesn't list;
        // those are counted as skipped rather than failed.
        const Alg* a = s.Kind() == "Digest" ? FindByName(s.Algorithm()) : nullptr;
        if (!a) {
            r.Skip(s);
            continue;
        }
        Bytes m, want;
        ASSERT_TRUE(StanzaMessage(s, &m)) << s.Where();
        ASSERT_TRUE(s.Bytes("Output", &want)) << s.Where();
        ExpectAllForms(a->id, m, want, s.Where());
        r.Ran();
    }
    ASSERT_TRUE(r.Error().empty()) << r.Error();
    // The exact count catches a stanza that is passed over by mistake, for instance after a name
    // in DigestAlgs changes. It must be updated along with the data files.
    EXPECT_EQ(r.RanCount(), expected) << r.Summary();
}

TEST(HashData, OpensslDigestStanzas)
{
    RunDigestFile("evpmd_md.txt", 7);       // MD5; MD2, MD4 and MD5-SHA1 are not computed here
    RunDigestFile("evpmd_sha.txt", 30);     // SHA-1, SHA-256/384/512, SHA-3; not SHA-224, SHA-512/t, SHAKE
    RunDigestFile("evpmd_sm3.txt", 10);
    RunDigestFile("evpmd_ripemd.txt", 8);
}

TEST(HashData, RandomMessagesEqualOpenssl)
{
    const unsigned seed = 20261219;
    std::mt19937 rng(seed);
    for (const Alg& a : DigestAlgs()) {
        // Keccak has no OpenSSL name to compare with; KeccakVectors covers it with fixed digests.
        if (!a.name)
            continue;
        for (size_t len = 0; len <= 300; len++) {
            Bytes m = RandomBytes(rng, len);
            Bytes want = OsslDigest(a.name, m);
            // OsslDigest returns an empty vector on failure, and so does ObjectDigest. Without
            // this check two failures would compare as equal.
            ASSERT_EQ(want.size(), a.digest) << a.name;
            std::string where = std::string(a.name) + " length " + std::to_string(len) + " seed " +
                                std::to_string(seed);
            // Every form near the block and rate boundaries, the whole form elsewhere.
            uint32_t r = len % a.block;
            // For SHA3-256 the rate tests pick lengths 135 to 137, while the modulo 64 tests add
            // 127 to 129, where the 63- and 64-byte pieces meet their own edges. The other lengths
            // skip the piecewise runs to save time.
            if (r <= 1 || r >= a.block - 1 || len % 64 <= 1 || len % 64 == 63)
                ExpectAllForms(a.id, m, want, where);
            else
                EXPECT_EQ(Hex(ObjectDigest(a.id, m, {})), Hex(want)) << where;
        }
    }
}

TEST(HashData, KeccakVectors)
{
    struct {
        HashId id;
        const char* message;
        const char* digest;
    } cases[] = {
        {HASH_ALG_KECCAK_256, "", "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"},
        {HASH_ALG_KECCAK_256, "abc", "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45"},
        {HASH_ALG_KECCAK_224, "", "f71837502ba8e10837bdd8d365adb85591895602fc552b48b7390abd"},
        {HASH_ALG_KECCAK_224, "abc", "c30411768506ebe1c2871b1ee2e87d38df342317300a9b97a95ec6a8"},
        {HASH_ALG_KECCAK_384, "",
         "2c23146a63a29acf99e73b88f8c24eaa7dc60aa771780ccc006afbfa8fe2479b2dd2b21362337441ac12b515911957ff"},
        {HASH_ALG_KECCAK_384, "abc",
         "f7df1165f033337be098e7d288ad6a2f74409d7a60b49c36642218de161b1f99f8c681e4afaf31a34db29fb763e3c28e"},
        {HASH_ALG_KECCAK_512, "",
         "0eab42de4c3ceb9235fc91acffe746b29c29a8c366b7c60e4e67c466f36a4304"
         "c00fa9caf9d87976ba469bcbe06713b435f091ef2769fb160cdab33d3670680e"},
        {HASH_ALG_KECCAK_512, "abc",
         "18587dc2ea106b9a1563e32b3312421ca164c7f1f07bc922a9c83d77cea3a1e5"
         "d0c69910739025372dc14ac9642629379540c17e2a65b19d77aa511a9d00bb96"},
    };
    // The messages "" and "abc" each fit in one padded block, so these vectors check the padding
    // byte and output length of each rate. The empty ones go through objects alone.
    for (const auto& c : cases)
        ExpectAllForms(c.id, Text(c.message), FromHex(c.digest), std::string("Keccak ") + c.message);
}

TEST(HashData, RefusalsWriteNothing)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    struct {
        const char* what;
        HashId id;
        const uint8_t* data;
        uint32_t length;
        bool out;
    } cases[] = {
        {"null data", HASH_ALG_SHA256, nullptr, 3, true},
        {"null digest", HASH_ALG_SHA256, abc, 3, false},
        {"empty", HASH_ALG_SHA256, abc, 0, true},
        {"none", HASH_ALG_NONE, abc, 3, true},
        {"raw", HASH_ALG_RAW, abc, 3, true},
        {"md5+sha1", HASH_ALG_MD5_SHA1, abc, 3, true},
        {"unknown", 0x80000011u, abc, 3, true},
    };
    for (const auto& c : cases) {
        uint8_t md[HASH_MAX_DIGEST_SIZE];
        memset(md, 0xCC, sizeof(md));
        EXPECT_EQ(HashData(c.id, c.data, c.length, c.out ? md : nullptr), 0) << c.what;
        // An untouched byte 0xCC prints as "cc", so the expected text is the letter c twice per
        // byte. In the null digest row md isn't passed at all and the check holds trivially.
        EXPECT_EQ(Hex(md, sizeof(md)), std::string(2 * sizeof(md), 'c')) << c.what;
    }
}

TEST(HashData, DigestMayOverwriteItsInput)
{
    uint8_t buf[HASH_MAX_DIGEST_SIZE] = {'a', 'b', 'c'};
    // The 3 input bytes lie inside the 32 bytes written, so the digest must be stored after the
    // input has been consumed.
    ASSERT_EQ(HashData(HASH_ALG_SHA256, buf, 3, buf), 32);
    EXPECT_EQ(Hex(buf, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A 200-byte input read whole before its head is overwritten.
    std::mt19937 rng(7);
    // 200 bytes exceed the largest block, 144, so each algorithm handles at least one whole block
    // and a tail before writing.
    Bytes m = RandomBytes(rng, 200);
    for (const Alg& a : DigestAlgs()) {
        Bytes in = m;
        Bytes want(HASH_MAX_DIGEST_SIZE);
        // The separate output supplies the expected value, and m stays intact for the next
        // algorithm. The buffer has the maximum size, so just the first digest bytes are compared.
        ASSERT_EQ(HashData(a.id, m.data(), 200, want.data()), a.digest);
        ASSERT_EQ(HashData(a.id, in.data(), 200, in.data()), a.digest);
        EXPECT_EQ(Hex(in.data(), a.digest), Hex(want.data(), a.digest)) << a.id;
    }
}

TEST(HashSizes, ById)
{
    struct {
        HashId id;
        uint32_t block, state, digest;
    } cases[] = {{HASH_ALG_MD5_SHA1, 64, 36, 36}, {HASH_ALG_RAW, 64, 0, 0}};
    for (const Alg& a : DigestAlgs()) {
        uint32_t b = 0, s = 0, d = 0;
        ASSERT_EQ(HashGetSizesById(a.id, &b, &s, &d), 0u) << a.id;
        EXPECT_EQ(b, a.block) << a.id;
        EXPECT_EQ(s, a.state) << a.id;
        EXPECT_EQ(d, a.digest) << a.id;
        // SHA-3 and Keccak: the block is the rate, 200 - 2 x digest.
        if (a.state == 200) {
            // SHA3-256 gives 200 - 64 = 136, and SHA3-224 gives 200 - 56 = 144.
            EXPECT_EQ(b, 200 - 2 * d) << a.id;
        }
    }
    for (const auto& c : cases) {
        // Starting at 1 means the two zeros expected for HASH_ALG_RAW must really be written.
        uint32_t b = 1, s = 1, d = 1;
        ASSERT_EQ(HashGetSizesById(c.id, &b, &s, &d), 0u) << c.id;
        EXPECT_EQ(b, c.block);
        EXPECT_EQ(s, c.state);
        EXPECT_EQ(d, c.digest);
    }
    uint32_t d = 0;
    // Each size pointer is optional: one can be asked for alone, and the next call passes none and
    // still succeeds for a known id.
    EXPECT_EQ(HashGetSizesById(HASH_ALG_SHA3_256, nullptr, nullptr, &d), 0u);
    EXPECT_EQ(d, 32u);
    EXPECT_EQ(HashGetSizesById(HASH_ALG_SHA384, nullptr, nullptr, nullptr), 0u);
    for (HashId bad : {HASH_ALG_NONE, 0x80000000u, 0x80000011u, 0x800000FEu, 1u}) {
        uint32_t b = 7;
        // A refused id must not write to b, so callers can't rely on the outputs without checking
        // the result.
        EXPECT_EQ(HashGetSizesById(bad, &b, nullptr, nullptr), CL_ERR_INVALID_PARAM) << bad;
        EXPECT_EQ(b, 7u) << bad;
    }
}

TEST(DigestInfoPrefix, EqualsTheHeadOfOpensslsDigestInfo)
{
    struct {
        HashId id;
        const char* file;
        uint8_t length;
    } cases[] = {
        {HASH_ALG_MD5, "md5.der", 18},         {HASH_ALG_SHA1, "sha1.der", 15},
        {HASH_ALG_SHA256, "sha256.der", 19},   {HASH_ALG_SHA384, "sha384.der", 19},
        {HASH_ALG_SHA512, "sha512.der", 19},   {HASH_ALG_SM3, "sm3.der", 18},
        {HASH_ALG_SHA3_224, "sha3_224.der", 19}, {HASH_ALG_SHA3_256, "sha3_256.der", 19},
        {HASH_ALG_SHA3_384, "sha3_384.der", 19}, {HASH_ALG_SHA3_512, "sha3_512.der", 19},
    };
    for (const auto& c : cases) {
        Bytes der = ReadBuildFile(std::string("tests\\common\\crypto\\digestinfo\\") + c.file);
        // ReadBuildFile returns an empty vector for a missing file, so this tells an absent build
        // product from a wrong prefix.
        ASSERT_FALSE(der.empty()) << c.file;
        uint8_t prefix[32];
        memset(prefix, 0xCC, sizeof(prefix));
        // A null output asks for the length alone, which lets a caller size its buffer before the
        // second call.
        EXPECT_EQ(DigestInfoPrefix(c.id, nullptr), c.length) << c.file;
        ASSERT_EQ(DigestInfoPrefix(c.id, prefix), c.length) << c.file;
        EXPECT_EQ(prefix[c.length], 0xCC) << c.file;  // nothing past the prefix
        Bytes whole(prefix, prefix + c.length);
        // The files carry a digest made of 0xA5 bytes, so prefix and filler together must equal
        // the whole file. For SHA-256 that is 19 + 32 = 51 bytes.
        whole.insert(whole.end(), FindById(c.id)->digest, 0xA5);
        EXPECT_EQ(Hex(whole), Hex(der)) << c.file;
    }
    // The SM3 prefix as published with its OID 1.2.156.10197.1.401.
    uint8_t sm3[18];
    DigestInfoPrefix(HASH_ALG_SM3, sm3);
    // The lengths inside the prefix fix the digest size: 0x30 says 48 bytes follow the first two,
    // 50 in all, which is 18 of prefix and 32 of digest. The closing 04 20 opens an octet string
    // of 32 bytes.
    EXPECT_EQ(Hex(sm3, 18), "3030300c06082a811ccf550183110500" "0420");
}

TEST(DigestInfoPrefix, OtherIdsHaveNone)
{
    // An id can compute a digest and still have no prefix, as RIPEMD-160 and the Keccak ids do.
    // Callers must treat a length of 0 as "none" and not read the buffer, which stays unwritten.
    for (HashId id : {HASH_ALG_NONE, HASH_ALG_RIPEMD160, HASH_ALG_MD5_SHA1, HASH_ALG_KECCAK_224, HASH_ALG_KECCAK_256,
                      HASH_ALG_KECCAK_384, HASH_ALG_KECCAK_512, HASH_ALG_RAW, 0x80000011u}) {
        uint8_t out[32];
        memset(out, 0xCC, sizeof(out));
        EXPECT_EQ(DigestInfoPrefix(id, out), 0) << id;
        EXPECT_EQ(DigestInfoPrefix(id, nullptr), 0) << id;
        EXPECT_EQ(out[0], 0xCC) << id;
    }
}

}  // namespace
