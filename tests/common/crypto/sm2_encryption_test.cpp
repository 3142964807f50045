// SM2 encryption, its KDF and stream, and the key-exchange value t: the
// GB/T 32918.5 example through the k seam, OpenSSL's test data, ciphertexts
// of the host openssl tool and OpenSSL in the same process both ways.
// test-depends: sm2_fixtures
#include <gtest/gtest.h>

#include <string.h>

#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/obj_mac.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "common/base/bytes.h"
#include "common/base/lifecycle.h"
#include "common/crypto/ecc_curve_table.h"
#include "common/crypto/ecc_nonce.h"
#include "common/crypto/sm2_encryption.h"
#include "tests/common/crypto/der_fixture.h"
#include "tests/common/crypto/evp_stanza.h"
#include "tests/common/crypto/hash_support.h"
#include "tests/common/crypto/sm2_ciphertext_der.h"

namespace {
using hashtest::Bytes;
using hashtest::FromHex;
using hashtest::Hex;
using hashtest::OsslDigest;
using hashtest::RandomBytes;
/* OpenSSL's DER form of a ciphertext. */
using sm2der::Cat;
using sm2der::FromDer;
using sm2der::Sub;
using sm2der::ToDer;

/* The SM2 order n. */
const Bytes kOrder = FromHex("FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123");

// True when no byte is set, which also holds for an empty vector. A caller that needs bytes to be
// present must check the size itself.
bool AllZero(const Bytes& b)
{
    for (uint8_t c : b)
        if (c)
            return false;
    return true;
}

/* C1 || C2 || C3 <-> C1 || C3 || C2. */
Bytes C1C2C3ToC1C3C2(const Bytes& ct)
{
    // The input must hold at least the 96 bytes of C1 and C3, or this subtraction wraps. For 115
    // bytes m is 19: C3 is taken from offset 83 and put at 64, and C2 moves from 64 to 96.
    size_t m = ct.size() - 96;
    return Cat(Cat(Sub(ct, 0, 64), Sub(ct, 64 + m, 32)), Sub(ct, 64, m));
}

/* --- OpenSSL keys and operations -------------------------------------------- */

struct Pkey {
    // Owned by this struct, which frees it on every way out of a test, a failed ASSERT included.
    // It may be null, so callers test p before using the key.
    EVP_PKEY* p = nullptr;
    explicit Pkey(EVP_PKEY* k = nullptr) : p(k) {}
    ~Pkey() { EVP_PKEY_free(p); }
    // A copy would free the same key a second time.
    Pkey(const Pkey&) = delete;
    Pkey& operator=(const Pkey&) = delete;
};

/* d and X || Y of an SM2 key. */
bool KeyParts(EVP_PKEY* pkey, Bytes* d, Bytes* xy)
{
    // Must start as null, so that OpenSSL allocates the number; it is freed below on both paths.
    BIGNUM* priv = nullptr;
    uint8_t pub[65];
    size_t pubLen = 0;
    // d gets its full 32 bytes first, because BN_bn2binpad writes into it. The padding keeps
    // leading zeros that a plain conversion would drop.
    d->assign(32, 0);
    bool ok = EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_PRIV_KEY, &priv) == 1 &&
              BN_bn2binpad(priv, d->data(), 32) == 32 &&
              EVP_PKEY_get_octet_string_param(pkey, OSSL_PKEY_PARAM_PUB_KEY, pub, sizeof(pub),
                                              &pubLen) == 1 &&
              pubLen == 65 && pub[0] == 4;
    BN_clear_free(priv);
    // The 04 of the uncompressed point is dropped, which leaves the 64 bytes X || Y. On failure xy
    // keeps its old value, though d has already been overwritten.
    if (ok)
        xy->assign(pub + 1, pub + 65);
    return ok;
}

// Encrypts or decrypts with OpenSSL, where ciphertexts are in DER form. The first call has a null
// output and asks for room, the second does the work. A failure gives an empty vector, which the
// tests notice by size or by comparing it with a message that is not empty.
Bytes OpenSslCrypt(EVP_PKEY* pkey, bool encrypt, const Bytes& in)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr);
    Bytes out;
    size_t n = 0;
    if (ctx && (encrypt ? EVP_PKEY_encrypt_init(ctx) : EVP_PKEY_decrypt_init(ctx)) == 1 &&
        (encrypt ? EVP_PKEY_encrypt(ctx, nullptr, &n, in.data(), in.size())
                 : EVP_PKEY_decrypt(ctx, nullptr, &n, in.data(), in.size())) == 1) {
        // The first length is an upper bound. DER integers vary in length, so the second call sets
        // n to the real size and the vector is cut to it.
        out.resize(n);
        if ((encrypt ? EVP_PKEY_encrypt(ctx, out.data(), &n, in.data(), in.size())
                     : EVP_PKEY_decrypt(ctx, out.data(), &n, in.data(), in.size())) == 1)
            out.resize(n);
        else
            out.clear();
    }
    EVP_PKEY_CTX_free(ctx);
    return out;
}

/* OpenSSL's X9.63 KDF with SM3 and no shared info. */
Bytes X963Sm3(const Bytes& z, size_t n)
{
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "X963KDF", nullptr);
    EVP_KDF_CTX* ctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    // The parameter constructor wants a char* that isn't const, hence the array. The size 0 given
    // with it means the length is taken from the terminating zero.
    char digest[] = "SM3";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<uint8_t*>(z.data()),
                                          z.size()),
        OSSL_PARAM_construct_end()};
    Bytes out(n);
    // An empty result can't equal the nonempty output the tests expect, so a failure in OpenSSL
    // shows up as a mismatch.
    if (!ctx || EVP_KDF_derive(ctx, out.data(), n, params) != 1)
        out.clear();
    EVP_KDF_CTX_free(ctx);
    EVP_KDF_free(kdf);
    return out;
}

/* k*G (or k*P) on the SM2 curve as X || Y, with OpenSSL. */
Bytes Mul(const Bytes& k, const Bytes* pxy = nullptr)
{
    EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_sm2);
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* kn = BN_bin2bn(k.data(), static_cast<int>(k.size()), nullptr);
    EC_POINT* r = EC_POINT_new(g);
    EC_POINT* p = EC_POINT_new(g);
    Bytes out(65);
    bool ok;
    if (pxy) {
        // The octet form of a point needs the prefix 04 for uncompressed. Reading it also checks
        // that the point lies on the curve.
        Bytes enc = Cat(Bytes{4}, *pxy);
        ok = EC_POINT_oct2point(g, p, enc.data(), enc.size(), ctx) == 1 &&
             EC_POINT_mul(g, r, nullptr, p, kn, ctx) == 1;
    } else {
        // EC_POINT_mul takes the scalar for G as its third argument and a point with its scalar
        // after that, so the two branches fill different places.
        ok = EC_POINT_mul(g, r, kn, nullptr, nullptr, ctx) == 1;
    }
    ok = ok && EC_POINT_point2oct(g, r, POINT_CONVERSION_UNCOMPRESSED, out.data(), 65, ctx) == 65;
    EC_POINT_free(p);
    EC_POINT_free(r);
    BN_free(kn);
    BN_CTX_free(ctx);
    EC_GROUP_free(g);
    // Gives 64 bytes without the 04 prefix, or an empty vector if any step failed.
    return ok ? Sub(out, 1, 64) : Bytes();
}

/* --- the k seam: a queue of k values a test hands out ------------------------ */

std::deque<Bytes> g_ks;
// Counts the k values handed out, so a test can tell whether one was rejected and another drawn.
int g_drawn;

// Stands in for the library's source of k and gives the queued values in order. An empty queue
// returns 0, so an unexpected extra draw makes the operation fail rather than go on with some
// other k.
int QueuedNonce(void*, const BIGNUM*, BIGNUM* k)
{
    if (g_ks.empty())
        return 0;
    Bytes v = g_ks.front();
    g_ks.pop_front();
    ++g_drawn;
    return BN_bin2bn(v.data(), static_cast<int>(v.size()), k) ? 1 : 0;
}

/* The GB/T 32918.5 example, as OpenSSL's sm2_internal_test.c has it (its
 * test_sm2_crypt call on the standard's curve). */
struct AnnexC {
    // d, k and msg go into the example; x1, y1, c3 and c2 are the parts of the ciphertext expected
    // from it.
    Bytes d, k, msg, x1, y1, c3, c2;
};

/* The quoted texts of the call that follows marker, in order. */
std::vector<std::string> QuotedArgs(const std::string& src, size_t from)
{
    std::vector<std::string> out;
    // The first pair of closing brackets behind the marker is taken as the end of the call, so the
    // quoted arguments must not contain one.
    size_t end = src.find("))", from);
    // Neighbouring literals in C form one string. This stays true until a comma, so "AB" "CD",
    // "EF" gives the two entries ABCD and EF.
    bool joining = false;
    for (size_t i = from; i < end && i != std::string::npos; ++i) {
        // Comments are passed over so that quotes and commas in them don't count. i is left on the
        // closing slash and the loop's own step moves beyond it.
        if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i);
            ++i;
            continue;
        }
        if (src[i] == ',')
            joining = false;
        if (src[i] != '"')
            continue;
        // A literal ends at the next quote; escaped quotes are not handled and must not occur in
        // the call.
        size_t close = src.find('"', i + 1);
        std::string s = src.substr(i + 1, close - i - 1);
        if (joining)
            out.back() += s;
        else
            out.push_back(s);
        joining = true;
        // Moves to the closing quote, so that it isn't taken for the start of another literal.
        i = close;
    }
    return out;
}

bool LoadAnnexC(AnnexC* v)
{
    std::string src = evp::ReadDataFile("sm2_internal_test.c");
    // The marker includes the line break and indentation, which ties the search to the layout of
    // the data file. It picks the call whose first argument starts with gm_group.
    size_t at = src.find("test_sm2_crypt(\n            gm_group");
    if (at == std::string::npos)
        return false;
    std::vector<std::string> a = QuotedArgs(src, at);
    // The call quotes four texts in this order: private key, message, k and DER ciphertext.
    // Another count means the parsing went wrong.
    if (a.size() != 4)
        return false;
    v->d = FromHex(a[0]);
    v->msg.assign(a[1].begin(), a[1].end());
    v->k = FromHex(a[2]);
    Bytes ct = FromDer(FromHex(a[3]));
    // FromDer gives an empty vector for malformed data, so the size check catches that as well as
    // a wrong length.
    if (ct.size() != 96 + v->msg.size())
        return false;
    v->x1 = Sub(ct, 0, 32);
    v->y1 = Sub(ct, 32, 32);
    v->c3 = Sub(ct, 64, 32);
    v->c2 = Sub(ct, 96, v->msg.size());
    return true;
}

// The public point is d * G, worked out by OpenSSL and not by the library under test.
Bytes PublicOf(const Bytes& d) { return Mul(d); }

// Encrypts to C1 || C3 || C2 with an output of exactly message size + 96 bytes. An empty result
// means an error code or a reported length that differs; a caller who needs to know which passes
// rc.
Bytes Encrypt(const Bytes& xy, const Bytes& msg, ClErrorCode* rc = nullptr)
{
    uint32_t n = static_cast<uint32_t>(msg.size()) + 96;
    Bytes out(n);
    ClErrorCode r = Sm2EncryptXY(xy.data(), msg.data(), static_cast<uint32_t>(msg.size()),
                                 out.data(), &n);
    if (rc)
        *rc = r;
    return r == CL_OK && n == out.size() ? out : Bytes();
}

// Decrypts with room to spare and tells failure apart from an empty message, which is a valid
// result. raw receives the whole buffer as the call left it, including the part behind the
// plaintext, so a test can see whether it was cleared.
Bytes Decrypt(const Bytes& d, const Bytes& ct, ClErrorCode* rc = nullptr, Bytes* raw = nullptr)
{
    uint32_t n = ct.size() >= 96 ? static_cast<uint32_t>(ct.size()) - 96 : 0;
    // The extra byte also keeps data() from being null when the plaintext is empty, as a null
    // output would turn the call into a size query. The filling shows which bytes were written.
    Bytes out(n + 1, 0xA5);  // one byte more than needed
    n = static_cast<uint32_t>(out.size());
    ClErrorCode r = Sm2DecryptD(d.data(), ct.data(), static_cast<uint32_t>(ct.size()), out.data(), &n);
    if (rc)
        *rc = r;
    if (raw)
        *raw = out;
    if (r != CL_OK)
        return Bytes{0xEE};  // never a plaintext of these tests
    // On success n has been set to the plaintext length, so the spare byte is cut off here.
    out.resize(n);
    return out;
}

/* Streams msg in parts of the given sizes (the last one final). */
Bytes Stream(const Bytes& xy, const Bytes& msg, const std::vector<size_t>& parts,
             ClErrorCode* rc = nullptr)
{
    Sm2StreamState st;
    // An all-zero state is the fresh one, so every stream must begin by clearing it.
    memset(&st, 0, sizeof(st));
    Bytes out;
    size_t pos = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool final = i + 1 == parts.size();
        uint32_t need = 0;
        const uint8_t* in = msg.data() + pos;
        // The size query with a null output comes first and must leave the state alone, because
        // the same part is then passed again to be encrypted.
        ClErrorCode r = Sm2StreamEncrypt(&st, final, xy.data(), xy.data() + 32, in,
                                         static_cast<uint32_t>(parts[i]), nullptr, &need);
        if (r == CL_OK) {
            Bytes part(need);
            // A copy goes to the second call, which may change it; the part is then cut to the
            // length really written.
            uint32_t n = need;
            r = Sm2StreamEncrypt(&st, final, xy.data(), xy.data() + 32, in,
                                 static_cast<uint32_t>(parts[i]), part.data(), &n);
            part.resize(n);
            out = Cat(out, part);
        }
        if (r != CL_OK) {
            if (rc)
                *rc = r;
            return Bytes();
        }
        // Moves to the next part only after this one has succeeded; a failure has already returned
        // above.
        pos += parts[i];
    }
    if (rc)
        *rc = CL_OK;
    // The last part must wipe the state. Comparing all of its bytes with zeros shows that nothing
    // of the stream's working values stays behind.
    Sm2StreamState zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(0, memcmp(&st, &zero, sizeof(st))) << "state not wiped after the last part";
    return out;
}

class Sm2Encryption : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CL_OK, LibInit());
        // The queue and counter are globals, so values left by an earlier test must go before this
        // one starts.
        g_ks.clear();
        g_drawn = 0;
    }
    void TearDown() override
    {
        // Puts the default source back. Otherwise a later test that pins nothing would ask an
        // empty queue for k and fail.
        EccSetNonceSource(nullptr, nullptr);
        LibCleanup();
    }
    // Replaces the queue, restarts the count and makes the library take its k from here. With k
    // fixed a ciphertext becomes repeatable. Each encryption uses values up, so a test calls this
    // again before the next one.
    void PinK(std::initializer_list<Bytes> ks)
    {
        g_ks.assign(ks.begin(), ks.end());
        g_drawn = 0;
        EccSetNonceSource(QueuedNonce, nullptr);
    }
};

/* --- KDF -------------------------------------------------------------------- */

TEST_F(Sm2Encryption, KdfEqualsX963WithSm3)
{
    std::mt19937 rng(26);
    std::vector<size_t> lengths;
    // Lengths 1 to 100 end at every position of a 32-byte SM3 block and reach into a fourth block.
    for (size_t n = 1; n <= 100; ++n)
        lengths.push_back(n);
    // 1000 bytes are 31 full blocks and 8 bytes of another.
    lengths.push_back(1000);
    for (size_t n : lengths) {
        // 64 bytes is the size of x2 || y2; every third length uses a longer Z.
        Bytes z = RandomBytes(rng, n % 3 == 0 ? 128 : 64);
        Bytes out(n);
        // A null counter starts at the first block.
        ASSERT_EQ(1, Sm2KdfCore(out.data(), static_cast<uint32_t>(n), nullptr, z.data(),
                                static_cast<uint32_t>(z.size())));
        EXPECT_EQ(Hex(X963Sm3(z, n)), Hex(out)) << "length " << n;
        Bytes viaKdf(n);
        EXPECT_EQ(CL_OK, Sm2Kdf(z.data(), static_cast<uint32_t>(z.size()), nullptr,
                                static_cast<uint32_t>(n), viaKdf.data()));
        EXPECT_EQ(out, viaKdf);
    }
}

TEST_F(Sm2Encryption, KdfCounterContinuesTheStream)
{
    Bytes z = FromHex("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF");
    Bytes whole = X963Sm3(z, 200);
    // A counter of 1 and 32 bytes is the second block, and leaves 2.
    uint32_t counter = 1;
    // One SM3 output is 32 bytes, so this holds exactly one block.
    Bytes block(32);
    ASSERT_EQ(1, Sm2KdfCore(block.data(), 32, &counter, z.data(), 32));
    EXPECT_EQ(Sub(whole, 32, 32), block);
    EXPECT_EQ(2u, counter);
    // Calls of 64, 0, 96 and 40 bytes from 0 make the same 200 bytes.
    counter = 0;
    Bytes joined;
    // All lengths but the last are multiples of 32. The counter moves on by whole blocks, so the
    // unused rest of a cut block would be lost to the next call.
    for (uint32_t n : {64u, 0u, 96u, 40u}) {
        Bytes part(n);
        ASSERT_EQ(1, Sm2KdfCore(part.data(), n, &counter, z.data(), 32));
        joined = Cat(joined, part);
    }
    EXPECT_EQ(whole, joined);
    // 64, 0, 96 and 40 bytes take 2, 0, 3 and 2 blocks, seven in all; the last block is used only
    // for 8 bytes.
    EXPECT_EQ(7u, counter);
}

TEST_F(Sm2Encryption, KdfRefusals)
{
    // The array is far shorter than some lengths claimed below, so those must be refused before Z
    // is read.
    uint8_t z[64] = {1};
    uint8_t out[64];
    memset(out, 0x5A, sizeof(out));
    // The counter holds the number of the last block used. At 0xFFFFFFFF no number is left, and at
    // 0xFFFFFFFE there is one, so 33 bytes, which need two blocks, are too many.
    uint32_t top = 0xFFFFFFFFu, nearTop = 0xFFFFFFFEu;
    struct {
        const char* name;
        uint8_t* out;
        uint32_t outLen;
        uint32_t* counter;
        const uint8_t* z;
        uint32_t zLen;
    } cases[] = {
        {"output above the limit", out, 0x40000001u, nullptr, z, 64},
        {"Z above the limit", out, 32, nullptr, z, 0x40000001u},
        {"counter at the top", out, 1, &top, z, 64},
        {"counter passing the top", out, 33, &nearTop, z, 64},
        {"null output", nullptr, 1, nullptr, z, 64},
        {"null Z", out, 1, nullptr, nullptr, 64},
    };
    for (const auto& c : cases) {
        // Both entry points must refuse the same input, each in its own way: 0 from the core and
        // an error code from the wrapper.
        EXPECT_EQ(0, Sm2KdfCore(c.out, c.outLen, c.counter, c.z, c.zLen)) << c.name;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2Kdf(c.z, c.zLen, c.counter, c.outLen, c.out)) << c.name;
    }
    EXPECT_EQ(0, MemIsFilled(out, 0x5A, sizeof(out)));
    // A refused call must not move the counter, or the caller would lose its place in the stream.
    EXPECT_EQ(0xFFFFFFFFu, top);
    EXPECT_EQ(0xFFFFFFFEu, nearTop);
    // The last counter value that is still free serves one block.
    EXPECT_EQ(1, Sm2KdfCore(out, 32, &nearTop, z, 64));
    EXPECT_EQ(0xFFFFFFFFu, nearTop);
}

/* --- the published example through the k seam ---------------------------------- */

TEST_F(Sm2Encryption, StandardExampleOneShotAndStream)
{
    AnnexC v;
    ASSERT_TRUE(LoadAnnexC(&v));
    // Checks the text first, so that a parsing error isn't mistaken for an encryption error.
    ASSERT_EQ("encryption standard", std::string(v.msg.begin(), v.msg.end()));
    EXPECT_EQ(FromHex("04EBFC71"), Sub(v.x1, 0, 4));  // x1 starts with 04: not a prefix
    EXPECT_EQ(FromHex("21886CA989CA9C7D58087307CA93092D651EFA"), v.c2);
    Bytes xy = PublicOf(v.d);
    ASSERT_EQ(64u, xy.size());

    PinK({v.k});
    Bytes ct = Encrypt(xy, v.msg);
    // Exactly one k was drawn, which shows that the pinned value was used and that none was
    // rejected.
    EXPECT_EQ(1, g_drawn);
    EXPECT_EQ(Hex(Cat(Cat(Cat(v.x1, v.y1), v.c3), v.c2)), Hex(ct));
    EXPECT_EQ(v.msg, Decrypt(v.d, ct));

    // The same through an EC_KEY: the one-shot functions.
    EC_KEY* key = EccNewSm2EcKey();
    ASSERT_NE(nullptr, key);
    BIGNUM* d = BN_bin2bn(v.d.data(), 32, nullptr);
    // OpenSSL copies the private value into the key, so d stays with the test and is freed further
    // down.
    ASSERT_EQ(1, EC_KEY_set_private_key(key, d));
    Bytes enc = Cat(Bytes{4}, xy);
    ASSERT_EQ(1, EC_KEY_oct2key(key, enc.data(), enc.size(), nullptr));
    PinK({v.k});
    // The buffer is larger than needed and filled with 0x33, which makes it visible that the bytes
    // behind the ciphertext are cleared too.
    Bytes one(200, 0x33);
    uint32_t cap = static_cast<uint32_t>(one.size());
    ASSERT_EQ(1, Sm2EncryptOneShot(key, v.msg.data(), static_cast<uint32_t>(v.msg.size()),
                                   one.data(), &cap));
    EXPECT_EQ(v.msg.size() + 96, cap);
    EXPECT_EQ(ct, Sub(one, 0, cap));
    EXPECT_TRUE(AllZero(Sub(one, cap, one.size() - cap)));  // cleared for the capacity
    Bytes plain(100);
    cap = 100;
    ASSERT_EQ(1, Sm2DecryptOneShot(key, ct.data(), static_cast<uint32_t>(ct.size()), plain.data(),
                                   &cap));
    EXPECT_EQ(v.msg, Sub(plain, 0, cap));
    BN_free(d);
    EC_KEY_free(key);

    // The stream gives the same values as C1 || C2 || C3.
    Bytes streamed = Cat(Cat(Cat(v.x1, v.y1), v.c2), v.c3);
    // Every split ends with all 19 message bytes. The empty parts before it make C1 come out on
    // its own, which must change neither the joined bytes nor the number of k values drawn.
    const std::vector<std::vector<size_t>> splits = {{19}, {0, 19}, {0, 0, 19}};
    for (const auto& parts : splits) {
        PinK({v.k});
        EXPECT_EQ(Hex(streamed), Hex(Stream(xy, v.msg, parts))) << parts.size() << " parts";
        EXPECT_EQ(1, g_drawn);
    }
}

/* --- OpenSSL's own data, the host tool and OpenSSL in the same process ---------- */

TEST_F(Sm2Encryption, DecryptsOpenSslTestData)
{
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open("evppkey_sm2.txt")) << r.Error();
    std::map<std::string, Bytes> keys;
    evp::Stanza s;
    // Keys are collected while reading, so a key must stand in the file before the stanza that
    // decrypts with it.
    while (r.Next(&s)) {
        for (const auto& pair : s.pairs) {
            if (pair.key != "PrivateKey")
                continue;
            // The BIO reads straight from pair.pem without copying it, so it is freed while that
            // text still exists.
            BIO* bio = BIO_new_mem_buf(pair.pem.data(), static_cast<int>(pair.pem.size()));
            Pkey pkey(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
            BIO_free(bio);
            // Keys that can't be read as SM2 are left out of the map without an error. If a
            // decryption needs one of them, the count check below fails.
            Bytes d, xy;
            if (pkey.p && KeyParts(pkey.p, &d, &xy))
                keys[pair.value] = d;
        }
        if (s.Kind() != "Decrypt") {
            r.Skip(s);
            continue;
        }
        ASSERT_EQ(1u, keys.count(s.Algorithm())) << s.Where();
        Bytes der, expected;
        ASSERT_TRUE(s.Bytes("Input", &der) && s.Bytes("Output", &expected)) << s.Where();
        Bytes ct = FromDer(der);
        // This also catches a malformed input, for which FromDer gives no bytes at all.
        ASSERT_EQ(expected.size() + 96, ct.size()) << s.Where();
        EXPECT_EQ(expected, Decrypt(keys[s.Algorithm()], ct)) << s.Where();
        r.Ran();
    }
    ASSERT_TRUE(r.Error().empty()) << r.Error();
    // The exact count makes the test fail if stanzas are skipped or the data file changes, instead
    // of passing without having decrypted anything.
    EXPECT_EQ(4, r.RanCount()) << r.Summary();
}

// The sizes lie around the 32-byte mask block: below it, equal to it and just above. 64 is one
// whole stream part, and 1000 leaves a rest of 40 after fifteen of them.
const size_t kInteropLengths[] = {1, 31, 32, 33, 64, 1000};

TEST_F(Sm2Encryption, DecryptsHostToolCiphertexts)
{
    Bytes keyDer = ReadDerFixture("..\\sm2\\key.der");
    ASSERT_FALSE(keyDer.empty());
    // d2i_AutoPrivateKey moves the pointer it is given, so it gets a copy rather than the vector's
    // own.
    const uint8_t* p = keyDer.data();
    Pkey pkey(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(keyDer.size())));
    Bytes d, xy;
    ASSERT_TRUE(pkey.p && KeyParts(pkey.p, &d, &xy));
    for (size_t n : kInteropLengths) {
        std::string tag = std::to_string(n);
        Bytes msg = ReadDerFixture(("..\\sm2\\msg_" + tag + ".bin").c_str());
        Bytes ct = FromDer(ReadDerFixture(("..\\sm2\\ct_" + tag + ".der").c_str()));
        ASSERT_EQ(n, msg.size());
        ASSERT_EQ(n + 96, ct.size()) << n;
        EXPECT_EQ(msg, Decrypt(d, ct)) << n;
        // Its C1 || C2 || C3 form is not accepted as C1 || C3 || C2.
        Bytes other = Cat(Cat(Sub(ct, 0, 64), Sub(ct, 96, n)), Sub(ct, 64, 32));
        ClErrorCode rc = CL_OK;
        Decrypt(d, other, &rc);
        // Both orders have the same length, so size can't tell them apart. The refusal has to come
        // from the C3 check, as the 32 bytes read as C3 don't match the decrypted message.
        EXPECT_EQ(CL_ERR_BAD_DATA, rc) << n;
    }
}

TEST_F(Sm2Encryption, InteropWithOpenSslBothWays)
{
    std::mt19937 rng(119);
    Pkey pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"));
    Bytes d, xy;
    ASSERT_TRUE(pkey.p && KeyParts(pkey.p, &d, &xy));
    for (size_t n : kInteropLengths) {
        Bytes msg = RandomBytes(rng, n);
        Bytes ours = Encrypt(xy, msg);
        ASSERT_EQ(n + 96, ours.size()) << n;
        // The library encrypts and OpenSSL decrypts; the lines after it go the other way. An error
        // made alike in the library's two directions would pass its own round trip but not this.
        EXPECT_EQ(msg, OpenSslCrypt(pkey.p, false, ToDer(ours))) << n;
        Bytes theirs = FromDer(OpenSslCrypt(pkey.p, true, msg));
        ASSERT_EQ(n + 96, theirs.size()) << n;
        EXPECT_EQ(msg, Decrypt(d, theirs)) << n;
        // A stream of whole 64-byte parts and a final rest.
        std::vector<size_t> parts(n / 64, 64);
        // The rest may be 0: 64 bytes give the parts 64 and 0, 1 byte gives just 1. A final part
        // is needed in any case because it writes C3.
        parts.push_back(n % 64);
        Bytes streamed = Stream(xy, msg, parts);
        ASSERT_EQ(n + 96, streamed.size()) << n;
        EXPECT_EQ(msg, OpenSslCrypt(pkey.p, false, ToDer(C1C2C3ToC1C3C2(streamed)))) << n;
    }
}

/* --- an all-zero mask ---------------------------------------------------------- */

/* The first k from 2 on whose mask for a 1-byte message is zero: the first
 * byte of SM3(x2 || y2 || 00000001), found with OpenSSL. */
Bytes ZeroMaskK(const Bytes& xy)
{
    // About one k in 256 gives a zero first byte, so the search normally ends long before the
    // limit. If it doesn't, the empty result is caught by the caller's size check.
    for (uint32_t i = 2; i < 100000; ++i) {
        Bytes k(32, 0);
        k[28] = static_cast<uint8_t>(i >> 24);
        k[29] = static_cast<uint8_t>(i >> 16);
        k[30] = static_cast<uint8_t>(i >> 8);
        k[31] = static_cast<uint8_t>(i);
        // k * P is the point the receiver also gets as d * C1. Its coordinates are the KDF's
        // input.
        Bytes x2y2 = Mul(k, &xy);
        if (OsslDigest("SM3", Cat(x2y2, Bytes{0, 0, 0, 1}))[0] == 0)
            return k;
    }
    return Bytes();
}

TEST_F(Sm2Encryption, AllZeroMaskIsNeverUsed)
{
    AnnexC v;
    ASSERT_TRUE(LoadAnnexC(&v));
    Bytes xy = PublicOf(v.d);
    Bytes kZero = ZeroMaskK(xy);
    // Needed before pinning, as the search gives an empty vector when it finds nothing.
    ASSERT_EQ(32u, kZero.size());
    const Bytes msg{0x42};

    // One shot: that k is passed over for the next one.
    PinK({kZero, v.k});
    Bytes ct = Encrypt(xy, msg);
    ASSERT_EQ(97u, ct.size());
    // Two draws show that the first k was tried and rejected.
    EXPECT_EQ(2, g_drawn);
    // C1 must belong to the second k as well. Keeping the C1 of the rejected one would give a
    // ciphertext that can't be decrypted.
    EXPECT_EQ(Cat(v.x1, v.y1), Sub(ct, 0, 64));
    // A zero mask would leave C2 equal to the message; byte 96 is the first of C2, behind C1 and
    // C3.
    EXPECT_NE(msg[0], ct[96]);
    EXPECT_EQ(msg, Decrypt(v.d, ct));

    // A fresh stream whose first part is final does the same.
    PinK({kZero, v.k});
    Bytes streamed = Stream(xy, msg, {1});
    EXPECT_EQ(2, g_drawn);
    EXPECT_EQ(ct, C1C2C3ToC1C3C2(streamed));

    // After a 0-byte first part C1 is out: the part is refused.
    PinK({kZero});
    Sm2StreamState st;
    memset(&st, 0, sizeof(st));
    Bytes out(200, 0x77);
    uint32_t n = static_cast<uint32_t>(out.size());
    // An empty part that isn't final writes only the 64 bytes of C1. From then on k is fixed, as
    // the receiver already has the point that belongs to it.
    ASSERT_EQ(CL_OK, Sm2StreamEncrypt(&st, 0, xy.data(), xy.data() + 32, msg.data(), 0,
                                      out.data(), &n));
    ASSERT_EQ(64u, n);
    EXPECT_EQ(Mul(kZero), Sub(out, 0, 64));
    // Filled again because the first call wrote C1 here; the refused part must write nothing.
    std::fill(out.begin(), out.end(), 0x77);
    n = static_cast<uint32_t>(out.size());
    EXPECT_EQ(CL_ERR_KDF_FAILED,
              Sm2StreamEncrypt(&st, 1, nullptr, nullptr, msg.data(), 1, out.data(), &n));
    EXPECT_EQ(Bytes(200, 0x77), out);
    // On this failure the length is set to 0, so a caller who appends n bytes appends none.
    EXPECT_EQ(0u, n);
    EXPECT_EQ(SM2_STREAM_FAILED, st.started);
    Sm2StreamState wiped;
    memset(&wiped, 0, sizeof(wiped));
    // The failed state keeps only its mark. Everything else must be zero, which the comparison
    // over the whole struct checks.
    wiped.started = SM2_STREAM_FAILED;
    EXPECT_EQ(0, memcmp(&st, &wiped, sizeof(st)));
    // ... and the state refuses the next part until it is cleared.
    n = static_cast<uint32_t>(out.size());
    EXPECT_EQ(CL_ERR_INVALID_PARAM,
              Sm2StreamEncrypt(&st, 1, xy.data(), xy.data() + 32, msg.data(), 1, out.data(), &n));
    EXPECT_EQ(Bytes(200, 0x77), out);

    // Decryption keeps accepting such a ciphertext: C2 = M.
    Bytes c1 = Mul(kZero);
    // The private key gives the same point from C1, since d * (k * G) = k * (d * G).
    Bytes x2y2 = Mul(kZero, &xy);
    // C3 is SM3 over x2 || M || y2, so the 64-byte point is split around the message. With a zero
    // mask C2 is the message itself.
    Bytes plainCt = Cat(Cat(c1, OsslDigest("SM3", Cat(Cat(Sub(x2y2, 0, 32), msg), Sub(x2y2, 32, 32)))), msg);
    EXPECT_EQ(msg, Decrypt(v.d, plainCt));
}

/* --- failures ------------------------------------------------------------------ */

TEST_F(Sm2Encryption, DamagedCiphertextFailsWithOutputZero)
{
    std::mt19937 rng(7);
    Pkey pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"));
    Bytes d, xy;
    ASSERT_TRUE(pkey.p && KeyParts(pkey.p, &d, &xy));
    Bytes msg = RandomBytes(rng, 40);
    Bytes ct = Encrypt(xy, msg);
    // 40 bytes need two mask blocks. The parts lie at 0 to 63 (C1), 64 to 95 (C3) and 96 to 135
    // (C2), which the offsets below refer to.
    ASSERT_EQ(136u, ct.size());
    struct {
        const char* name;
        size_t at;
        uint8_t x;
    } cases[] = {
        {"C3 first byte", 64, 0x01}, {"C3 last byte", 95, 0x80}, {"C2 byte", 100, 0x10},
        {"C1 y (off the curve)", 63, 0x01}, {"C1 x (off the curve)", 0, 0x40},
    };
    // Each case changes bits in one byte of a fresh copy. Damage to C1 must give the same code as
    // damage to C3 or C2, and the output must be zero each time.
    for (const auto& c : cases) {
        Bytes bad = ct;
        bad[c.at] ^= c.x;
        ClErrorCode rc = CL_OK;
        Bytes raw;
        Decrypt(d, bad, &rc, &raw);
        EXPECT_EQ(CL_ERR_BAD_DATA, rc) << c.name;
        EXPECT_TRUE(AllZero(raw)) << c.name;  // the whole capacity
    }
    // C1 with a coordinate not below p (p itself).
    Bytes bad = ct;
    // The field prime of the SM2 curve. Coordinates must be below it, so x = p is refused rather
    // than reduced to 0.
    Bytes p = FromHex("FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFF");
    std::copy(p.begin(), p.end(), bad.begin());
    ClErrorCode rc = CL_OK;
    Decrypt(d, bad, &rc);
    EXPECT_EQ(CL_ERR_BAD_DATA, rc);
    // Another key does not decrypt it either.
    Bytes other = d;
    // Flipping the lowest bit gives a neighbouring private key, so C1 is still a good point and
    // only the C3 check can fail.
    other[31] ^= 1;
    Decrypt(other, ct, &rc);
    EXPECT_EQ(CL_ERR_BAD_DATA, rc);
}

TEST_F(Sm2Encryption, SizeQueriesAndRefusals)
{
    Pkey pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"));
    Bytes d, xy;
    ASSERT_TRUE(pkey.p && KeyParts(pkey.p, &d, &xy));
    Bytes msg(10, 0x61);
    Bytes buf(300, 0x5C);
    uint32_t n = 0;

    // Encryption: null output asks, a short one is refused untouched.
    EXPECT_EQ(CL_OK, Sm2EncryptXY(xy.data(), msg.data(), 10, nullptr, &n));
    EXPECT_EQ(106u, n);
    // One byte less than the 106 needed. The refusal must also report the right size, so the
    // caller can try again with a larger buffer.
    n = 105;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, Sm2EncryptXY(xy.data(), msg.data(), 10, buf.data(), &n));
    EXPECT_EQ(106u, n);
    EXPECT_EQ(Bytes(300, 0x5C), buf);
    n = 300;
    // The message has only 10 bytes, so the length must be refused before it is read.
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2EncryptXY(xy.data(), msg.data(), 0x40000001u, buf.data(), &n));
    // Adding 96 to this length in 32 bits would wrap to 80 and look like a small result. The size
    // query has to refuse it too.
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2EncryptXY(xy.data(), msg.data(), 0xFFFFFFF0u, nullptr, &n));
    // n still holds the capacity, so neither refusal reported a size.
    EXPECT_EQ(300u, n);
    Bytes offCurve = xy;
    offCurve[63] ^= 1;
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2EncryptXY(offCurve.data(), msg.data(), 10, buf.data(), &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2EncryptXY(nullptr, msg.data(), 10, buf.data(), &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2EncryptXY(xy.data(), nullptr, 10, buf.data(), &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2EncryptXY(xy.data(), msg.data(), 10, buf.data(), nullptr));
    // An empty message gives C1 || C3, which decrypts to nothing.
    n = 300;
    // A null message is accepted when its length is 0, unlike the null with length 10 above.
    ASSERT_EQ(CL_OK, Sm2EncryptXY(xy.data(), nullptr, 0, buf.data(), &n));
    ASSERT_EQ(96u, n);
    EXPECT_EQ(Bytes(), Decrypt(d, Sub(buf, 0, 96)));
    // The one-shot function takes no capacity below the result.
    EC_KEY* key = EccNewSm2EcKey();
    Bytes enc = Cat(Bytes{4}, xy);
    ASSERT_EQ(1, EC_KEY_oct2key(key, enc.data(), enc.size(), nullptr));
    // The empty-message call wrote into buf, so the pattern is put back before the next check for
    // untouched bytes.
    std::fill(buf.begin(), buf.end(), 0x5C);
    n = 105;
    EXPECT_EQ(0, Sm2EncryptOneShot(key, msg.data(), 10, buf.data(), &n));
    EXPECT_EQ(Bytes(300, 0x5C), buf);

    // Decryption: the same rule on ctLen - 96.
    Bytes ct = Encrypt(xy, msg);
    n = 0;
    EXPECT_EQ(CL_OK, Sm2DecryptD(d.data(), ct.data(), 106, nullptr, &n));
    EXPECT_EQ(10u, n);
    // One byte less than the 10-byte plaintext. As with encryption, the needed size is still
    // reported.
    n = 9;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, Sm2DecryptD(d.data(), ct.data(), 106, buf.data(), &n));
    EXPECT_EQ(10u, n);
    EXPECT_EQ(Bytes(300, 0x5C), buf);
    n = 300;
    // 95 bytes can't hold C1 and C3, so there is no plaintext length to speak of.
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2DecryptD(d.data(), ct.data(), 95, buf.data(), &n));
    // Taking off 96 leaves 0x40000001, the same message length that encryption refuses above.
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2DecryptD(d.data(), ct.data(), 0x40000061u, buf.data(), &n));
    EXPECT_EQ(Bytes(300, 0x5C), buf);
    // The key has only its public point set, so the call must fail although the buffer is large
    // enough.
    EXPECT_EQ(0, Sm2DecryptOneShot(key, ct.data(), 106, buf.data(), &n));  // no private value
    n = 9;
    EXPECT_EQ(0, Sm2DecryptOneShot(key, ct.data(), 106, buf.data(), &n));
    EXPECT_EQ(Bytes(300, 0x5C), buf);
    EC_KEY_free(key);
    // d must be 1 .. n - 1.
    for (const Bytes& bad : {Bytes(32, 0), kOrder, Bytes(32, 0xFF)}) {
        // Reset in each round, so that capacity can't be the reason for a refusal.
        n = 300;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2DecryptD(bad.data(), ct.data(), 106, buf.data(), &n));
    }
    EXPECT_EQ(Bytes(300, 0x5C), buf);
}

TEST_F(Sm2Encryption, StreamPartsAndRefusals)
{
    std::mt19937 rng(1650);
    Pkey pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"));
    Bytes d, xy;
    ASSERT_TRUE(pkey.p && KeyParts(pkey.p, &d, &xy));
    AnnexC v;
    ASSERT_TRUE(LoadAnnexC(&v));

    // 100 bytes in parts of 64 and 36: the one-shot ciphertext of the same k.
    Bytes msg = RandomBytes(rng, 100);
    // The same k is pinned before each of the three encryptions, which makes their bytes
    // comparable.
    PinK({v.k});
    Bytes streamed = Stream(xy, msg, {64, 36});
    ASSERT_EQ(196u, streamed.size());
    PinK({v.k});
    EXPECT_EQ(Encrypt(xy, msg), C1C2C3ToC1C3C2(streamed));
    PinK({v.k});
    // Empty parts at the start and in the middle must neither move the mask nor change the hash.
    EXPECT_EQ(streamed, Stream(xy, msg, {0, 64, 0, 36}));
    EXPECT_EQ(msg, Decrypt(d, C1C2C3ToC1C3C2(streamed)));
    // The queue is used up by now, so later encryptions need the default source again.
    EccSetNonceSource(nullptr, nullptr);

    // A final empty part on a fresh state: C1 || C3 of the empty message.
    Bytes empty = Stream(xy, Bytes(), {0});
    ASSERT_EQ(96u, empty.size());
    // With an empty message both orders are C1 || C3, so nothing has to be rearranged.
    EXPECT_EQ(Bytes(), Decrypt(d, empty));

    // Refusals before anything changes leave the state as it was.
    Sm2StreamState st;
    memset(&st, 0, sizeof(st));
    Bytes in(200, 0x11), out(400, 0x22);
    uint32_t n = static_cast<uint32_t>(out.size());
    ASSERT_EQ(CL_OK, Sm2StreamEncrypt(&st, 0, xy.data(), xy.data() + 32, in.data(), 64,
                                      out.data(), &n));
    // The first part writes the 64 bytes of C1 and then 64 of C2.
    ASSERT_EQ(128u, n);
    const Bytes first = Sub(out, 0, 128);
    // A snapshot of the started state. Every refusal below must leave it byte for byte the same,
    // so a caller can correct the call and go on.
    Sm2StreamState before = st;
    std::fill(out.begin(), out.end(), 0x22);
    struct {
        const char* name;
        int final;
        const uint8_t* in;
        uint32_t inLen;
        // A final part needs inLen + 32 bytes on a started stream, so 10 bytes of input need 42
        // and a capacity of 41 is one short.
        uint32_t cap;
        ClErrorCode rc;
    } cases[] = {
        {"65 bytes not final", 0, in.data(), 65, 400, CL_ERR_INVALID_PARAM},
        {"32 bytes not final", 0, in.data(), 32, 400, CL_ERR_INVALID_PARAM},
        {"null input not final", 0, nullptr, 0, 400, CL_ERR_INVALID_PARAM},
        {"null input final", 1, nullptr, 5, 400, CL_ERR_INVALID_PARAM},
        {"short output", 1, in.data(), 10, 41, CL_ERR_BUFFER_TOO_SMALL},
        {"above the KDF's limit", 1, in.data(), 0x40000001u, 400, CL_ERR_KDF_FAILED},
        {"size that would wrap", 1, in.data(), 0xFFFFFFF0u, 400, CL_ERR_KDF_FAILED},
    };
    for (const auto& c : cases) {
        // Set again for each case, because the call may write a needed size into n.
        n = c.cap;
        // The point may be null here: a started stream no longer takes it from the caller.
        EXPECT_EQ(c.rc, Sm2StreamEncrypt(&st, c.final, nullptr, nullptr, c.in, c.inLen,
                                         out.data(), &n))
            << c.name;
        EXPECT_EQ(0, memcmp(&st, &before, sizeof(st))) << c.name;
    }
    EXPECT_EQ(Bytes(400, 0x22), out);
    n = 0;
    EXPECT_EQ(CL_OK, Sm2StreamEncrypt(&st, 1, nullptr, nullptr, in.data(), 10, nullptr, &n));
    // 10 bytes of C2 and 32 of C3; C1 has already gone out.
    EXPECT_EQ(42u, n);
    EXPECT_EQ(CL_ERR_INVALID_PARAM,
              Sm2StreamEncrypt(nullptr, 1, xy.data(), xy.data() + 32, in.data(), 10, out.data(), &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM,
              Sm2StreamEncrypt(&st, 1, xy.data(), xy.data() + 32, in.data(), 10, out.data(), nullptr));
    // A fresh state needs the point; an off-curve point is refused.
    Sm2StreamState fresh;
    memset(&fresh, 0, sizeof(fresh));
    n = 400;
    // Only y is missing, which is enough to refuse a fresh state.
    EXPECT_EQ(CL_ERR_INVALID_PARAM,
              Sm2StreamEncrypt(&fresh, 1, xy.data(), nullptr, in.data(), 10, out.data(), &n));
    n = 0;
    EXPECT_EQ(CL_OK, Sm2StreamEncrypt(&fresh, 1, xy.data(), xy.data() + 32, in.data(), 10, nullptr, &n));
    // On a fresh state a final part also brings C1: 64 + 10 + 32.
    EXPECT_EQ(106u, n);
    Bytes offCurve = xy;
    // Byte 40 lies in the Y half, so x stays as it was while the point leaves the curve.
    offCurve[40] ^= 4;
    n = 400;
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2StreamEncrypt(&fresh, 1, offCurve.data(), offCurve.data() + 32,
                                                in.data(), 10, out.data(), &n));
    // The failed attempt must not mark the state as started, so it can be used again with a good
    // point.
    EXPECT_EQ(SM2_STREAM_FRESH, fresh.started);
    // The started stream still finishes to a ciphertext that decrypts.
    n = 400;
    // Continues behind the first 64 input bytes. It works only if the refusals and the size query
    // above left the state alone.
    ASSERT_EQ(CL_OK, Sm2StreamEncrypt(&st, 1, nullptr, nullptr, in.data() + 64, 10, out.data(), &n));
    ASSERT_EQ(42u, n);
    // Joined, the output is C1, 64 + 10 bytes of C2 and then C3, which decrypts to the first 74
    // input bytes.
    EXPECT_EQ(Sub(in, 0, 74), Decrypt(d, C1C2C3ToC1C3C2(Cat(first, Sub(out, 0, 42)))));
}

/* --- the key-exchange value -------------------------------------------------- */

TEST_F(Sm2Encryption, ExchangeTEqualsBigNumberFormula)
{
    // Works out t = (d + x' * r) mod n with big numbers, where x' is the low 127 bits of X with
    // bit 127 set, and compares it with the library's result.
    std::mt19937 rng(32918);
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* n = BN_bin2bn(kOrder.data(), 32, nullptr);
    for (int i = 0; i < 8; ++i) {
        Bytes d = RandomBytes(rng, 32), x = RandomBytes(rng, 32), r = RandomBytes(rng, 32);
        // Clearing the top bit keeps d and r below 2^255 and so below the order, which begins with
        // FF.
        d[0] &= 0x7F;
        r[0] &= 0x7F;
        if (i % 2)
            x[16] |= 0x80;  // top bit of byte 16 set and clear in turn
        else
            x[16] &= 0x7F;
        // x = 2^127 + (X mod 2^127)
        Bytes low = Sub(x, 16, 16);
        // Byte 0 of the low half carries bit 127. It is cleared here and always set again below,
        // so both variants of x[16] must lead to the same kind of x'.
        low[0] &= 0x7F;
        BIGNUM* xb = BN_bin2bn(low.data(), 16, nullptr);
        BN_set_bit(xb, 127);
        BIGNUM* dn = BN_bin2bn(d.data(), 32, nullptr);
        BIGNUM* rn = BN_bin2bn(r.data(), 32, nullptr);
        BIGNUM* t = BN_new();
        ASSERT_EQ(1, BN_mul(t, xb, rn, ctx));
        ASSERT_EQ(1, BN_add(t, t, dn));
        ASSERT_EQ(1, BN_nnmod(t, t, n, ctx));
        Bytes want(32);
        // Padded to 32 bytes, so a result with leading zeros still lines up with the library's
        // output.
        ASSERT_EQ(32, BN_bn2binpad(t, want.data(), 32));
        Bytes got(32, 0xCC);
        EXPECT_EQ(CL_OK, Sm2ExchangeT(d.data(), x.data(), r.data(), got.data()));
        EXPECT_EQ(Hex(want), Hex(got)) << i;
        BN_free(t);
        BN_free(rn);
        BN_free(dn);
        BN_free(xb);
    }
    BN_free(n);
    BN_CTX_free(ctx);
    // Each call below has one null pointer and otherwise usable buffers, so every argument is
    // checked by itself.
    uint8_t a[32] = {0}, t[32];
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2ExchangeT(nullptr, a, a, t));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2ExchangeT(a, nullptr, a, t));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2ExchangeT(a, a, nullptr, t));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2ExchangeT(a, a, a, nullptr));
}

}  // namespace
