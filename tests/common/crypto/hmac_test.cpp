// HMAC in one call and as an object: OpenSSL's MAC test data, OpenSSL's
// HMAC in this process with keys around the block size, the key rules,
// arguments and size queries.
#include <gtest/gtest.h>

#include "common/crypto/hmac.h"
#include "tests/common/crypto/hash_support.h"

using namespace hashtest;

namespace {

// An empty vector's data() may be null, and HmacUpdate refuses a null pointer even with length 0.
// Empty messages therefore borrow the address of a static byte, which is passed with length 0.
const uint8_t* Ptr(const Bytes& b)
{
    static const uint8_t none = 0;
    return b.empty() ? &none : b.data();
}

// The one-call form. A failure comes back as an empty vector, which cannot equal a real MAC, so
// the caller's comparison reports it. An empty key goes in as null with length 0, which
// HmacCompute accepts.
Bytes Compute(HashId id, const Bytes& key, const Bytes& m)
{
    Bytes out(HASH_MAX_DIGEST_SIZE);
    // Capacity on the way in, MAC length on the way out; the result is cut to it below.
    uint32_t n = (uint32_t)out.size();
    if (HmacCompute(id, key.empty() ? nullptr : key.data(), (uint32_t)key.size(), m.data(), (uint32_t)m.size(),
                    out.data(), &n) != 0)
        return {};
    out.resize(n);
    return out;
}

/* The object form, fed whole ({}) or in the pieces of pattern. */
Bytes ObjectMac(HashId id, const Bytes& key, const Bytes& m, const std::vector<uint32_t>& pattern)
{
    // A failed create returns at once, as there is no object to free yet.
    HmacContext* h = nullptr;
    if (HmacCreate(id, nullptr, key.empty() ? nullptr : key.data(), (uint32_t)key.size(), &h) != 0)
        return {};
    bool ok = true;
    if (pattern.empty())
        ok = HmacUpdate(h, Ptr(m), (uint32_t)m.size()) == 0;
    else
        FeedInPieces(m, pattern, [&](const uint8_t* p, uint32_t n) { ok = ok && HmacUpdate(h, p, n) == 0; });
    Bytes out(HASH_MAX_DIGEST_SIZE);
    uint32_t n = (uint32_t)out.size();
    // ok short-circuits, so a failed update is not followed by a final, while HmacFree still runs
    // on both paths.
    ok = ok && HmacFinal(h, out.data(), &n) == 0;
    HmacFree(h);
    out.resize(n);
    return ok ? out : Bytes();
}

// Checks one MAC through HmacCompute, through an object fed whole, and through an object fed in
// each pattern of pieces. where names the case in the failure text.
void ExpectAllForms(HashId id, const Bytes& key, const Bytes& m, const Bytes& want, const std::string& where)
{
    // HmacCompute refuses an empty message, so for that input only the object forms can be
    // compared.
    if (!m.empty()) {
        EXPECT_EQ(Hex(Compute(id, key, m)), Hex(want)) << where << " HmacCompute";
    }
    EXPECT_EQ(Hex(ObjectMac(id, key, m, {})), Hex(want)) << where << " object";
    for (const auto& p : Pieces())
        EXPECT_EQ(Hex(ObjectMac(id, key, m, p)), Hex(want)) << where << " pieces of " << p[0];
}

// Runs the HMAC stanzas of one file and skips the rest. The expected count makes a stanza that is
// skipped by mistake fail the test, where otherwise less would be checked unnoticed.
void RunMacFile(const char* file, int expected)
{
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open(file)) << r.Error();
    evp::Stanza s;
    while (r.Next(&s)) {
        bool hmac = s.Kind() == "MAC" && (s.Algorithm() == "HMAC" || s.Algorithm() == "HMAC by EVP_PKEY");
        // A null Alg means that the stanza is not HMAC or that its digest is not in the table;
        // both are skipped.
        const Alg* a = hmac ? FindByName(s.Get("Algorithm")) : nullptr;
        // Result names an expected failure of OpenSSL's own (SHAKE and the like).
        if (!a || s.Has("Result")) {
            r.Skip(s);
            continue;
        }
        Bytes key, m, want;
        ASSERT_TRUE(s.Bytes("Key", &key) && s.Bytes("Input", &m) && s.Bytes("Output", &want)) << s.Where();
        ExpectAllForms(a->id, key, m, want, s.Where());
        r.Ran();
    }
    // Checked after the loop, so that a reading error is not taken for the end of the stanzas.
    ASSERT_TRUE(r.Error().empty()) << r.Error();
    EXPECT_EQ(r.RanCount(), expected) << r.Summary();
}

TEST(Hmac, OpensslMacStanzas)
{
    RunMacFile("evpmac_common.txt", 27);  // MD5, SHA-1, SHA-256/384/512, SHA-3; not SHA-224
    RunMacFile("evpmac_sm3.txt", 4);
}

TEST(Hmac, RandomKeysAndMessagesEqualOpenssl)
{
    // A fixed seed, repeated in the failure text, gives the same keys and messages on every run.
    const unsigned seed = 1219;
    std::mt19937 rng(seed);
    for (const Alg& a : DigestAlgs()) {
        // Without a name there is no digest to ask OpenSSL for.
        if (!a.name)
            continue;
        // The lengths lie around the block size B, where the key treatment changes. SHA-256 has B
        // = 64, giving keys of 0, 63, 64, 65 and 131 bytes; the last two are hashed before use,
        // the others are padded with zeros.
        for (uint32_t klen : {0u, a.block - 1, a.block, a.block + 1, 2 * a.block + 3}) {
            for (uint32_t mlen : {0u, 1u, a.block - 1, a.block, a.block + 1, 300u}) {
                Bytes key = RandomBytes(rng, klen), m = RandomBytes(rng, mlen);
                Bytes want = OsslHmac(a.name, key, m);
                // An empty reference would match the empty result of a failed Compute, so its
                // length is settled first.
                ASSERT_EQ(want.size(), a.digest) << a.name;
                ExpectAllForms(a.id, key, m, want,
                               std::string(a.name) + " key " + std::to_string(klen) + " message " +
                                   std::to_string(mlen) + " seed " + std::to_string(seed));
            }
        }
    }
}

TEST(Hmac, KeyRules)
{
    std::mt19937 rng(77);
    for (const Alg& a : DigestAlgs()) {
        Bytes m = RandomBytes(rng, 50);
        // The empty key is B zero bytes.
        EXPECT_EQ(Hex(Compute(a.id, {}, m)), Hex(Compute(a.id, Bytes(a.block, 0), m))) << a.id;
        // A key of B + 1 bytes is its digest; one of B bytes is used as it is.
        Bytes longKey = RandomBytes(rng, a.block + 1);
        Bytes digest(a.digest);
        // The return value is the digest length, so this also checks the table's digest size.
        ASSERT_EQ(HashData(a.id, longKey.data(), (uint32_t)longKey.size(), digest.data()), a.digest);
        EXPECT_EQ(Hex(Compute(a.id, longKey, m)), Hex(Compute(a.id, digest, m))) << a.id;
        Bytes blockKey = RandomBytes(rng, a.block);
        Bytes blockDigest(a.digest);
        HashData(a.id, blockKey.data(), a.block, blockDigest.data());
        // The two MACs must differ. Code that hashed keys of B bytes and more, not just those
        // longer than B, would make them equal.
        EXPECT_NE(Hex(Compute(a.id, blockKey, m)), Hex(Compute(a.id, blockDigest, m))) << a.id;
    }
}

TEST(Hmac, InitialStateOfTheStandardValueChangesNothing)
{
    // SHA-256's own initial value given as the state: the same HMAC.
    const Bytes iv = FromHex("6a09e667bb67ae853c6ef372a54ff53a510e527f9b05688c1f83d9ab5be0cd19");
    Bytes key = Text("key"), m = Text("The quick brown fox jumps over the lazy dog");
    HmacContext* h = nullptr;
    // The second argument is the starting state, null in the other tests.
    ASSERT_EQ(HmacCreate(HASH_ALG_SHA256, iv.data(), key.data(), 3, &h), 0u);
    ASSERT_EQ(HmacUpdate(h, m.data(), (uint32_t)m.size()), 0u);
    Bytes out(32);
    uint32_t n = 32;
    ASSERT_EQ(HmacFinal(h, out.data(), &n), 0u);
    HmacFree(h);
    EXPECT_EQ(Hex(out), "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
}

TEST(HmacCompute, Arguments)
{
    const uint8_t k[4] = {1, 2, 3, 4}, m[3] = {'a', 'b', 'c'};
    // Each row breaks one rule and keeps the other arguments valid, so a refusal can only come
    // from the rule it names.
    struct {
        const char* what;
        HashId id;
        const uint8_t* key;
        uint32_t klen;
        const uint8_t* msg;
        uint32_t mlen;
        bool withLength;
    } cases[] = {
        {"null message", HASH_ALG_SHA256, k, 4, nullptr, 3, true},
        {"empty message", HASH_ALG_SHA256, k, 4, m, 0, true},
        {"null length", HASH_ALG_SHA256, k, 4, m, 3, false},
        {"null key with a length", HASH_ALG_SHA256, nullptr, 4, m, 3, true},
        {"none", HASH_ALG_NONE, k, 4, m, 3, true},
        {"raw", HASH_ALG_RAW, k, 4, m, 3, true},
        {"md5+sha1", HASH_ALG_MD5_SHA1, k, 4, m, 3, true},
        {"unknown", 0x80000011u, k, 4, m, 3, true},
    };
    for (const auto& c : cases) {
        uint8_t out[64];
        // The fill pattern shows a write to the output. After a refused argument n must still be
        // 64 too.
        memset(out, 0xCC, sizeof(out));
        uint32_t n = 64;
        EXPECT_EQ(HmacCompute(c.id, c.key, c.klen, c.msg, c.mlen, out, c.withLength ? &n : nullptr),
                  CL_ERR_INVALID_PARAM)
            << c.what;
        EXPECT_EQ(n, 64u) << c.what;
        EXPECT_EQ(out[0], 0xCC) << c.what;
    }
    // Size query, then a short buffer: the length each time, nothing written.
    uint8_t out[64];
    memset(out, 0xCC, sizeof(out));
    uint32_t n = 0;
    ASSERT_EQ(HmacCompute(HASH_ALG_SHA384, k, 4, m, 3, nullptr, &n), 0u);
    EXPECT_EQ(n, 48u);
    n = 47;
    // HmacCompute reports a short buffer with the same code as a bad argument. Only the length,
    // changed from 47 to the needed 48, tells them apart; HmacFinal has a code of its own for
    // this.
    EXPECT_EQ(HmacCompute(HASH_ALG_SHA384, k, 4, m, 3, out, &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(n, 48u);
    EXPECT_EQ(out[0], 0xCC);
    n = 64;
    // A null key is valid when its length is 0. SHA-384 writes bytes 0 to 47, so byte 48 keeps its
    // fill.
    ASSERT_EQ(HmacCompute(HASH_ALG_SHA384, nullptr, 0, m, 3, out, &n), 0u);
    EXPECT_EQ(n, 48u);
    EXPECT_EQ(out[48], 0xCC);
}

TEST(HmacObject, ArgumentsAndSizeQueries)
{
    // A marker address that is only compared. It shows that a refused create leaves the caller's
    // pointer as it was.
    HmacContext* h = reinterpret_cast<HmacContext*>(1);
    const uint8_t k[4] = {1, 2, 3, 4};
    EXPECT_EQ(HmacCreate(HASH_ALG_SHA256, nullptr, k, 4, nullptr), CL_ERR_INVALID_PARAM);
    for (HashId bad : {HASH_ALG_NONE, HASH_ALG_RAW, HASH_ALG_MD5_SHA1, 0x80000011u}) {
        EXPECT_EQ(HmacCreate(bad, nullptr, k, 4, &h), CL_ERR_INVALID_PARAM) << bad;
        EXPECT_EQ(h, reinterpret_cast<HmacContext*>(1));
    }
    EXPECT_EQ(HmacCreate(HASH_ALG_SHA256, nullptr, nullptr, 4, &h), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HmacFree(nullptr), 0u);

    Bytes key(k, k + 4), m = Text("message");
    ASSERT_EQ(HmacCreate(HASH_ALG_SHA3_256, nullptr, k, 4, &h), 0u);
    uint8_t out[64];
    uint32_t n = 0;
    EXPECT_EQ(HmacUpdate(nullptr, m.data(), 1), CL_ERR_INVALID_PARAM);
    // Null is refused whatever the length, while a real pointer with length 0 is accepted and adds
    // nothing.
    EXPECT_EQ(HmacUpdate(h, nullptr, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HmacUpdate(h, m.data(), 0), 0u);
    EXPECT_EQ(HmacFinal(nullptr, out, &n), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(HmacFinal(h, out, nullptr), CL_ERR_INVALID_PARAM);
    // Neither this query nor the short buffer after it finishes the object: the HmacUpdateFinal
    // calls below still work on it.
    ASSERT_EQ(HmacFinal(h, nullptr, &n), 0u);
    EXPECT_EQ(n, 32u);
    n = 31;
    EXPECT_EQ(HmacFinal(h, out, &n), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 32u);
    // Size queries and short buffers of HmacUpdateFinal feed nothing.
    n = 0;
    ASSERT_EQ(HmacUpdateFinal(h, m.data(), (uint32_t)m.size(), nullptr, &n), 0u);
    EXPECT_EQ(n, 32u);
    n = 16;
    EXPECT_EQ(HmacUpdateFinal(h, m.data(), (uint32_t)m.size(), out, &n), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 32u);
    n = 64;
    // The third call with the same 7 bytes. Had the query or the short buffer absorbed them, the
    // MAC would cover more than one copy and differ from OpenSSL's.
    ASSERT_EQ(HmacUpdateFinal(h, m.data(), (uint32_t)m.size(), out, &n), 0u);
    EXPECT_EQ(n, 32u);
    EXPECT_EQ(Hex(out, 32), Hex(OsslHmac("SHA3-256", key, m)));
    // One final per object.
    n = 64;
    // After a successful final the object refuses more work but still has to be freed.
    EXPECT_EQ(HmacFinal(h, out, &n), CL_ERR_NOT_INITIALIZED);
    EXPECT_EQ(HmacUpdate(h, m.data(), 1), CL_ERR_NOT_INITIALIZED);
    HmacFree(h);
}

}  // namespace
