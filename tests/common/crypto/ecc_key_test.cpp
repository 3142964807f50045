/*
 * Holds the library's curve table, keys and point arithmetic against OpenSSL, with kCurves as the
 * list of expected curves. Points travel as X || Y in fixed-length bytes, and RefPoint and RefXY
 * convert them with OpenSSL calls alone, so a mistake in the library's own conversion cannot hide
 * on both sides. The EccKeys fixture starts the library before a test and stops it after, because
 * the curve groups exist only in between. The curve table test manages the start itself, swapping
 * in a group maker that fails at a chosen call.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include "common/base/lifecycle.h"
#include "common/crypto/ecc_curve_table.h"
#include "common/crypto/ecc_key.h"

#include "ecc_support.h"
#include "ecdsatest.h"

namespace {
using namespace ecc_test;

// The order must be that of the library's table, since the first test compares entry i with
// EccCurveAt(i) up to ECC_CURVE_COUNT. The byte count is the bit count rounded up: 521 bits need
// 66 bytes, as 65 hold only 520. secp224k1 has 225 bits and so 29 bytes because its group order is
// one bit longer than its 224-bit field.
const struct {
    EccCurveId id;
    int nid;
    uint32_t bytes, bits;
} kCurves[] = {
    {KEY_TYPE_SM2, NID_sm2, 32, 256},
    {KEY_TYPE_ECC_P192, NID_X9_62_prime192v1, 24, 192},
    {KEY_TYPE_ECC_P224, NID_secp224r1, 28, 224},
    {KEY_TYPE_ECC_P256, NID_X9_62_prime256v1, 32, 256},
    {KEY_TYPE_ECC_P384, NID_secp384r1, 48, 384},
    {KEY_TYPE_ECC_P521, NID_secp521r1, 66, 521},
    {KEY_TYPE_ECC_SECP192K1, NID_secp192k1, 24, 192},
    {KEY_TYPE_ECC_SECP224K1, NID_secp224k1, 29, 225},
    {KEY_TYPE_ECC_SECP256K1, NID_secp256k1, 32, 256},
};

/* X || Y of the key's lengths as an OpenSSL point of the named curve, made
 * without the library's conversions. */
EC_POINT* RefPoint(const EC_GROUP* g, const Bytes& xy)
{
    size_t c = xy.size() / 2;
    BIGNUM* x = BN_bin2bn(xy.data(), (int)c, nullptr);
    BIGNUM* y = BN_bin2bn(xy.data() + c, (int)c, nullptr);
    EC_POINT* p = EC_POINT_new(g);
    // OpenSSL refuses coordinates that are not on the curve, and the result is then null.
    // Otherwise the caller owns the point and must free it.
    if (EC_POINT_set_affine_coordinates(g, p, x, y, nullptr) != 1) {
        EC_POINT_free(p);
        p = nullptr;
    }
    BN_free(x);
    BN_free(y);
    return p;
}

// Coordinates are padded on the left, so the result has 2 * coord bytes even when a number is
// short; on secp224k1 bytes 0 and 29 come out as zero. A point at infinity has no affine
// coordinates and leaves the zeros the vector began with.
Bytes RefXY(const EC_GROUP* g, const EC_POINT* p, size_t coord)
{
    BIGNUM* x = BN_new();
    BIGNUM* y = BN_new();
    Bytes xy(2 * coord);
    if (EC_POINT_get_affine_coordinates(g, p, x, y, nullptr) == 1) {
        BN_bn2binpad(x, xy.data(), (int)coord);
        BN_bn2binpad(y, xy.data() + coord, (int)coord);
    }
    BN_free(x);
    BN_free(y);
    return xy;
}

// A failed LibInit stops the test before its body, which would otherwise run without curve groups.
class EccKeys : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CL_OK, LibInit()); }
    void TearDown() override { LibCleanup(); }
};

TEST_F(EccKeys, NineCurvesMatchOpenSslsNamedCurves)
{
    // The call with a null array only returns the number of curves; the second call fills the
    // array.
    size_t count = EC_get_builtin_curves(nullptr, 0);
    std::vector<EC_builtin_curve> builtin(count);
    EC_get_builtin_curves(builtin.data(), count);
    BN_CTX* ctx = BN_CTX_new();

    for (uint32_t i = 0; i < ECC_CURVE_COUNT; ++i) {
        const auto& c = kCurves[i];
        SCOPED_TRACE(c.nid);
        const EccCurveInfo* info = EccCurveAt(i);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(c.id, info->id);
        EXPECT_EQ(c.nid, info->nid);
        EXPECT_EQ((int32_t)c.id, EccCurveIdFromNid(c.nid));
        // Pointers are compared, not contents: lookup by index and by id must lead to the same
        // table entry.
        EXPECT_EQ(info, EccCurveById(c.id));

        // The table's text has to equal the comment in the OpenSSL that is linked in, so a
        // reworded comment there shows up here. It stays empty if that build lacks the curve.
        std::string comment;
        for (const auto& b : builtin)
            if (b.nid == c.nid)
                comment = b.comment;
        EXPECT_EQ(comment, info->text);

        // This group belongs to the library's table and is not freed here, unlike named, which is
        // a fresh copy. EC_GROUP_cmp returns 0 for equal groups.
        const EC_GROUP* g = EccGetGroup(c.id);
        ASSERT_NE(nullptr, g);
        EC_GROUP* named = EC_GROUP_new_by_curve_name(c.nid);
        EXPECT_EQ(0, EC_GROUP_cmp(g, named, ctx));
        EXPECT_EQ(c.nid, EC_GROUP_get_curve_name(g));
        EC_GROUP_free(named);

        Key key(EccNewKey(c.id));
        ASSERT_NE(nullptr, key.k);
        EXPECT_EQ(c.id, key->curveId);
        EXPECT_EQ(ECC_FIELD_PRIME, key->fieldType);
        EXPECT_EQ(c.bytes, EccKeyGetBytes(key));
        EXPECT_EQ(c.bits, EccKeyGetBits(key));
        EXPECT_STREQ(info->text, key->curveText);

        EC_KEY* ec = EccNewEcKey(c.id);
        ASSERT_NE(nullptr, ec);
        EXPECT_EQ(0, EC_GROUP_cmp(EC_KEY_get0_group(ec), g, ctx));
        EC_KEY_free(ec);
    }
    BN_CTX_free(ctx);

    EXPECT_EQ(nullptr, EccCurveAt(ECC_CURVE_COUNT));
    EC_KEY* sm2 = EccNewSm2EcKey();
    ASSERT_NE(nullptr, sm2);
    EXPECT_EQ(NID_sm2, EC_GROUP_get_curve_name(EC_KEY_get0_group(sm2)));
    EC_KEY_free(sm2);

    // KEY_TYPE_ECC_EXPLICIT is refused as well: it names no table entry, and keys of that type
    // come from EccKeyCreateFromParams.
    for (EccCurveId bad : {0u, 1u, 3u, (uint32_t)KEY_TYPE_ECC_EXPLICIT, 0x106u, 0x100u}) {
        EXPECT_EQ(nullptr, EccNewKey(bad)) << bad;
        EXPECT_EQ(nullptr, EccGetGroup(bad)) << bad;
        EXPECT_EQ(nullptr, EccNewEcKey(bad)) << bad;
        // A non-null start value shows that the failing call itself resets the pointer.
        EccKey* k = (EccKey*)1;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, EccKeyCreate(bad, &k)) << bad;
        EXPECT_EQ(nullptr, k);
    }
    // A miss gives -1, which is why the result is compared as a signed number. Curves that OpenSSL
    // knows but the table lacks count as misses.
    for (int nid : {0, NID_secp521r1 + 1000, NID_X9_62_prime239v1, NID_brainpoolP256r1})
        EXPECT_EQ(-1, EccCurveIdFromNid(nid)) << nid;

    EccKey* k = nullptr;
    EXPECT_EQ(CL_OK, EccKeyCreate(KEY_TYPE_ECC_P256, &k));
    EXPECT_EQ(32u, EccKeyGetBytes(k));
    // The first call clears the caller's pointer, so a repeated call finds null and still reports
    // success.
    EXPECT_EQ(CL_OK, EccDestroyKey(&k));
    EXPECT_EQ(nullptr, k);
    EXPECT_EQ(CL_OK, EccDestroyKey(&k));
    EXPECT_EQ(CL_OK, EccDestroyKey(nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccKeyCreate(KEY_TYPE_ECC_P256, nullptr));
    EXPECT_EQ(0u, EccKeyGetBytes(nullptr));
    EXPECT_EQ(0u, EccKeyGetBits(nullptr));
}

/* Generation, the public point, checks, multiplication and addition on
 * every curve, against OpenSSL's own point arithmetic. */
TEST_F(EccKeys, PointOperationsAgreeWithOpenSsl)
{
    // The seed fixes only the scalars k; the key pairs come from EccKeyPairGen, so a rerun repeats
    // the scalars but need not repeat the points.
    const uint32_t seed = 1117;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 gen(seed);
    BN_CTX* ctx = BN_CTX_new();
    for (const auto& c : kCurves) {
        SCOPED_TRACE(c.nid);
        Key key(EccNewKey(c.id));
        ASSERT_NE(nullptr, key.k);
        const uint32_t kb = c.bytes;
        EC_GROUP* g = EC_GROUP_new_by_curve_name(c.nid);

        for (int round = 0; round < 8; ++round) {
            Bytes d(kb), xy(2 * kb), again(2 * kb);
            ASSERT_EQ(CL_OK, EccKeyPairGen(key, d.data(), xy.data()));
            EXPECT_EQ(CL_OK, EccCheckPoint(key, xy.data(), (uint32_t)xy.size()));
            ASSERT_EQ(CL_OK, EccPublicFromPrivate(key, d.data(), again.data()));
            EXPECT_EQ(xy, again);
            if (kb == 29) { /* secp224k1: the field is one byte shorter */
                EXPECT_TRUE(xy[0] == 0 && xy[29] == 0);
            }

            /* k*P and P + Q against EC_POINT_mul and EC_POINT_add. */
            Bytes k(kb), q(2 * kb), mine(2 * kb);
            // The scalar is not reduced, so it can exceed the group order: on P-521, 66 random
            // bytes give up to 528 bits against an order of 521. Library and OpenSSL must agree on
            // such values too.
            for (auto& b : k)
                b = (uint8_t)gen();
            // Only q matters here, as the second point; d is overwritten and no longer belongs to
            // xy.
            ASSERT_EQ(CL_OK, EccKeyPairGen(key, d.data(), q.data()));
            EC_POINT* P = RefPoint(g, xy);
            EC_POINT* Q = RefPoint(g, q);
            ASSERT_TRUE(P && Q);
            EC_POINT* R = EC_POINT_new(g);
            BIGNUM* kn = BN_bin2bn(k.data(), (int)kb, nullptr);

            // The null third argument leaves out the generator term, so R is kn times P alone.
            ASSERT_EQ(1, EC_POINT_mul(g, R, nullptr, P, kn, ctx));
            ASSERT_EQ(CL_OK, EccPointMul(key, k.data(), xy.data(), mine.data()));
            EXPECT_EQ(ToHex(RefXY(g, R, kb)), ToHex(mine));
            EXPECT_EQ(CL_OK, EccMultiplyPoint(key, k.data(), xy.data(), mine.data()));
            EXPECT_EQ(ToHex(RefXY(g, R, kb)), ToHex(mine));

            ASSERT_EQ(1, EC_POINT_add(g, R, P, Q, ctx));
            ASSERT_EQ(CL_OK, EccPointAdd(key, xy.data(), q.data(), mine.data()));
            EXPECT_EQ(ToHex(RefXY(g, R, kb)), ToHex(mine));
            EXPECT_EQ(CL_OK, EccAddPoints(key, xy.data(), q.data(), mine.data()));
            EXPECT_EQ(ToHex(RefXY(g, R, kb)), ToHex(mine));
            // Doubling has its own formula in affine arithmetic, since the slope for two distinct
            // points would divide by zero. EccPointAdd must therefore handle the same point given
            // twice.
            ASSERT_EQ(1, EC_POINT_dbl(g, R, P, ctx));
            ASSERT_EQ(CL_OK, EccPointAdd(key, xy.data(), xy.data(), mine.data()));
            EXPECT_EQ(ToHex(RefXY(g, R, kb)), ToHex(mine));

            /* P + (-P) is the point at infinity: nothing to write. */
            ASSERT_EQ(1, EC_POINT_invert(g, P, ctx));
            Bytes neg = RefXY(g, P, kb);
            EXPECT_EQ(CL_ERR_BAD_DATA, EccPointAdd(key, xy.data(), neg.data(), mine.data()));
            /* 0*P likewise. */
            Bytes zero(kb, 0);
            EXPECT_EQ(CL_ERR_BAD_DATA, EccPointMul(key, zero.data(), xy.data(), mine.data()));
            EXPECT_EQ(CL_ERR_BAD_DATA, EccPublicFromPrivate(key, zero.data(), mine.data()));

            /* A changed byte of Y leaves the curve. */
            Bytes bent = xy;
            // For a given X the only other Y on the curve is p - Y, so a Y with its lowest bit
            // flipped is practically certain to be off it.
            bent.back() ^= 0x01;
            EXPECT_EQ(CL_ERR_BAD_DATA, EccCheckPoint(key, bent.data(), (uint32_t)bent.size()));
            EXPECT_EQ(CL_ERR_BAD_DATA, EccValidatePoint(key, bent.data(), (uint32_t)bent.size()));
            EXPECT_EQ(CL_ERR_BAD_DATA, EccPointMul(key, k.data(), bent.data(), mine.data()));
            EXPECT_EQ(CL_ERR_BAD_DATA, EccPointAdd(key, bent.data(), q.data(), mine.data()));
            EXPECT_EQ(CL_ERR_BAD_DATA, EccPointAdd(key, q.data(), bent.data(), mine.data()));
            EXPECT_EQ(CL_ERR_BAD_DATA, EccCheckPoint(key, xy.data(), (uint32_t)xy.size() - 1));
            // The length claims one byte more than xy holds, so it has to be compared with the
            // key's size before the data is read.
            EXPECT_EQ(CL_ERR_BAD_DATA, EccCheckPoint(key, xy.data(), (uint32_t)xy.size() + 1));
            EXPECT_EQ(nullptr, EccPointFromXY(key, xy.data(), (uint32_t)xy.size() - 2));

            EC_POINT_free(P);
            EC_POINT_free(Q);
            EC_POINT_free(R);
            BN_free(kn);
        }
        EC_GROUP_free(g);
    }
    BN_CTX_free(ctx);
}

TEST_F(EccKeys, PointsOutsideTheFieldAreRefused)
{
    /* secp224k1: coordinates of 29 bytes over a 28-byte field; the extra
     * leading byte must be zero. */
    Key k224(EccNewKey(KEY_TYPE_ECC_SECP224K1));
    Bytes d(29), xy(58);
    ASSERT_EQ(CL_OK, EccKeyPairGen(k224, d.data(), xy.data()));
    // Offsets 0 and 29 are the first bytes of X and of Y.
    for (size_t at : {0u, 29u}) {
        Bytes bent = xy;
        bent[at] = 0x01;
        EXPECT_EQ(CL_ERR_BAD_DATA, EccCheckPoint(k224, bent.data(), 58)) << at;
        EXPECT_EQ(nullptr, EccPointFromXY(k224, bent.data(), 58)) << at;
    }

    /* P-521: X + p still fits 66 bytes but is not below p. */
    Key k521(EccNewKey(KEY_TYPE_ECC_P521));
    Bytes d5(66), p5(132);
    ASSERT_EQ(CL_OK, EccKeyPairGen(k521, d5.data(), p5.data()));
    // X + p leaves the same remainder as X, so code that reduced silently would accept a second
    // encoding of one point. With p = 2^521 - 1 the sum stays below 2^522 and fits the 528 bits of
    // the buffer.
    BIGNUM* x = BN_bin2bn(p5.data(), 66, nullptr);
    BIGNUM* p = BN_new();
    ASSERT_EQ(1, EC_GROUP_get_curve(EccGetGroup(KEY_TYPE_ECC_P521), p, nullptr, nullptr, nullptr));
    BN_add(x, x, p);
    Bytes big = p5;
    ASSERT_EQ(66, BN_bn2binpad(x, big.data(), 66));
    EXPECT_EQ(CL_ERR_BAD_DATA, EccCheckPoint(k521, big.data(), 132));
    BN_free(x);
    BN_free(p);

    /* Argument checks. */
    uint8_t out[132];
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccCheckPoint(nullptr, p5.data(), 132));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccCheckPoint(k521, nullptr, 132));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccPointMul(nullptr, d5.data(), p5.data(), out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccPointMul(k521, nullptr, p5.data(), out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccPointMul(k521, d5.data(), nullptr, out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccPointMul(k521, d5.data(), p5.data(), nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccPointAdd(nullptr, p5.data(), p5.data(), out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccPointAdd(k521, p5.data(), nullptr, out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccKeyPairGen(k521, nullptr, out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccKeyPairGen(nullptr, d5.data(), out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccPublicFromPrivate(k521, nullptr, out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccComputePublic(k521, d5.data(), nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccGenerate(nullptr, d5.data(), out));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccSetPrivate(nullptr, d5.data(), 1));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccSetPrivate(k521, nullptr, 1));
}

TEST_F(EccKeys, SetPrivateKeepsOrDropsThePublicPoint)
{
    Key key(EccNewKey(KEY_TYPE_SM2));
    Bytes d1(32), p1(32 * 2), d2(32), p2(64), xy(64);
    ASSERT_EQ(CL_OK, EccGenerate(key, d1.data(), p1.data()));
    ASSERT_EQ(CL_OK, EccGenerate(key, d2.data(), p2.data()));

    // The last argument 1 asks for the public point to be computed and stored with the scalar; 0
    // below stores the scalar alone.
    ASSERT_EQ(CL_OK, EccSetPrivate(key, d1.data(), 1));
    // A get0 call lends the pointer without handing over ownership, so pub is not freed and should
    // not be used after the next EccSetPrivate.
    const EC_POINT* pub = EC_KEY_get0_public_key(key->key);
    ASSERT_NE(nullptr, pub);
    ASSERT_EQ(CL_OK, EccPointToXY(key, pub, xy.data()));
    EXPECT_EQ(p1, xy);

    /* d2 without its point: d1's point must not stay with it. */
    ASSERT_EQ(CL_OK, EccSetPrivate(key, d2.data(), 0));
    EXPECT_EQ(nullptr, EC_KEY_get0_public_key(key->key));
    Bytes priv(32);
    ASSERT_EQ(32, BN_bn2binpad(EC_KEY_get0_private_key(key->key), priv.data(), 32));
    EXPECT_EQ(d2, priv);
    ASSERT_EQ(CL_OK, EccComputePublic(key, d2.data(), xy.data()));
    EXPECT_EQ(p2, xy);
}

/* (d, Q) of the NIST CAVP and X9.62 vectors of OpenSSL's ecdsatest.h on the
 * prime curves of the table, and the SM2 example key of GB/T 32918.5. */
TEST_F(EccKeys, KnownPublicPoints)
{
    BN_CTX* ctx = BN_CTX_new();
    int checked = 0;
    for (const auto& kat : ecdsa_cavs_kats) {
        int32_t id = EccCurveIdFromNid(kat.nid);
        // A negative id means the vector's curve is not in the library's table.
        if (id < 0)
            continue;
        SCOPED_TRACE(std::string("d=") + kat.d);
        Key key(EccNewKey((EccCurveId)id));
        ASSERT_NE(nullptr, key.k);
        const uint32_t kb = key->keyBytes;
        Bytes d = Hex(kat.d), q = Hex(kat.Q);
        ASSERT_LE(d.size(), kb);
        // A 30-byte d on P-256 gets two zero bytes in front to reach 32. The check above must come
        // first, since kb - d.size() would wrap around for a longer d.
        d.insert(d.begin(), kb - d.size(), 0); /* the vectors drop leading zeros */
        ASSERT_EQ(1 + 2 * kb, q.size());
        ASSERT_EQ(0x04, q[0]);
        // Q is in the uncompressed form 04 || X || Y, 1 + 2 * 32 = 65 bytes on P-256; the library
        // works without the leading 04.
        Bytes want(q.begin() + 1, q.end()), xy(2 * kb);
        ASSERT_EQ(CL_OK, EccComputePublic(key, d.data(), xy.data()));
        EXPECT_EQ(ToHex(want), ToHex(xy));
        EXPECT_EQ(CL_OK, EccValidatePoint(key, want.data(), (uint32_t)want.size()));
        ++checked;
    }
    /* X9.62 P-192 and 60 each for P-224, P-256, P-384 and P-521. */
    EXPECT_EQ(241, checked);

    const char* d = "3945208F7B2144B13F36E38AC6D39F95889393692860B51A42FB81EF4DF7C5B8";
    const char* want =
        "09F9DF311E5421A150DD7D161E4BC5C672179FAD1833FC076BB08FF356F35020"
        "CCEA490CE26775A52DC6EA718CC1AA600AED05FBF35E084A6632F6072DA9AD13";
    Key sm2(EccNewKey(KEY_TYPE_SM2));
    Bytes dd = Hex(d), xy(64);
    ASSERT_EQ(CL_OK, EccComputePublic(sm2, dd.data(), xy.data()));
    EXPECT_EQ(want, ToHex(xy));
    /* OpenSSL's own product on its SM2 curve. */
    EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_sm2);
    EC_POINT* Q = EC_POINT_new(g);
    BIGNUM* dn = BN_bin2bn(dd.data(), 32, nullptr);
    // Here the scalar sits in the generator's place and the point is null, so Q is dn times G.
    ASSERT_EQ(1, EC_POINT_mul(g, Q, dn, nullptr, nullptr, ctx));
    EXPECT_EQ(want, ToHex(RefXY(g, Q, 32)));
    BN_free(dn);
    EC_POINT_free(Q);
    EC_GROUP_free(g);
    BN_CTX_free(ctx);
}

// Copies the text with its NUL and checks no length, so the caller must know that it fits the
// field. Bytes behind the NUL keep their old content.
void SetText(char* field, const char* text) { strcpy(field, text); }

TEST_F(EccKeys, ExportedParametersReadBack)
{
    for (const auto& c : kCurves) {
        SCOPED_TRACE(c.nid);
        Key key(EccNewKey(c.id));
        EccCurveParams params;
        // The fill pattern exposes a field that EccGetParams leaves unset, such as reserved, which
        // must come out as 0.
        memset(&params, 0xCC, sizeof(params));
        EccCurveId id = 0;
        ASSERT_EQ(CL_OK, EccGetParams(key, &id, &params));
        EXPECT_EQ(c.id, id);
        EXPECT_EQ(0u, params.reserved);
        EXPECT_EQ(c.bits, params.bits);
        EXPECT_EQ(c.bytes, params.bytes);
        EXPECT_EQ(ECC_FIELD_PRIME, params.fieldType);
        EXPECT_EQ(1, params.cofactor);
        EXPECT_STREQ(key->curveText, params.curveName);
        // Numbers are exported at full width in upper case with leading zeros kept: 64 digits for
        // a 32-byte curve and 132 for P-521.
        for (const char* t : {params.p, params.a, params.b, params.gx, params.gy, params.n}) {
            EXPECT_EQ(2 * c.bytes, strlen(t));
            EXPECT_EQ(std::string::npos, std::string(t).find_first_not_of("0123456789ABCDEF"));
        }
        /* The values themselves, from OpenSSL's group. */
        BIGNUM* n = nullptr;
        BN_hex2bn(&n, params.n);
        EXPECT_EQ(0, BN_cmp(n, EC_GROUP_get0_order(key->group)));
        BN_free(n);

        Key back;
        // The record carries no curve id. The named curve has to be recognised from its numbers,
        // and the key gets its id, text and OpenSSL nid back.
        ASSERT_EQ(CL_OK, EccKeyCreateFromParams(&params, &back.k));
        EXPECT_EQ(c.id, back->curveId);
        EXPECT_STREQ(key->curveText, back->curveText);
        EXPECT_EQ(c.bytes, back->keyBytes);
        EXPECT_EQ(c.bits, back->keyBits);
        EXPECT_EQ(c.nid, EC_GROUP_get_curve_name(back->group));

        /* Lower case and without leading zeros reads the same. */
        EccCurveParams loose = params;
        // The pointers lead into loose itself, so SetText rewrites the record, and the stripped
        // text is never longer than before. A value of all zeros, like a on the k1 curves, must
        // keep one digit, since an empty number is refused.
        for (char* t : {loose.p, loose.a, loose.b, loose.gx, loose.gy, loose.n}) {
            std::string s(t);
            size_t nz = s.find_first_not_of('0');
            s = nz == std::string::npos ? "0" : s.substr(nz);
            for (auto& ch : s)
                ch = (char)tolower((unsigned char)ch);
            SetText(t, s.c_str());
        }
        // The name takes no part in the recognition: the key below still carries the table's text.
        SetText(loose.curveName, "another name");
        Key same;
        ASSERT_EQ(CL_OK, EccKeyCreateFromParams(&loose, &same.k));
        EXPECT_EQ(c.id, same->curveId);
        EXPECT_STREQ(key->curveText, same->curveText);

        /* One digit of b changed: another curve, and G is not on it. */
        EccCurveParams other = params;
        char& last = other.b[strlen(other.b) - 1];
        last = last == '0' ? '1' : '0';
        Key changed;
        // Either result is accepted here, but a success must not be reported under the named
        // curve's id.
        ClErrorCode rc = EccKeyCreateFromParams(&other, &changed.k);
        if (rc == CL_OK) {
            EXPECT_EQ((uint32_t)KEY_TYPE_ECC_EXPLICIT, changed->curveId);
        } else {
            EXPECT_EQ(CL_ERR_INVALID_PARAM, rc);
        }

        // Either output may be null when the caller wants only the other.
        EccCurveId onlyId = 0;
        EXPECT_EQ(CL_OK, EccGetParams(key, &onlyId, nullptr));
        EXPECT_EQ(c.id, onlyId);
        EXPECT_EQ(CL_OK, EccGetParams(key, nullptr, &params));
    }
    EccCurveId id;
    EccCurveParams params;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccGetParams(nullptr, &id, &params));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccExportParams(nullptr, &id, &params));
}

/* The example curve of the SM2 drafts (draft-shen-sm2-ecdsa, also in
 * OpenSSL's sm2_internal_test.c): a valid curve that is none of the nine. */
EccCurveParams ExampleCurve()
{
    EccCurveParams c;
    // Clearing the record sets reserved to 0, which the import requires, and ends the text fields
    // with zeros.
    memset(&c, 0, sizeof(c));
    c.bits = 256;
    c.bytes = 32;
    c.fieldType = ECC_FIELD_PRIME;
    SetText(c.p, "8542D69E4C044F18E8B92435BF6FF7DE457283915C45517D722EDB8B08F1DFC3");
    SetText(c.a, "787968B4FA32C3FD2417842E73BBFEFF2F3C848B6831D7E0EC65228B3937E498");
    SetText(c.b, "63E4C6D3B23B0C849CF84241484BFE48F61D59A5B16BA06E6E12D1DA27C5249A");
    SetText(c.gx, "421DEBD61B62EAB6746434EBC3CC315E32220B3BADD50BDC4C4E6C147FEDD43D");
    SetText(c.gy, "0680512BCBB42C07D47349D2153B70C4E5D7FDFCBFA36EA1A85841B9E46E09A2");
    SetText(c.n, "8542D69E4C044F18E8B92435BF6FF7DD297720630485628D5AE74EE7C32E79B7");
    c.cofactor = 1;
    SetText(c.curveName, "SM2 example curve");
    return c;
}

TEST_F(EccKeys, ExplicitCurves)
{
    EccCurveParams c = ExampleCurve();
    Key key;
    ASSERT_EQ(CL_OK, EccKeyCreateFromParams(&c, &key.k));
    EXPECT_EQ((uint32_t)KEY_TYPE_ECC_EXPLICIT, key->curveId);
    // An unrecognised curve keeps the name from its record, whereas a recognised one takes the
    // table's text.
    EXPECT_STREQ("SM2 example curve", key->curveText);
    EXPECT_EQ(32u, EccKeyGetBytes(key));
    EXPECT_EQ(256u, EccKeyGetBits(key));

    /* The example key pair of the same drafts on it. */
    Bytes d = Hex("128B2FA8BD433C6C068C8D803DFF79792A519A55171B1B650C23661D15897263"), xy(64);
    ASSERT_EQ(CL_OK, EccComputePublic(key, d.data(), xy.data()));
    EXPECT_EQ("0AE4C7798AA0F119471BEE11825BE46202BB79E2A5844495E97C04FF4DF2548A"
              "7C0240F88F1CD4E16352A73C17B7F16F07353E53A176D684A9FE0C6BB798E857",
              ToHex(xy));
    EXPECT_EQ(CL_OK, EccCheckPoint(key, xy.data(), 64));

    EccCurveParams back;
    EccCurveId id = 0;
    ASSERT_EQ(CL_OK, EccGetParams(key, &id, &back));
    EXPECT_EQ((uint32_t)KEY_TYPE_ECC_EXPLICIT, id);
    EXPECT_STREQ(c.p, back.p);
    EXPECT_STREQ(c.gy, back.gy);
    EXPECT_STREQ(c.curveName, back.curveName);

    /* Refusals, each on an otherwise good record. */
    struct Case {
        const char* what;
        void (*bend)(EccCurveParams*);
    };
    // bytes must be bits rounded up to whole bytes: 256 bits need 32, not 33, and 257 do not fit
    // in 32. The pair 257 and 2049 is consistent, as 2049 / 8 rounds up to 257, so it is refused
    // for its size alone. Filling a whole text field removes its NUL, so the reader has to bound
    // its search by the field size. Index 63 is the last digit of a 64-digit number.
    const Case cases[] = {
        {"reserved", [](EccCurveParams* p) { p->reserved = 1; }},
        {"bytes 33, bits 256", [](EccCurveParams* p) { p->bytes = 33; }},
        {"bytes 0", [](EccCurveParams* p) { p->bytes = 0; p->bits = 0; }},
        {"bits 257 in 32 bytes", [](EccCurveParams* p) { p->bits = 257; }},
        {"bytes 257", [](EccCurveParams* p) { p->bytes = 257; p->bits = 2049; }},
        {"binary field", [](EccCurveParams* p) { p->fieldType = ECC_FIELD_BINARY; }},
        {"field type 0", [](EccCurveParams* p) { p->fieldType = 0; }},
        {"p without NUL", [](EccCurveParams* p) { memset(p->p, 'F', sizeof(p->p)); }},
        {"gy without NUL", [](EccCurveParams* p) { memset(p->gy, '0', sizeof(p->gy)); }},
        {"n without NUL", [](EccCurveParams* p) { memset(p->n, '1', sizeof(p->n)); }},
        {"name without NUL", [](EccCurveParams* p) { memset(p->curveName, 'x', sizeof(p->curveName)); }},
        {"a not hex", [](EccCurveParams* p) { p->a[5] = 'G'; }},
        {"b empty", [](EccCurveParams* p) { p->b[0] = 0; }},
        {"n negative", [](EccCurveParams* p) { SetText(p->n, "-1"); }},
        {"gx off the curve", [](EccCurveParams* p) { p->gx[63] = p->gx[63] == 'D' ? 'E' : 'D'; }},
        {"gx + p", [](EccCurveParams* p) {
             // This is gx plus p, the same remainder as gx: the last four digits D43D + DFC3 give
             // 1B400. A coordinate must be below p, so it is refused rather than reduced.
             SetText(p->gx, "C760C274676739CF5D1D5921833C293C77948ECD0A1A5D59BE7D479F88DFB400"); }},
        {"p even", [](EccCurveParams* p) { p->p[63] = '2'; }},
        {"n zero", [](EccCurveParams* p) { SetText(p->n, "0"); }},
        {"n not the order of G", [](EccCurveParams* p) { p->n[63] = '5'; }},
    };
    for (const auto& cs : cases) {
        // A fresh copy for each row keeps one change from leaking into the next.
        EccCurveParams bent = ExampleCurve();
        cs.bend(&bent);
        EccKey* k = (EccKey*)1;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, EccKeyCreateFromParams(&bent, &k)) << cs.what;
        EXPECT_EQ(nullptr, k) << cs.what;
        // After the expected refusal k is null; the call matters only if a bent record was
        // accepted and a key has to be released.
        EccKeyFree(&k);
    }
    EccKey* k = nullptr;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccKeyCreateFromParams(nullptr, &k));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccKeyCreateFromParams(&c, nullptr));
    EXPECT_EQ(nullptr, EccNewKeyFromParams(nullptr));
}

/* A group that cannot be built at any of the nine places leaves no group
 * behind, and the next start builds all nine. */
int g_failAt = -1;
// Counts the maker's calls since the last reset. A g_failAt of -1 matches no call, because the
// count starts at 0.
int g_made = 0;
EC_GROUP* FailingMaker(int nid)
{
    // The old count is compared before it grows, so with g_failAt at 3 the first three calls
    // succeed and the fourth returns null.
    return g_made++ == g_failAt ? nullptr : EC_GROUP_new_by_curve_name(nid);
}

TEST(EccCurveTable, FailedBuildLeavesNoGroupAndTheNextStartBuildsAll)
{
    // Starts are counted, so any that are still open are undone first; the test needs LibInit to
    // build the table and the count to be 0 after a failure.
    while (LibStartCount() > 0)
        LibCleanup();
    // At 0 there is nothing to release yet, and at the last index all earlier groups are already
    // built and must be released again.
    for (int at = 0; at < (int)ECC_CURVE_COUNT; ++at) {
        SCOPED_TRACE(at);
        g_failAt = at;
        g_made = 0;
        // The maker has to be in place before LibInit, which builds the groups.
        EccSetGroupMaker(FailingMaker);
        EXPECT_EQ(CL_ERR_NO_MEMORY, LibInit());
        EXPECT_EQ(0, LibStartCount());
        // All ids are checked, including those whose groups were made before the failing call, so
        // a half-filled table would show.
        for (const auto& c : kCurves)
            EXPECT_EQ(nullptr, EccGetGroup(c.id)) << c.id;
        EXPECT_EQ(nullptr, EccNewKey(KEY_TYPE_ECC_P256));

        // Passing nullptr takes the failing maker out again; if it stayed, later starts could call
        // it as well.
        EccSetGroupMaker(nullptr);
        ASSERT_EQ(CL_OK, LibInit());
        for (const auto& c : kCurves) {
            ASSERT_NE(nullptr, EccGetGroup(c.id)) << c.id;
            EXPECT_EQ(c.nid, EC_GROUP_get_curve_name(EccGetGroup(c.id)));
        }
        EXPECT_EQ(0u, LibCleanup());
        // Cleanup takes the groups away, so a pointer from EccGetGroup must not be kept across it.
        for (const auto& c : kCurves)
            EXPECT_EQ(nullptr, EccGetGroup(c.id)) << c.id;
    }
}

} // namespace
