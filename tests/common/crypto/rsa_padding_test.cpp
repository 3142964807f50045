// test-depends: rsa_fixtures
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "common/base/lifecycle.h"
#include "common/crypto/hash.h"
#include "common/crypto/rand_pool.h"
#include "common/crypto/rsa.h"
#include "common/crypto/rsa_padding.h"
#include "hash_support.h"
#include "rsa_keys.h"

namespace {
using rsakeys::Bytes;
using rsakeys::Key;

using Md = hashtest::Alg;

/* A digest the library computes, by OpenSSL's name in any case. */
const Md* FindMd(const std::string& name) { return hashtest::FindByName(name); }

// EVP_MD_fetch hands out a counted reference, so each fetched digest needs one EVP_MD_free.
// Digests from getters such as EVP_sha256 are not fetched and do not go through this deleter.
struct MdFree {
    void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};
/* OpenSSL's digest of the same name. */
std::unique_ptr<EVP_MD, MdFree> EvpMd(const Md& md) { return {EVP_MD_fetch(nullptr, md.name, nullptr), {}}; }

Bytes Digest(const Md& md, const Bytes& msg) { return hashtest::OsslDigest(md.name, msg); }

// DigestInfoPrefix is called twice: with a null buffer its return value sizes the vector, and the
// second call fills it. The round brackets matter, since braces would build a vector holding that
// number as its one element.
Bytes Prefix(HashId id)
{
    Bytes p(DigestInfoPrefix(id, nullptr));
    DigestInfoPrefix(id, p.data());
    return p;
}

// The first argument is taken by value and extended, so the caller's prefix or seed stays
// unchanged and can be used again.
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/* OpenSSL's signature through EVP: PKCS#1 v1.5 (saltLen unused) or PSS. */
Bytes EvpSign(const Key& k, const EVP_MD* md, const Bytes& msg, bool pss, int saltLen = 0)
{
    EVP_PKEY* pkey = EVP_PKEY_new();
    // EVP_PKEY_assign_RSA takes over one reference without adding one. The extra reference taken
    // here is the one EVP_PKEY_free drops, so k.rsa outlives the call; without it the shared key
    // would be freed under the later tests.
    RSA_up_ref(k.rsa.get());
    EVP_PKEY_assign_RSA(pkey, k.rsa.get());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // EVP_DigestSignInit sets this pointer to a context that ctx owns, so it is not freed
    // separately.
    EVP_PKEY_CTX* pctx = nullptr;
    Bytes sig(k.bytes);
    size_t len = sig.size();
    // The order is fixed: pctx exists only after the init call, and padding must be PSS before a
    // salt length can be set. The first failing step ends the chain and gives an empty result. len
    // goes in as the buffer size and comes out as the signature length, which must equal the
    // modulus length.
    bool ok = EVP_DigestSignInit(ctx, &pctx, md, nullptr, pkey) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(pctx, pss ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING) == 1 &&
              (!pss || EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, saltLen) == 1) &&
              EVP_DigestSign(ctx, sig.data(), &len, msg.data(), msg.size()) == 1 && len == k.bytes;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok ? sig : Bytes();
}

// Adds the library's raw private and public operations to the shared key sets. Padding and RSA are
// kept apart: a test builds a block, turns it into a signature with Sign, and gets the block back
// with Open.
class RsaPaddingTest : public rsakeys::KeysTest {
protected:
    /* The private operation through the library. */
    static Bytes Sign(const Key& k, const Bytes& block)
    {
        // The block must be exactly k.bytes long and, read as a number, below n. A failure gives
        // an empty vector, which callers tell from a real signature by its size.
        KeyBlobRsa v = k.View();
        Bytes sig(k.bytes);
        if (RsaPrivateEncryptRecord(k.bytes, &v, block.data(), sig.data()) != CL_OK)
            return Bytes();
        return sig;
    }
    // Undoes Sign with n and the exponent as a word, so it also works for keys that have no
    // private part. The result keeps its leading zero bytes, which the PSS checks need because
    // they take a block of the full modulus length.
    static Bytes Open(const Key& k, const Bytes& sig)
    {
        Bytes em(k.bytes);
        if (RsaPublicEncryptNe(k.bytes, k.n.data(), k.exponent, sig.data(), em.data()) != CL_OK)
            return Bytes();
        return em;
    }
    // The lengths of the exponent, the expected bytes and the signature come from the vectors
    // themselves, so a test can pass a wrong length by passing a vector of that size. The error
    // code is returned as it is, because callers tell bad arguments, bad data and a mismatch
    // apart.
    static ClErrorCode VerifyTail(const Key& k, const Bytes& expected, const Bytes& sig)
    {
        return RsaVerifyTail(k.bytes, k.n.data(), k.e.data(), (uint32_t)k.e.size(), expected.data(),
                             (uint32_t)expected.size(), sig.data(), (uint32_t)sig.size());
    }
};

/* ---- RsaVerifyTail ---- */

/* The SHA-1 Verify stanzas of OpenSSL's file for its RSA-2048 key: the
 * good one with the DigestInfo and with the bare digest, and every broken
 * one (garbage after the DigestInfo, digests too long and too short,
 * parameters that are not NULL, a wrong tag, a mismatched digest, a
 * corrupt signature, a leading zero) refused. */
TEST_F(RsaPaddingTest, VerifyTailOnOpenSslsVectors)
{
    const Key& k = Evp("RSA-2048");
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open("evppkey_rsa_common.txt")) << r.Error();
    evp::Stanza s;
    int good = 0, bad = 0;
    while (r.Next(&s)) {
        std::string ctrl = s.Get("Ctrl");
        for (auto& c : ctrl)
            c = (char)tolower((unsigned char)c);
        // The name is compared by its first 8 characters, so names that only extend RSA-2048 are
        // also run, against the same key k. Asking for exactly one Ctrl line leaves out stanzas
        // that set anything besides the SHA-1 digest.
        if (s.Kind() != "Verify" || s.Algorithm().compare(0, 8, "RSA-2048") != 0 ||
            s.Algorithm().find("BIS") != std::string::npos || ctrl != "digest:sha1" ||
            s.All("Ctrl").size() != 1) {
            r.Skip(s);
            continue;
        }
        Bytes digest, sig;
        ASSERT_TRUE(s.Bytes("Input", &digest) && s.Bytes("Output", &sig)) << s.Where();
        // Input is the digest itself, not a message, so it is used without hashing.
        ASSERT_EQ(digest.size(), 20u);
        Bytes info = Cat(Prefix(HASH_ALG_SHA1), digest);
        if (s.Get("Result").empty()) {
            EXPECT_EQ(VerifyTail(k, digest, sig), CL_OK) << s.Where();
            EXPECT_EQ(VerifyTail(k, info, sig), CL_OK) << s.Where();
            good++;
        } else {
            EXPECT_NE(VerifyTail(k, digest, sig), CL_OK) << s.Where();
            EXPECT_NE(VerifyTail(k, info, sig), CL_OK) << s.Where();
            bad++;
        }
        r.Ran();
    }
    ASSERT_TRUE(r.Error().empty()) << r.Error();
    // The exact counts keep the filter honest: if it matched nothing, every expectation in the
    // loop would be skipped and the test would pass empty.
    EXPECT_EQ(good, 2) << r.Summary();
    EXPECT_EQ(bad, 8) << r.Summary();
}

/* Blocks that end with the right DigestInfo but hold other bytes before
 * it. With e = 3 such a block needs no private key at all: a number whose
 * cube starts 00 01 FF..FF 00 and ends with the DigestInfo is found by
 * lifting the ending bit by bit and taking the cube root of the start. */
TEST_F(RsaPaddingTest, VerifyTailRefusesBytesBeforeTheDigestInfo)
{
    const Key& k = Evp("RSA-2048");
    Bytes digest(20);
    for (size_t i = 0; i < digest.size(); i++)
        digest[i] = (uint8_t)(0x31 + i);
    Bytes info = Cat(Prefix(HASH_ALG_SHA1), digest);

    // The layout is 00 01, eight FF at 2 to 9, a 00 at 10, filler, then the DigestInfo. For SHA-1
    // that is 15 + 20 = 35 bytes, so the filler runs from 11 to 220. Eight FF is the least PKCS#1
    // allows, so only the filler makes this block wrong.
    Bytes block(256, 0xFF);
    block[0] = 0;
    block[1] = 1;
    block[10] = 0;
    for (size_t i = 11; i < 256 - info.size(); i++)
        block[i] = (uint8_t)(i * 13);
    std::copy(info.begin(), info.end(), block.end() - info.size());
    Bytes sig = Sign(k, block);
    ASSERT_EQ(sig.size(), 256u);
    EXPECT_EQ(VerifyTail(k, digest, sig), CL_ERR_VERIFY_FAILED);
    EXPECT_EQ(VerifyTail(k, info, sig), CL_ERR_VERIFY_FAILED);
    /* The block with nothing before the DigestInfo passes. */
    Bytes right(256, 0xFF);
    right[0] = 0;
    right[1] = 1;
    // The separator sits directly before the DigestInfo, at 256 - 35 - 1 = 220, and FF fills
    // everything from 2 to 219.
    right[256 - info.size() - 1] = 0;
    std::copy(info.begin(), info.end(), right.end() - info.size());
    EXPECT_EQ(VerifyTail(k, digest, Sign(k, right)), CL_OK);
    /* A SHA-256 DigestInfo is accepted for its 32 digest bytes, not for
     * the last 20 of them. */
    Bytes d32(32, 0x42);
    Bytes info256 = Cat(Prefix(HASH_ALG_SHA256), d32);
    Bytes b256(256, 0xFF);
    b256[0] = 0;
    b256[1] = 1;
    b256[256 - info256.size() - 1] = 0;
    std::copy(info256.begin(), info256.end(), b256.end() - info256.size());
    Bytes s256 = Sign(k, b256);
    EXPECT_EQ(VerifyTail(k, d32, s256), CL_OK);
    // Skipping 12 of the 32 bytes leaves the 20 that really end the block. A check that compared
    // only the tail would accept them, so this shows that the expected length has to match the
    // whole digest.
    EXPECT_EQ(VerifyTail(k, Bytes(d32.begin() + 12, d32.end()), s256), CL_ERR_VERIFY_FAILED);

    /* The forgery against the public key alone (e = 3). */
    const Key& k3 = Tool("rsa2048e3");
    digest.back() |= 1;  // the ending must be odd for its cube root modulo 2^k
    // The last digest byte was 0x31 + 19 = 0x44 and is now 0x45, so the DigestInfo has to be built
    // again before t is taken from it.
    info = Cat(Prefix(HASH_ALG_SHA1), digest);
    // 35 bytes give 280 bits, so m becomes 2^280 and s will hold the low 280 bits of the forged
    // number.
    const int lowBits = (int)info.size() * 8;
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* t = rsakeys::Bn(info);
    BIGNUM* s = BN_new();
    BIGNUM* c = BN_new();
    BIGNUM* m = BN_new();
    // The starting point of the lifting: 1 cubed equals t modulo 2, because t is odd.
    BN_one(s);
    BN_one(m);
    BN_lshift(m, m, lowBits);
    BIGNUM* three = BN_new();
    BN_set_word(three, 3);
    // At step i the lower i bits of s^3 - t are already zero. If bit i is set, adding 2^i to s
    // changes the cube by an odd multiple of 2^i, which clears that bit and leaves the lower ones
    // alone. With an ending of 0x45, s goes 1, 5, 13, and 13^3 = 2197 agrees with 0x45 in its last
    // four bits.
    for (int i = 1; i < lowBits; i++) {  // s^3 = t modulo 2^i, lifted to 2^(i+1)
        BN_mod_exp(c, s, three, m, ctx);
        BN_mod_sub(c, c, t, m, ctx);
        if (BN_is_bit_set(c, i))
            BN_set_bit(s, i);
    }
    BN_free(three);
    /* The start: 00 01, eight FF, 00, then anything. */
    Bytes start(256, 0);
    start[1] = 1;
    for (int i = 2; i < 10; i++)
        start[i] = 0xFF;
    // Everything after the first 11 bytes is zero, so x is the smallest number with this start,
    // and the 1960 bits below it are free to take any value.
    BIGNUM* x = rsakeys::Bn(start);
    BIGNUM* lo = BN_new();
    BIGNUM* hi = BN_new();
    BIGNUM* mid = BN_new();
    BN_zero(lo);
    BN_one(hi);
    // x is just under 2^2033, so its cube root is below 2^678 and 2^700 is a sufficient upper
    // bound for the search.
    BN_lshift(hi, hi, 700);
    // Halving keeps the answer between lo and hi. A cube below x moves lo past mid, and any other
    // moves hi down to mid, so the range shrinks each time and both end on the same number.
    while (BN_cmp(lo, hi) < 0) {  // smallest cube not below x
        BN_add(mid, lo, hi);
        BN_rshift1(mid, mid);
        BN_sqr(c, mid, ctx);
        BN_mul(c, c, mid, ctx);
        if (BN_cmp(c, x) < 0) {
            BN_add(lo, mid, BN_value_one());
        } else {
            BN_copy(hi, mid);
        }
    }
    // The low 280 bits are cleared and the rest raised by one, because merely cutting them could
    // drop the cube below x and spoil the start.
    BN_rshift(lo, lo, lowBits);
    BN_add_word(lo, 1);
    BN_lshift(lo, lo, lowBits);
    // s fills the cleared bits, so the cube ends with the DigestInfo. The root grew by less than
    // 2^281, which adds under 2^1640 to the cube and cannot reach the first 11 bytes. The cube
    // also stays below the 2048-bit modulus, so no reduction disturbs either end.
    BN_add(lo, lo, s);
    Bytes forged = rsakeys::BnBytes(lo, 256);
    BN_CTX_free(ctx);
    for (BIGNUM* b : {t, s, c, m, x, lo, hi, mid})
        BN_free(b);

    /* The forged value opens to a well-padded block ending with the
     * DigestInfo... */
    Bytes opened = Open(k3, forged);
    // These checks prove the construction worked. Without them the refusals below could come from
    // a badly built number and say nothing about the bytes in the middle.
    ASSERT_EQ(opened.size(), 256u);
    EXPECT_EQ(Bytes(opened.begin(), opened.begin() + 11), Bytes(start.begin(), start.begin() + 11));
    EXPECT_EQ(Bytes(opened.end() - info.size(), opened.end()), info);
    /* ...and is refused. */
    EXPECT_EQ(VerifyTail(k3, digest, forged), CL_ERR_VERIFY_FAILED);
    EXPECT_EQ(VerifyTail(k3, info, forged), CL_ERR_VERIFY_FAILED);
}

TEST_F(RsaPaddingTest, VerifyTailArguments)
{
    const Key& k = Evp("RSA-2048");
    // Both vectors have acceptable lengths, so each call below breaks one thing at a time.
    Bytes d(20, 1), sig(256, 0);
    EXPECT_EQ(VerifyTail(k, d, Bytes(255, 0)), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(VerifyTail(k, Bytes(), sig), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaVerifyTail(256, k.n.data(), k.e.data(), 0, d.data(), 20, sig.data(), 256),
              CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaVerifyTail(192, k.n.data(), k.e.data(), 3, d.data(), 20, sig.data(), 192),
              CL_ERR_INVALID_PARAM);
    // d holds only 20 bytes, so the length of 257 has to be refused before any of the expected
    // bytes are read.
    EXPECT_EQ(RsaVerifyTail(256, k.n.data(), k.e.data(), 3, d.data(), 257, sig.data(), 256),
              CL_ERR_INVALID_PARAM);
    /* A zero signature opens to zero: no block type 1. */
    EXPECT_EQ(VerifyTail(k, d, sig), CL_ERR_BAD_DATA);
    /* A signature not below n. */
    EXPECT_EQ(VerifyTail(k, d, k.n), CL_ERR_BAD_DATA);
}

/* ---- PKCS#1 v1.5 blocks ---- */

TEST_F(RsaPaddingTest, Pkcs1BlocksSignLikeOpenSsl)
{
    const Bytes msg = {'R', 'S', 'A', ' ', 'b', 'l', 'o', 'c', 'k'};
    for (const char* keyName : {"rsa1024", "rsa2048", "rsa4096"}) {
        const Key& k = Tool(keyName);
        for (const char* mdName : {"md5", "sha1", "sha256", "sha384", "sha512", "sha3-256"}) {
            SCOPED_TRACE(std::string(keyName) + " " + mdName);
            const Md& md = *FindMd(mdName);
            // The longest digest here is 64 bytes, so 65 leaves at least one marker byte. The
            // check of digest[want.size()] then shows that the library wrote no further than the
            // digest, at index 16 for MD5 and 64 for SHA-512.
            Bytes block(k.bytes), digest(65, 0xEE);
            ASSERT_EQ(RsaPkcs1SignBlock(k.bytes, md.id, msg.data(), (uint32_t)msg.size(), block.data(),
                                        digest.data()),
                      CL_OK);
            Bytes want = Digest(md, msg);
            EXPECT_EQ(Bytes(digest.begin(), digest.begin() + want.size()), want);
            EXPECT_EQ(digest[want.size()], 0xEE);
            // PKCS#1 v1.5 padding holds nothing random, so the two signatures can be compared byte
            // for byte. PSS signatures with a salt cannot.
            EXPECT_EQ(Sign(k, block), EvpSign(k, EvpMd(md).get(), msg, false));
        }
    }

    /* SM3, which OpenSSL's RSA will not sign by name: it signs the
     * DigestInfo bytes with no digest set. */
    const Key& k = Tool("rsa2048");
    Bytes block(256), digest(32);
    ASSERT_EQ(RsaPkcs1SignBlock(256, HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), block.data(),
                                digest.data()),
              CL_OK);
    EXPECT_EQ(Prefix(HASH_ALG_SM3),
              Bytes({0x30, 0x30, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x81, 0x1C, 0xCF, 0x55, 0x01, 0x83, 0x11,
                     0x05, 0x00, 0x04, 0x20}));
    Bytes info = Cat(Prefix(HASH_ALG_SM3), Digest(*FindMd("SM3"), msg));
    EVP_PKEY* pkey = EVP_PKEY_new();
    RSA_up_ref(k.rsa.get());
    EVP_PKEY_assign_RSA(pkey, k.rsa.get());
    EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(pkey, nullptr);
    Bytes sig(256);
    size_t len = sig.size();
    ASSERT_EQ(EVP_PKEY_sign_init(pctx), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING), 1);
    // With no digest set, OpenSSL pads the input as given, so it has to be the complete DigestInfo
    // and not the bare digest.
    ASSERT_EQ(EVP_PKEY_sign(pctx, sig.data(), &len, info.data(), info.size()), 1);
    EVP_PKEY_CTX_free(pctx);
    EVP_PKEY_free(pkey);
    EXPECT_EQ(Sign(k, block), sig);
    /* The library's own check takes it with the bare digest. */
    EXPECT_EQ(VerifyTail(k, digest, sig), CL_OK);

    /* Refusals. */
    for (HashId id : {HASH_ALG_RIPEMD160, HASH_ALG_KECCAK_256, HASH_ALG_MD5_SHA1, HASH_ALG_RAW, 0u})
        EXPECT_EQ(RsaPkcs1SignBlock(256, id, msg.data(), (uint32_t)msg.size(), block.data(), nullptr),
                  CL_ERR_INVALID_PARAM)
            << std::hex << id;
    // From here each call spoils one argument: the modulus length, the message length, the message
    // pointer, then the output block.
    EXPECT_EQ(RsaPkcs1SignBlock(192, HASH_ALG_SHA1, msg.data(), 9, block.data(), nullptr),
              CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPkcs1SignBlock(256, HASH_ALG_SHA1, msg.data(), 0, block.data(), nullptr),
              CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPkcs1SignBlock(256, HASH_ALG_SHA1, nullptr, 9, block.data(), nullptr),
              CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPkcs1SignBlock(256, HASH_ALG_SHA1, msg.data(), 9, nullptr, nullptr),
              CL_ERR_INVALID_PARAM);
}

/* The DigestSign vectors of OpenSSL's file for the hashes the library
 * has DigestInfo prefixes for. */
TEST_F(RsaPaddingTest, Pkcs1BlocksGiveOpenSslsPublishedSignatures)
{
    const Key& k = Evp("RSA-2048");
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open("evppkey_rsa_common.txt")) << r.Error();
    evp::Stanza s;
    while (r.Next(&s)) {
        // Null for a name that is no digest the library computes. The condition below tests it
        // before md is used.
        const Md* md = FindMd(s.Algorithm());
        if (s.Kind() != "DigestSign" || s.Get("Key") != "RSA-2048" || !md || s.Has("Ctrl") ||
            s.Has("Result")) {
            r.Skip(s);
            continue;
        }
        Bytes msg, want;
        ASSERT_TRUE(hashtest::StanzaMessage(s, &msg) && s.Bytes("Output", &want)) << s.Where();
        Bytes block(256);
        // The digest output is optional: a null pointer is accepted and the block is still built.
        ASSERT_EQ(RsaPkcs1SignBlock(256, md->id, msg.data(), (uint32_t)msg.size(), block.data(), nullptr),
                  CL_OK)
            << s.Where();
        EXPECT_EQ(Sign(k, block), want) << s.Where();
        r.Ran();
    }
    ASSERT_TRUE(r.Error().empty()) << r.Error();
    EXPECT_EQ(r.RanCount(), 9) << r.Summary();
}

/* ---- PSS ---- */

struct PssCase {
    const char* key;
    const char* md;
    // A count of bytes, or a convention: -1 for the digest length and -2 for the largest salt that
    // fits.
    int32_t salt;
};

// Three keys, three digests and four salts give 36 cases.
std::vector<PssCase> PssCases()
{
    std::vector<PssCase> v;
    for (const char* key : {"rsa1017", "rsa1024", "rsa2048"})
        for (const char* md : {"sha1", "sha256", "sha512"})
            for (int32_t salt : {-1, -2, 0, 20})
                v.push_back({key, md, salt});
    return v;
}

/* The salt length a convention gives for the key and hash; -1 when it
 * does not fit. */
int SaltFor(const Key& k, int hLen, int32_t salt)
{
    // PSS encodes into one bit less than the modulus has, rounded up to bytes. 1024 bits give 1030
    // / 8 = 128, but 1017 bits give 1023 / 8 = 127, one byte less than the modulus.
    int emLen = (int)(k.bits - 1 + 7) / 8;
    int s = salt == -1 ? hLen : salt == -2 ? emLen - hLen - 2 : salt;
    // The encoding needs room for the hash, the salt and two fixed bytes. SHA-512 with a 64-byte
    // salt needs 130, which neither 127 nor 128 offers, while -2 gives 61 and 62.
    return emLen < hLen + s + 2 ? -1 : s;
}

TEST_F(RsaPaddingTest, PssEncodingsAndOpenSslsAgreeBothWays)
{
    const Bytes msg = {'p', 's', 's', ' ', 'm', 'e', 's', 's', 'a', 'g', 'e'};
    int fit = 0;
    for (const PssCase& c : PssCases()) {
        const Key& k = Tool(c.key);
        const Md& md = *FindMd(c.md);
        SCOPED_TRACE(std::string(c.key) + " " + c.md + " salt " + std::to_string(c.salt));
        const auto evpMd = EvpMd(md);
        const int hLen = (int)md.digest;
        const int sLen = SaltFor(k, hLen, c.salt);
        // Filled with a nonzero value so that a leading zero byte must have been written by the
        // encoder.
        Bytes em(k.bytes, 0x99);
        // The salt is random, so encodings cannot be compared directly. Instead each side checks
        // what the other produced.
        ClErrorCode rc = RsaPssEncode(k.n.data(), k.bytes, md.id, 1, c.salt, msg.data(),
                                      (uint32_t)msg.size(), em.data());
        if (sLen < 0) {
            EXPECT_EQ(rc, CL_ERR_INVALID_PARAM);
            continue;
        }
        fit++;
        ASSERT_EQ(rc, CL_OK);
        // True for the 1017-bit key: 1016 is a multiple of 8, so the encoding is one byte shorter
        // than the modulus and the block starts with a zero.
        if ((k.bits - 1) % 8 == 0) {
            EXPECT_EQ(em[0], 0);
        }
        EXPECT_EQ(em.back(), 0xBC);
        Bytes mHash = Digest(md, msg);
        /* OpenSSL takes our encoding, given the salt length as a number. */
        EXPECT_EQ(RSA_verify_PKCS1_PSS_mgf1(k.rsa.get(), mHash.data(), evpMd.get(), evpMd.get(), em.data(), sLen), 1);
        /* and our own check, also after the private and public operations. */
        EXPECT_EQ(RsaPssVerify(k.n.data(), k.bytes, md.id, 1, c.salt, msg.data(), (uint32_t)msg.size(),
                               em.data()),
                  CL_OK);
        // The round trip works only because the encoding is below n, which the cleared top bits
        // ensure.
        EXPECT_EQ(Open(k, Sign(k, em)), em);

        /* OpenSSL's encodings and EVP signatures pass RsaPssVerify. */
        Bytes theirs(k.bytes);
        ASSERT_EQ(RSA_padding_add_PKCS1_PSS_mgf1(k.rsa.get(), theirs.data(), mHash.data(), evpMd.get(),
                                                 evpMd.get(), sLen),
                  1);
        EXPECT_EQ(RsaPssVerify(k.n.data(), k.bytes, md.id, 1, c.salt, msg.data(), (uint32_t)msg.size(),
                               theirs.data()),
                  CL_OK);
        Bytes sig = EvpSign(k, evpMd.get(), msg, true, sLen);
        ASSERT_EQ(sig.size(), k.bytes);
        EXPECT_EQ(RsaPssVerify(k.n.data(), k.bytes, md.id, 1, sLen, msg.data(), (uint32_t)msg.size(),
                               Open(k, sig).data()),
                  CL_OK);
        /* Another message, another salt length, a flipped bit fail. */
        Bytes other = msg;
        other[0] ^= 1;
        EXPECT_EQ(RsaPssVerify(k.n.data(), k.bytes, md.id, 1, c.salt, other.data(), (uint32_t)other.size(),
                               em.data()),
                  CL_ERR_VERIFY_FAILED);
        // Where the salt is already the largest, no longer one exists for this key and hash, so
        // the check is left out. For 1024 bits, SHA-1 and -2 the salt is 106, and 107 would not
        // fit.
        if (sLen + 1 <= SaltFor(k, hLen, -2)) {
            EXPECT_EQ(RsaPssVerify(k.n.data(), k.bytes, md.id, 1, sLen + 1, msg.data(),
                                   (uint32_t)msg.size(), em.data()),
                      CL_ERR_VERIFY_FAILED);
        }
        // The last byte is the trailer, which turns from 0xBC into 0xB8, and the one before it
        // belongs to the hash. The middle byte lies in the masked block, except for SHA-512 with
        // 128-byte moduli, where the hash starts at 63 and covers byte 64.
        for (size_t at : {(size_t)k.bytes - 1, (size_t)k.bytes - 2, (size_t)k.bytes / 2}) {
            Bytes bad = em;
            bad[at] ^= 0x04;
            EXPECT_EQ(RsaPssVerify(k.n.data(), k.bytes, md.id, 1, c.salt, msg.data(),
                                   (uint32_t)msg.size(), bad.data()),
                      CL_ERR_VERIFY_FAILED)
                << at;
        }
    }
    // The 36 cases less the two that do not fit: SHA-512 with a digest-length salt on the 1017-bit
    // and 1024-bit keys.
    EXPECT_EQ(fit, 34);
}

/* The signatures the host openssl tool made at build time. */
TEST_F(RsaPaddingTest, PssSignaturesOfTheOpensslToolVerify)
{
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open(rsakeys::FixturePath("pss.txt"))) << r.Error();
    evp::Stanza s;
    while (r.Next(&s)) {
        const Key& k = Tool(s.Algorithm());
        const Md* md = FindMd(s.Get("Digest"));
        long long salt = 0;
        Bytes msg, sig;
        ASSERT_TRUE(md && s.Number("Salt", &salt) && s.Bytes("Input", &msg) && s.Bytes("Output", &sig))
            << s.Where();
        // RsaPssVerify takes the opened block, not the signature, so the public operation comes
        // first.
        Bytes em = Open(k, sig);
        ASSERT_EQ(em.size(), k.bytes) << s.Where();
        EXPECT_EQ(RsaPssVerify(k.n.data(), k.bytes, md->id, 1, (int32_t)salt, msg.data(),
                               (uint32_t)msg.size(), em.data()),
                  CL_OK)
            << s.Where();
        // Only the message changes while em stays, so the failure comes from the hash comparison.
        // Input must not be empty here.
        msg.back() ^= 1;
        EXPECT_EQ(RsaPssVerify(k.n.data(), k.bytes, md->id, 1, (int32_t)salt, msg.data(),
                               (uint32_t)msg.size(), em.data()),
                  CL_ERR_VERIFY_FAILED)
            << s.Where();
        r.Ran();
    }
    ASSERT_TRUE(r.Error().empty()) << r.Error();
    EXPECT_EQ(r.RanCount(), 34) << r.Summary();
}

/* The RSASSA-PSS examples of PKCS#1 v2.1 as OpenSSL's file keeps them
 * (the digest of each message, SHA-1, 20-byte salts). */
TEST_F(RsaPaddingTest, PssPublishedExamplesVerify)
{
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open("evppkey_rsa_common.txt")) << r.Error();
    evp::Stanza s;
    // Filled while the file is read, so a key has to stand before the Verify stanzas that name it.
    std::map<std::string, std::shared_ptr<Key>> pub;
    while (r.Next(&s)) {
        const evp::Pair& first = s.pairs.front();
        // Reading index 8 is valid even when the name is just the 8 characters, since a
        // std::string gives a null character at its end, and that is no digit.
        if (first.key == "PublicKey" && first.value.compare(0, 8, "RSA-PSS-") == 0 &&
            isdigit((unsigned char)first.value[8]) && !first.pem.empty()) {
            BIO* bio = BIO_new_mem_buf(first.pem.data(), (int)first.pem.size());
            RSA* rsa = PEM_read_bio_RSA_PUBKEY(bio, nullptr, nullptr, nullptr);
            BIO_free(bio);
            if (rsa)
                pub[first.value] = rsakeys::FromRsa(first.value, rsa);
        }
        if (s.Kind() != "Verify" || !pub.count(s.Algorithm()) || s.Has("Result")) {
            r.Skip(s);
            continue;
        }
        const Key& k = *pub[s.Algorithm()];
        Bytes mHash, sig;
        ASSERT_TRUE(s.Bytes("Input", &mHash) && s.Bytes("Output", &sig)) << s.Where();
        Bytes em = Open(k, sig);
        ASSERT_EQ(em.size(), k.bytes) << s.Where();
        // Input is already the SHA-1 digest, hence the variant that does not hash its argument.
        EXPECT_EQ(RsaPssVerifyDigest(k.n.data(), k.bytes, HASH_ALG_SHA1, 20, mHash.data(), em.data()), CL_OK)
            << s.Where();
        mHash[3] ^= 0x10;
        EXPECT_EQ(RsaPssVerifyDigest(k.n.data(), k.bytes, HASH_ALG_SHA1, 20, mHash.data(), em.data()),
                  CL_ERR_VERIFY_FAILED)
            << s.Where();
        r.Ran();
    }
    ASSERT_TRUE(r.Error().empty()) << r.Error();
    EXPECT_EQ(r.RanCount(), 18) << r.Summary();
}

TEST_F(RsaPaddingTest, PssSaltConventionsAndRefusals)
{
    const Bytes msg = {'x'};
    /* 1024 bits with SHA-512: no room for a 64-byte salt; -2 gives 62. */
    const Key& k = Tool("rsa1024");
    Bytes em(128);
    EXPECT_EQ(RsaPssEncode(k.n.data(), 128, HASH_ALG_SHA512, 1, -1, msg.data(), 1, em.data()),
              CL_ERR_INVALID_PARAM);
    ASSERT_EQ(RsaPssEncode(k.n.data(), 128, HASH_ALG_SHA512, 1, -2, msg.data(), 1, em.data()), CL_OK);
    EXPECT_EQ(RsaPssVerify(k.n.data(), 128, HASH_ALG_SHA512, 1, 62, msg.data(), 1, em.data()), CL_OK);
    EXPECT_EQ(RsaPssVerify(k.n.data(), 128, HASH_ALG_SHA512, 1, 61, msg.data(), 1, em.data()),
              CL_ERR_VERIFY_FAILED);
    // 63 is one byte past the limit: 64 + 63 + 2 = 129, against 128 available.
    EXPECT_EQ(RsaPssEncode(k.n.data(), 128, HASH_ALG_SHA512, 1, 63, msg.data(), 1, em.data()),
              CL_ERR_INVALID_PARAM);

    /* -2 demands the largest salt: an encoding with the digest length fails. */
    const Key& k2 = Tool("rsa2048");
    Bytes em2(256);
    ASSERT_EQ(RsaPssEncode(k2.n.data(), 256, HASH_ALG_SHA256, 1, -1, msg.data(), 1, em2.data()), CL_OK);
    // The largest salt here is 256 - 32 - 2 = 222 bytes, while em2 was made with 32.
    EXPECT_EQ(RsaPssVerify(k2.n.data(), 256, HASH_ALG_SHA256, 1, -2, msg.data(), 1, em2.data()),
              CL_ERR_VERIFY_FAILED);
    EXPECT_EQ(RsaPssVerify(k2.n.data(), 256, HASH_ALG_SHA256, 1, 32, msg.data(), 1, em2.data()), CL_OK);

    /* 1017 bits: the first byte stays zero and must be zero. */
    const Key& k17 = Tool("rsa1017");
    Bytes em17(128, 0x55);
    ASSERT_EQ(RsaPssEncode(k17.n.data(), 128, HASH_ALG_SHA256, 1, 20, msg.data(), 1, em17.data()), CL_OK);
    EXPECT_EQ(em17[0], 0);
    em17[0] = 1;
    EXPECT_EQ(RsaPssVerify(k17.n.data(), 128, HASH_ALG_SHA256, 1, 20, msg.data(), 1, em17.data()),
              CL_ERR_VERIFY_FAILED);
    /* The top bit above bits(n) - 1 must be clear. */
    em2[0] |= 0x80;
    EXPECT_EQ(RsaPssVerify(k2.n.data(), 256, HASH_ALG_SHA256, 1, 32, msg.data(), 1, em2.data()),
              CL_ERR_VERIFY_FAILED);

    // Each row spoils one parameter, and both the encoder and the verifier must refuse it as a bad
    // argument, not as a failed verification.
    struct Bad {
        const char* what;
        uint32_t m;
        HashId id;
        uint32_t selector;
        int32_t salt;
    } bad[] = {
        {"selector 0", 256, HASH_ALG_SHA256, 0, 20},
        {"selector 2", 256, HASH_ALG_SHA256, 2, 20},
        {"salt -3", 256, HASH_ALG_SHA256, 1, -3},
        {"192 bytes", 192, HASH_ALG_SHA256, 1, 20},
        {"no hash", 256, 0, 1, 20},
        {"md5+sha1", 256, HASH_ALG_MD5_SHA1, 1, 20},
        {"raw", 256, HASH_ALG_RAW, 1, 20},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(RsaPssEncode(k2.n.data(), b.m, b.id, b.selector, b.salt, msg.data(), 1, em2.data()),
                  CL_ERR_INVALID_PARAM);
        EXPECT_EQ(RsaPssVerify(k2.n.data(), b.m, b.id, b.selector, b.salt, msg.data(), 1, em2.data()),
                  CL_ERR_INVALID_PARAM);
    }
    Bytes tiny(256, 0);
    tiny[255] = 1;  // n of one bit
    EXPECT_EQ(RsaPssEncode(tiny.data(), 256, HASH_ALG_SHA256, 1, 0, msg.data(), 1, em2.data()),
              CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPssEncode(nullptr, 256, HASH_ALG_SHA256, 1, 0, msg.data(), 1, em2.data()),
              CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPssEncode(k2.n.data(), 256, HASH_ALG_SHA256, 1, 0, nullptr, 1, em2.data()),
              CL_ERR_INVALID_PARAM);

    /* Salt 0 is deterministic: OpenSSL's zero-salt vector. */
    const Key& e = Evp("RSA-2048");
    const Bytes hello = {'H', 'e', 'l', 'l', 'o', ' ', 'W', 'o', 'r', 'l', 'd'};
    Bytes a(256), b(256);
    ASSERT_EQ(RsaPssEncode(e.n.data(), 256, HASH_ALG_SHA256, 1, 0, hello.data(), 11, a.data()), CL_OK);
    ASSERT_EQ(RsaPssEncode(e.n.data(), 256, HASH_ALG_SHA256, 1, 0, hello.data(), 11, b.data()), CL_OK);
    EXPECT_EQ(a, b);
    // Without a salt the encoding has no random part, so even PSS signatures can be compared byte
    // for byte.
    EXPECT_EQ(Sign(e, a), EvpSign(e, EVP_sha256(), hello, true, 0));
}

// Writes nothing and returns 0, standing in for a random source that delivers no bytes.
int NoProvider(const wchar_t*, uint32_t, uint8_t*, uint32_t) { return 0; }

/* A salt that cannot be drawn fails the encoding with the pool's error. */
TEST_F(RsaPaddingTest, PssSaltFromAFailedPoolIsAnError)
{
    const Key& k = Tool("rsa2048");
    const Bytes msg = {'m'};
    RandPollSources s = {};
    s.providerRandom = NoProvider;
    RandSetPollSources(&s);
    // The reset follows the change of sources, so the pool cannot go on serving from what it
    // gathered earlier.
    ASSERT_EQ(RandTestResetPool(), CL_OK);
    Bytes em(256, 0x77);
    EXPECT_EQ(RsaPssEncode(k.n.data(), 256, HASH_ALG_SHA256, 1, 20, msg.data(), 1, em.data()),
              CL_ERR_RANDOM_FAILED);
    // The failed call leaves zeros instead of the 0x77 fill, so no half-built encoding remains in
    // the buffer.
    EXPECT_EQ(em, Bytes(256, 0));
    // A zero-length salt draws nothing, so this succeeds while the pool is still failing.
    EXPECT_EQ(RsaPssEncode(k.n.data(), 256, HASH_ALG_SHA256, 1, 0, msg.data(), 1, em.data()), CL_OK);
    // The sources outlast this test, so they are put back and the pool reset again. The last
    // encoding shows that salts can be drawn once more.
    RandSetPollSources(nullptr);
    ASSERT_EQ(RandTestResetPool(), CL_OK);
    EXPECT_EQ(RsaPssEncode(k.n.data(), 256, HASH_ALG_SHA256, 1, 20, msg.data(), 1, em.data()), CL_OK);
}

TEST_F(RsaPaddingTest, Mgf1IsOpenSsls)
{
    // A fixed seed makes the run repeatable.
    std::mt19937 gen(5);
    for (const char* name : {"sha1", "sha256", "sha512", "sha3-256"}) {
        const Md& md = *FindMd(name);
        const auto evpMd = EvpMd(md);
        for (uint32_t seedLen : {0u, 20u, 64u, 300u}) {
            // For SHA-1 the lengths 19, 20 and 21 lie around one digest, and 64 is exactly one
            // SHA-512 digest.
            for (uint32_t maskLen : {1u, 19u, 20u, 21u, 50u, 64u, 511u}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(seedLen) + " " + std::to_string(maskLen));
                // The spare byte keeps data() usable as a pointer when seedLen is 0, since a null
                // seed is refused.
                Bytes seed(seedLen + 1);
                for (auto& c : seed)
                    c = (uint8_t)gen();
                Bytes ours(maskLen), theirs(maskLen);
                ASSERT_EQ(RsaMgf1(md.id, seed.data(), seedLen, ours.data(), maskLen), CL_OK);
                // PKCS1_MGF1 returns 0 on success, unlike the OpenSSL calls above that return 1.
                ASSERT_EQ(PKCS1_MGF1(theirs.data(), (long)maskLen, seed.data(), (long)seedLen, evpMd.get()), 0);
                EXPECT_EQ(ours, theirs);
            }
        }
    }
    /* A 50-byte mask of a 20-byte SHA-1 seed: three digests cut. */
    Bytes seed(20, 0x61), mask(50);
    ASSERT_EQ(RsaMgf1(HASH_ALG_SHA1, seed.data(), 20, mask.data(), 50), CL_OK);
    // Block i of the mask is the digest of the seed followed by i as four big-endian bytes. The
    // blocks supply 20, 20 and 10 bytes, the last one cut short.
    for (uint8_t counter = 0; counter < 3; counter++) {
        Bytes in = Cat(seed, Bytes({0, 0, 0, counter}));
        Bytes d = Digest(*FindMd("SHA1"), in);
        size_t take = counter < 2 ? 20 : 10;
        EXPECT_EQ(Bytes(mask.begin() + 20 * counter, mask.begin() + 20 * counter + take),
                  Bytes(d.begin(), d.begin() + take));
    }
    EXPECT_EQ(RsaMgf1(HASH_ALG_SHA1, nullptr, 0, mask.data(), 50), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaMgf1(HASH_ALG_SHA1, seed.data(), 20, mask.data(), 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaMgf1(HASH_ALG_RAW, seed.data(), 20, mask.data(), 50), CL_ERR_INVALID_PARAM);
}

}  // namespace
