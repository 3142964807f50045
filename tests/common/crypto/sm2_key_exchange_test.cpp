// SM2 key exchange: both sides agree, and agree with a reference made here
// from OpenSSL's curve arithmetic, SM3 and X9.63 KDF over SM3.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/obj_mac.h>

#include "common/base/bytes.h"
#include "common/base/lifecycle.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/sm2_key_exchange.h"

#include "ecc_support.h"

namespace {
using namespace ecc_test;

// Brackets each test with LibInit and LibCleanup. A fatal ASSERT in SetUp makes gtest skip the
// test body, so no key call runs on a library that failed to start.
class Sm2Exchange : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CL_OK, LibInit()); }
    void TearDown() override { LibCleanup(); }
};

// Returns a fresh SM2 pair with both halves filled in. EXPECT is used because ASSERT returns
// without a value and compiles only in void functions; after a failed generation the caller still
// gets the blob.
KeyBlob Sm2Key()
{
    KeyBlob kb;
    // Cleared first, so that AsymKeyGen sees only the type and length set below and no stack
    // leftovers.
    memset(&kb, 0, sizeof kb);
    kb.keyType = KEY_TYPE_SM2;
    kb.keyLength = 32;
    EXPECT_EQ(CL_OK, AsymKeyGen(&kb));
    return kb;
}

/* --- the reference ---------------------------------------------------------- */

Bytes Sm3(const Bytes& data)
{
    Bytes out(32);
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sm3(), nullptr);
    return out;
}

// Fixed-width big-endian form. BN_bn2binpad pads with leading zeros; without that, a coordinate
// whose top byte is zero would come out as 31 bytes and shift everything hashed after it.
Bytes Bn32(const BIGNUM* b)
{
    Bytes out(32);
    BN_bn2binpad(b, out.data(), 32);
    return out;
}

/* Z = SM3(ENTL || ID || a || b || xG || yG || x || y). */
Bytes RefZ(const std::string& id, const KeyBlob& kb)
{
    EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_sm2);
    BIGNUM *p = BN_new(), *a = BN_new(), *b = BN_new(), *gx = BN_new(), *gy = BN_new();
    EC_GROUP_get_curve(g, p, a, b, nullptr);
    EC_POINT_get_affine_coordinates(g, EC_GROUP_get0_generator(g), gx, gy, nullptr);
    // An empty id stands for the 16-character default, and callers turn a null id into "" before
    // calling, so null and "" give the same Z.
    std::string use = id.empty() ? "1234567812345678" : id;
    // ENTL is the id length in bits as two big-endian bytes: the default id has 16 characters, 128
    // bits, so 00 80; an 18-character id gives 144 bits, so 00 90.
    Bytes in = {(uint8_t)(use.size() * 8 >> 8), (uint8_t)(use.size() * 8)};
    in.insert(in.end(), use.begin(), use.end());
    for (const BIGNUM* v : {a, b, gx, gy}) {
        Bytes c = Bn32(v);
        in.insert(in.end(), c.begin(), c.end());
    }
    in.insert(in.end(), kb.sm2.x, kb.sm2.x + 32);
    in.insert(in.end(), kb.sm2.y, kb.sm2.y + 32);
    BN_free(p), BN_free(a), BN_free(b), BN_free(gx), BN_free(gy);
    EC_GROUP_free(g);
    return Sm3(in);
}

// Computes 2^127 + (x mod 2^127): keeps the low 16 of the 32 big-endian bytes and forces their top
// bit on. If x[16] is 0x12, the first byte becomes 0x92. The caller frees the result.
BIGNUM* XBar(const uint8_t* x)
{
    uint8_t v[16];
    memcpy(v, x + 16, 16);
    v[0] |= 0x80;
    return BN_bin2bn(v, 16, nullptr);
}

// Uses only the public x and y, so a blob whose private half has been wiped works too. The caller
// frees the point.
EC_POINT* Point(const EC_GROUP* g, const KeyBlob& kb)
{
    EC_POINT* pt = EC_POINT_new(g);
    BIGNUM* x = BN_bin2bn(kb.sm2.x, 32, nullptr);
    BIGNUM* y = BN_bin2bn(kb.sm2.y, 32, nullptr);
    EC_POINT_set_affine_coordinates(g, pt, x, y, nullptr);
    BN_free(x), BN_free(y);
    return pt;
}

/* The key of the side with static d, ephemeral (r, R) facing the peer's P
 * and R: t = d + xbar(R) r; t (P_peer + xbar(R_peer) R_peer). */
Bytes RefKey(const uint8_t* d, const uint8_t* r, const KeyBlob& ownEph, const KeyBlob& peer,
             const KeyBlob& peerEph, const Bytes& zA, const Bytes& zB, size_t length)
{
    EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_sm2);
    BN_CTX* ctx = BN_CTX_new();
    const BIGNUM* n = EC_GROUP_get0_order(g);
    BIGNUM* t = BN_new();
    BIGNUM* dn = BN_bin2bn(d, 32, nullptr);
    BIGNUM* rn = BN_bin2bn(r, 32, nullptr);
    BIGNUM* x1 = XBar(ownEph.sm2.x);
    BIGNUM* x2 = XBar(peerEph.sm2.x);
    // t = (xbar(R) r + d) mod n, reduced by the group order because it is used as a scalar.
    BN_mod_mul(t, x1, rn, n, ctx);
    BN_mod_add(t, t, dn, n, ctx);
    EC_POINT* pp = Point(g, peer);
    EC_POINT* rp = Point(g, peerEph);
    EC_POINT* s = EC_POINT_new(g);
    // With a null generator scalar this gives s = xbar(R_peer) R_peer; the peer's static point is
    // added next, and t multiplies the sum. SM2's cofactor is 1, so no further factor is needed.
    EC_POINT_mul(g, s, nullptr, rp, x2, ctx);
    EC_POINT_add(g, s, s, pp, ctx);
    EC_POINT_mul(g, s, nullptr, s, t, ctx);
    BIGNUM *sx = BN_new(), *sy = BN_new();
    EC_POINT_get_affine_coordinates(g, s, sx, sy, ctx);
    Bytes secret = Bn32(sx), y = Bn32(sy);
    // The KDF input is x || y || zA || zB, 128 bytes. The initiator's Z comes first whichever side
    // is computing; swapping the order for the responder would give the two sides different keys.
    secret.insert(secret.end(), y.begin(), y.end());
    secret.insert(secret.end(), zA.begin(), zA.end());
    secret.insert(secret.end(), zB.begin(), zB.end());

    Bytes out(length);
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "X963KDF", nullptr);
    EVP_KDF_CTX* kctx = EVP_KDF_CTX_new(kdf);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, (char*)"SM3", 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secret.data(), secret.size()),
        OSSL_PARAM_construct_end()};
    // A failed derivation returns an empty vector, which cannot equal a key of one byte or more,
    // so the comparison in the test fails instead of passing on zeros.
    if (!kctx || EVP_KDF_derive(kctx, out.data(), out.size(), params) != 1)
        out.clear();
    EVP_KDF_CTX_free(kctx);
    EVP_KDF_free(kdf);
    BN_free(sx), BN_free(sy), BN_free(t), BN_free(dn), BN_free(rn), BN_free(x1), BN_free(x2);
    EC_POINT_free(pp), EC_POINT_free(rp), EC_POINT_free(s);
    BN_CTX_free(ctx);
    EC_GROUP_free(g);
    return out;
}

TEST_F(Sm2Exchange, BothSidesAgreeWithTheReference)
{
    // Null and "" ids are mixed to show both select the default. The lengths cover a single byte,
    // part of a 32-byte SM3 block, exactly one block, and 100 bytes, which takes three full blocks
    // and 4 bytes of a fourth.
    struct Case {
        const char* idA;
        const char* idB;
        uint32_t length;
    } cases[] = {
        {nullptr, nullptr, 16}, {"", nullptr, 32}, {"ALICE123@YAHOO.COM", "BILL456@YAHOO.COM", 100},
        {"ALICE123@YAHOO.COM", "", 32}, {nullptr, "BILL456@YAHOO.COM", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        KeyBlob a = Sm2Key(), b = Sm2Key();
        // The initiator's ephemeral pair made by the test, so the reference
        // knows r_A; the exchange wipes it.
        KeyBlob ra = Sm2Key();
        Bytes rA(ra.sm2.d, ra.sm2.d + 32);
        Sm2ExchangeRecord* rec = reinterpret_cast<Sm2ExchangeRecord*>(1);
        ASSERT_EQ(CL_OK, Sm2KeyExchangeStart(c.idA, &a, &ra, &rec));
        ASSERT_NE(nullptr, rec);
        // MemIsFilled works like memcmp: 0 means every byte has the given value, so EXPECT_EQ(0,
        // ...) demands a wiped buffer and EXPECT_NE(0, ...) one that is not all zero.
        EXPECT_EQ(0, MemIsFilled(ra.sm2.d, 0, 32)) << "r_A left in the record";
        EXPECT_EQ(0, memcmp("XTGA", rec, 4));

        KeyBlob rb;
        // Filled with junk to show that Respond treats rb purely as output.
        memset(&rb, 0xCC, sizeof rb);
        Bytes keyB(c.length), keyA(c.length);
        ASSERT_EQ(CL_OK, Sm2KeyExchangeRespond(c.idA, &a, &ra, c.idB, &b, c.length, &rb, keyB.data()));
        EXPECT_EQ(KEY_TYPE_SM2, rb.keyType);
        EXPECT_NE(0, MemIsFilled(rb.sm2.d, 0, 32)) << "the responder keeps its r";
        ASSERT_EQ(CL_OK, Sm2KeyExchangeFinish(rec, c.idB, &b, &rb, c.length, keyA.data()));
        EXPECT_EQ(keyA, keyB);

        Bytes zA = RefZ(c.idA ? c.idA : "", a), zB = RefZ(c.idB ? c.idB : "", b);
        EXPECT_EQ(zA, Bytes(rec->z, rec->z + 32));
        KeyBlob raPub = ra;  // r_A's point, with the test's copy of r_A
        EXPECT_EQ(RefKey(a.sm2.d, rA.data(), raPub, b, rb, zA, zB, c.length), keyA);
        // The mirror image: B's static and ephemeral secrets against A's public points. ra's
        // private half is zero by now, but only its x and y are read here.
        EXPECT_EQ(RefKey(b.sm2.d, rb.sm2.d, rb, a, ra, zA, zB, c.length), keyB);
        EXPECT_EQ(CL_OK, Sm2KeyExchangeFree(&rec));
        EXPECT_EQ(nullptr, rec);
    }
}

TEST_F(Sm2Exchange, GeneratedEphemeralAndRefusals)
{
    KeyBlob a = Sm2Key(), b = Sm2Key();
    KeyBlob ra;
    // An all-zero blob makes Start generate the ephemeral pair itself; only the public half comes
    // back, with type and length set.
    memset(&ra, 0, sizeof ra);
    Sm2ExchangeRecord* rec = nullptr;
    ASSERT_EQ(CL_OK, Sm2KeyExchangeStart(nullptr, &a, &ra, &rec));
    EXPECT_EQ(KEY_TYPE_SM2, ra.keyType);
    EXPECT_EQ(32u, ra.keyLength);
    EXPECT_EQ(0, MemIsFilled(ra.sm2.d, 0, 32));
    EXPECT_NE(0, MemIsFilled(ra.sm2.x, 0, 32));

    KeyBlob rb;
    uint8_t kb[16], ka[16];
    ASSERT_EQ(CL_OK, Sm2KeyExchangeRespond(nullptr, &a, &ra, nullptr, &b, 16, &rb, kb));
    // Finish leaves the record usable, and the calls below depend on that by running it again with
    // the same rec.
    ASSERT_EQ(CL_OK, Sm2KeyExchangeFinish(rec, nullptr, &b, &rb, 16, ka));
    EXPECT_EQ(0, memcmp(ka, kb, 16));
    // Another id on one side gives another key.
    ASSERT_EQ(CL_OK, Sm2KeyExchangeFinish(rec, "someone else", &b, &rb, 16, ka));
    EXPECT_NE(0, memcmp(ka, kb, 16));

    // Tags.
    Sm2ExchangeRecord bad = *rec;
    bad.tagFirst ^= 1;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2KeyExchangeFinish(&bad, nullptr, &b, &rb, 16, ka));
    bad = *rec;
    bad.tagSecond = 0;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2KeyExchangeFinish(&bad, nullptr, &b, &rb, 16, ka));
    // A peer's ephemeral point off the curve.
    KeyBlob offCurve = rb;
    // For a given x only y and p - y lie on the curve, so changing y by one leaves it, except in
    // the negligible case of y right beside p/2.
    offCurve.sm2.y[31] ^= 1;
    // Non-zero filler, so the zero check after the call proves that the failed step cleared the
    // output.
    memset(ka, 0x55, sizeof ka);
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2KeyExchangeFinish(rec, nullptr, &b, &offCurve, 16, ka));
    EXPECT_EQ(0, MemIsFilled(ka, 0, 16));
    KeyBlob rb2;
    memset(kb, 0x55, sizeof kb);
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2KeyExchangeRespond(nullptr, &a, &offCurve, nullptr, &b, 16, &rb2, kb));
    EXPECT_EQ(0, MemIsFilled(kb, 0, 16));
    EXPECT_EQ(0, MemIsFilled(&rb2, 0, sizeof rb2)) << "a failed step's ephemeral key stays";
    // Records that are not 32-byte SM2 keys, lengths, nulls.
    KeyBlob notSm2 = b;
    notSm2.keyLength = 0;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2KeyExchangeFinish(rec, nullptr, &notSm2, &rb, 16, ka));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2KeyExchangeRespond(nullptr, &a, &ra, nullptr, &notSm2, 16, &rb2, kb));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2KeyExchangeRespond(nullptr, &a, &ra, nullptr, &b, 0, &rb2, kb));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2KeyExchangeFinish(rec, nullptr, &b, &rb, 16, nullptr));
    Sm2ExchangeRecord* none = reinterpret_cast<Sm2ExchangeRecord*>(1);
    notSm2.keyType = KEY_TYPE_ECC_P256;
    // The length is valid again, so the key type alone causes the refusals below, first as the
    // static key and then as the ephemeral one.
    notSm2.keyLength = 32;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2KeyExchangeStart(nullptr, &notSm2, &ra, &none));
    // none started as a non-null junk pointer, so null here shows that a refused Start resets the
    // caller's handle.
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2KeyExchangeStart(nullptr, &a, nullptr, &none));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2KeyExchangeStart(nullptr, &a, &notSm2, &none));
    EXPECT_EQ(CL_OK, Sm2KeyExchangeFree(&rec));
    // The first call set rec to null, so this one covers freeing a null handle; the next passes no
    // handle address at all.
    EXPECT_EQ(CL_OK, Sm2KeyExchangeFree(&rec));
    EXPECT_EQ(CL_OK, Sm2KeyExchangeFree(nullptr));
}

} // namespace
