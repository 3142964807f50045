// test-depends: eccsig_fixtures
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include "common/base/lifecycle.h"
#include "common/crypto/ecc_key.h"
#include "common/crypto/ecc_nonce.h"
#include "common/crypto/ecc_signature.h"
#include "common/crypto/hash.h"
#include "common/crypto/sm2_signature.h"

#include "ecc_support.h"
#include "evp_sign.h"
#include "ecdsatest.h"
#include "evp_stanza.h"
#include "tests/file_bytes.h"

namespace {
using namespace ecc_test;

/* A pinned k for the vectors. */
Bytes g_k;
// The nonce callback that EccSetNonceSource installs. It ignores the bound it is given and copies
// g_k as it stands, so a vector's k must already lie in range. The bytes are read afresh on each
// call and not used up, which is why two signatures inside one PinK scope get the same k and must
// come out identical.
int PinnedK(void*, const BIGNUM*, BIGNUM* k)
{
    return BN_bin2bn(g_k.data(), (int)g_k.size(), k) ? 1 : 0;
}
// Keeps the library on a fixed k for one scope. g_k and the nonce source are both process-wide,
// and the destructor goes back to no source at all rather than to the previous one, so two of
// these must not be nested.
struct PinK {
    explicit PinK(const Bytes& k)
    {
        // The bytes are stored before the callback is installed, so it can never deliver the k of
        // an earlier scope.
        g_k = k;
        EccSetNonceSource(PinnedK, nullptr);
    }
    // Back to fresh nonces even when an ASSERT leaves the scope early. Later signatures in the
    // same test would otherwise share one k.
    ~PinK() { EccSetNonceSource(nullptr, nullptr); }
};

/* --- OpenSSL on the other side ------------------------------------------- */

/* The leftmost bits of a digest as the number ECDSA signs, in bytes. */
Bytes EcdsaNumber(const Bytes& digest, uint32_t bits, uint32_t bytes)
{
    BIGNUM* e = BN_bin2bn(digest.data(), (int)digest.size(), nullptr);
    // Only a digest longer than the order is cut. SHA-256 on a 225-bit order shifts right by 256 -
    // 225 = 31 bits, while SHA-1 on a 192-bit order is left whole.
    if (8 * digest.size() > bits)
        BN_rshift(e, e, (int)(8 * digest.size() - bits));
    Bytes out(bytes);
    // Pads with zeros on the left to the fixed width: a 64-byte digest in 66 bytes gets two zero
    // bytes in front. After the shift the number has no more than the given bits, so it fits when
    // bytes is that count rounded up.
    BN_bn2binpad(e, out.data(), (int)bytes);
    BN_free(e);
    return out;
}

// Parses one PEM block and returns a key the caller frees, or null when it does not parse.
EVP_PKEY* PemKey(const std::string& pem, bool isPrivate)
{
    // The memory BIO reads straight from the string without a copy, so pem has to stay alive until
    // BIO_free.
    BIO* bio = BIO_new_mem_buf(pem.data(), (int)pem.size());
    EVP_PKEY* k = isPrivate ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr)
                            : PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return k;
}

/* The curve's NID and the public point as X || Y of coord bytes. */
bool PointOf(EVP_PKEY* k, int* nid, Bytes* xy, uint32_t (*coordOf)(int))
{
    // Provider keys give their curve by name, not by NID, so the name is turned back into a NID
    // here.
    char group[80] = "";
    if (EVP_PKEY_get_utf8_string_param(k, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof(group),
                                       nullptr) != 1)
        return false;
    *nid = OBJ_sn2nid(group);
    // The name may be in the NIST form, such as "P-256", which is not an OpenSSL short name and
    // needs its own lookup.
    if (*nid == NID_undef)
        *nid = EC_curve_nist2nid(group);
    // Room to spare: an uncompressed P-521 point takes 1 + 2 * 66 = 133 bytes.
    unsigned char pub[300];
    size_t len = 0;
    // Only the uncompressed form, marked by a leading 4, holds both coordinates in full. A
    // compressed point or the point at infinity is refused.
    if (EVP_PKEY_get_octet_string_param(k, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, pub, sizeof(pub),
                                        &len) != 1 || len < 3 || pub[0] != 4)
        return false;
    // The marker byte is taken off first: 65 bytes give (65 - 1) / 2 = 32 per coordinate.
    size_t c = (len - 1) / 2;
    // A curve the callback does not know gives 0, which is less than c, so the next test turns an
    // unsupported curve into a plain false.
    uint32_t coord = coordOf(*nid);
    if (coord < c)
        return false;
    // The two halves are padded one by one because the library's slots can be wider than the
    // field. On secp224k1 the field has 28 bytes but the order has 225 bits, so each coordinate
    // goes into 29 bytes with a zero in front.
    Bytes x(pub + 1, pub + 1 + c), y(pub + 1 + c, pub + len);
    *xy = PadLeft(x, coord);
    Bytes yy = PadLeft(y, coord);
    xy->insert(xy->end(), yy.begin(), yy.end());
    return true;
}

// The width in bytes of a number on the curve, or 0 for a curve without a library id. PointOf
// takes it as its coordOf callback and relies on that 0.
uint32_t KeyBytesOfNid(int nid)
{
    int32_t id = EccCurveIdFromNid(nid);
    if (id < 0)
        return 0;
    // A key is made only to ask for its size and is freed again at once.
    EccKey* k = EccNewKey((EccCurveId)id);
    uint32_t n = EccKeyGetBytes(k);
    EccKeyFree(&k);
    return n;
}

// Starts the library before each test and cleans it up after, so no test depends on what another
// one left behind.
class EccSignatures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CL_OK, LibInit()); }
    void TearDown() override
    {
        // Clears any pinned nonce source while the library is still up, so the next test starts
        // with fresh nonces.
        EccSetNonceSource(nullptr, nullptr);
        LibCleanup();
    }
};

/* --- the digest rule ------------------------------------------------------ */

TEST_F(EccSignatures, DigestKeepsTheLeftmostKeyBits)
{
    const Bytes msg = Text("abc");
    // Pairs chosen around the length rule: digests longer than, equal to and shorter than the
    // order, and an order that does not end on a byte boundary.
    const struct {
        EccCurveId curve;
        HashId hash;
        const EVP_MD* (*md)();
    } cases[] = {
        {KEY_TYPE_ECC_P384, HASH_ALG_SHA512, EVP_sha512},     /* leftmost 48 of 64 */
        {KEY_TYPE_ECC_P521, HASH_ALG_SHA512, EVP_sha512},     /* 64 in 66 bytes */
        {KEY_TYPE_ECC_P192, HASH_ALG_SHA1, EVP_sha1},         /* 20 in 24 */
        {KEY_TYPE_ECC_SECP224K1, HASH_ALG_SHA256, EVP_sha256}, /* 29 bytes >> 7 */
        {KEY_TYPE_ECC_SECP224K1, HASH_ALG_SHA512, EVP_sha512},
        {KEY_TYPE_ECC_P224, HASH_ALG_SHA256, EVP_sha256},
        {KEY_TYPE_ECC_P256, HASH_ALG_SHA256, EVP_sha256},
        {KEY_TYPE_ECC_P256, HASH_ALG_SHA3_256, EVP_sha3_256},
        {KEY_TYPE_SM2, HASH_ALG_SHA256, EVP_sha256},          /* SM2 curve, not SM3 */
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        Key key(EccNewKey(c.curve));
        const uint32_t kb = key->keyBytes;
        Bytes out(kb);
        // No point is passed although the flag is 1. That works for each pair here, the SM2 curve
        // with SHA-256 included, because only SM3 on that curve needs Z.
        ASSERT_EQ(CL_OK, EccDigest(key, nullptr, 1, c.hash, msg.data(), 3, out.data()));
        // The expected value is worked out with OpenSSL's digests and big numbers, independently
        // of EccDigest.
        EXPECT_EQ(ToHex(EcdsaNumber(Digest(c.md(), msg), key->keyBits, kb)), ToHex(out));
    }
    /* The P-521 case spelled out: two zero bytes, then the digest. */
    Key p521(EccNewKey(KEY_TYPE_ECC_P521));
    Bytes out(66);
    ASSERT_EQ(CL_OK, EccDigest(p521, nullptr, 0, HASH_ALG_SHA512, msg.data(), 3, out.data()));
    EXPECT_EQ("0000" + ToHex(Digest(EVP_sha512(), msg)), ToHex(out));

    Key p256(EccNewKey(KEY_TYPE_ECC_P256));
    // An empty message is refused as a bad parameter, not hashed as the empty string. The calls
    // after it take away one argument at a time from an otherwise good call.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccDigest(p256, nullptr, 1, HASH_ALG_SHA256, msg.data(), 0, out.data()));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccDigest(p256, nullptr, 1, HASH_ALG_SHA256, nullptr, 3, out.data()));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccDigest(nullptr, nullptr, 1, HASH_ALG_SHA256, msg.data(), 3, out.data()));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccDigest(p256, nullptr, 1, HASH_ALG_SHA256, msg.data(), 3, nullptr));
    // For unknown or unusable hash ids only the failure is fixed, not which error code comes back.
    EXPECT_NE(CL_OK, EccDigest(p256, nullptr, 1, 0x12345678u, msg.data(), 3, out.data()));
    EXPECT_NE(CL_OK, EccDigest(p256, nullptr, 1, HASH_ALG_NONE, msg.data(), 3, out.data()));
    EXPECT_NE(CL_OK, EccDigest(p256, nullptr, 1, HASH_ALG_RAW, msg.data(), 3, out.data()));
    /* SM2 with SM3 needs a point: the key has none. */
    Key sm2(EccNewKey(KEY_TYPE_SM2));
    // With the flag at 1, SM3 on the SM2 curve hashes Z before the message, and Z depends on the
    // public point. Neither the argument nor this new key supplies one.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccDigest(sm2, nullptr, 1, HASH_ALG_SM3, msg.data(), 3, out.data()));

    // Three leading zeros go, so the length falls from 5 to 2 and the pointer lands on the 5. The
    // zero at the end is part of the value and stays.
    const uint8_t z[] = {0, 0, 0, 5, 0};
    const uint8_t* p = z;
    uint32_t n = 5;
    EccTrimLeadingZeros(&p, &n);
    EXPECT_EQ(2u, n);
    EXPECT_EQ(5, p[0]);
    // An all-zero number keeps one byte, 3 becoming 1, so the result is never empty.
    const uint8_t zeros[3] = {};
    p = zeros;
    n = 3;
    EccTrimLeadingZeros(&p, &n);
    EXPECT_EQ(1u, n);
}

/* --- ECDSA ---------------------------------------------------------------- */

/* The NIST CAVP and X9.62 prime-curve vectors of OpenSSL's ecdsatest.h: each
 * verifies, and signing with its k gives its r and s. SHA-224 has no HashId:
 * its digests go in prepared. */
TEST_F(EccSignatures, EcdsaVectorsOfOpenSslsTests)
{
    int run = 0, throughHash = 0;
    // Entries on curves without a library id are passed over. The totals at the end of the test
    // show that no others were lost.
    for (const auto& kat : ecdsa_cavs_kats) {
        int32_t id = EccCurveIdFromNid(kat.nid);
        if (id < 0)
            continue;
        SCOPED_TRACE(std::string("d=") + kat.d);
        Key key(EccNewKey((EccCurveId)id));
        const uint32_t kb = key->keyBytes;
        const Bytes msg = Hex(kat.msg);
        // d, r and s are brought to the key width because the library takes fixed-size buffers
        // without a length.
        const Bytes d = PadLeft(Hex(kat.d), kb);
        const Bytes q = Hex(kat.Q);
        // Drops the point's format byte, leaving X || Y as the library takes it.
        const Bytes xy(q.begin() + 1, q.end());
        Bytes want = PadLeft(Hex(kat.r), kb), s = PadLeft(Hex(kat.s), kb);
        want.insert(want.end(), s.begin(), s.end());
        // The digest is looked up by the entry's NID, which also covers SHA-224, so each entry can
        // be tested through the prepared-digest calls.
        const Bytes e = EcdsaNumber(Digest(EVP_get_digestbynid(kat.md_nid), msg), key->keyBits, kb);

        // The key holds neither d nor a point yet, so both calls have to work from the xy they are
        // given.
        EXPECT_EQ(CL_OK, EccVerifyDigestXY(key, xy.data(), e.data(), want.data()));
        EXPECT_EQ(CL_OK, EccVerifyDigestWithPoint(key, xy.data(), e.data(), want.data()));
        Bytes sig(2 * kb);
        {
            // With k fixed, r and s are fully determined, so signatures can be compared byte for
            // byte. Both signing calls, one with a key and one with only a curve id and d, must
            // give the published value.
            PinK pin(Hex(kat.k));
            ASSERT_EQ(CL_OK, EccSignDigestWithKey(key, d.data(), e.data(), sig.data()));
            EXPECT_EQ(ToHex(want), ToHex(sig));
            ASSERT_EQ(CL_OK, EccSignDigestWithD((EccCurveId)id, d.data(), e.data(), sig.data()));
            EXPECT_EQ(ToHex(want), ToHex(sig));
        }
        /* The key's own point after d*G. */
        ASSERT_EQ(CL_OK, EccSetPrivate(key, d.data(), 1));
        // EccVerify takes no point argument, so this passes only if EccSetPrivate worked out the
        // right point from d.
        EXPECT_EQ(CL_OK, EccVerify(key, e.data(), want.data()));

        // NID_sha224 falls through to HASH_ALG_NONE, which leaves out the calls that hash the
        // message themselves.
        HashId h = kat.md_nid == NID_sha1 ? HASH_ALG_SHA1 : kat.md_nid == NID_sha256 ? HASH_ALG_SHA256 :
                   kat.md_nid == NID_sha384 ? HASH_ALG_SHA384 : kat.md_nid == NID_sha512 ? HASH_ALG_SHA512 :
                   HASH_ALG_NONE;
        if (h != HASH_ALG_NONE) {
            EXPECT_EQ(CL_OK, EccVerifyWithPoint(key, xy.data(), h, msg.data(), (uint32_t)msg.size(),
                                                want.data()));
            PinK pin(Hex(kat.k));
            ASSERT_EQ(CL_OK, EccSignWithKey(key, d.data(), h, msg.data(), (uint32_t)msg.size(),
                                            sig.data()));
            EXPECT_EQ(ToHex(want), ToHex(sig));
            ++throughHash;
        }

        /* One changed byte anywhere fails. */
        for (size_t at : {(size_t)0, (size_t)kb - 1, (size_t)kb, (size_t)2 * kb - 1}) {
            Bytes bent = want;
            bent[at] ^= 0x10;
            EXPECT_EQ(CL_ERR_VERIFY_FAILED, EccVerifyDigestXY(key, xy.data(), e.data(), bent.data()));
        }
        Bytes be = e;
        be.back() ^= 1;
        EXPECT_EQ(CL_ERR_VERIFY_FAILED, EccVerifyDigestXY(key, xy.data(), be.data(), want.data()));
        ++run;
    }
    // Exact totals, so entries that silently drop out fail the test. Of the 241, 1 + 180 = 181
    // also went through the hashing calls and the other 60 through prepared digests only.
    EXPECT_EQ(241, run);
    EXPECT_EQ(1 + 3 * 4 * 15, throughHash); /* SHA-224 ones went in prepared only */
}

/* The Verify and DigestVerify entries of OpenSSL's evppkey_ecdsa.txt whose
 * keys are on the library's curves. */
TEST_F(EccSignatures, EcdsaEntriesOfEvpTestData)
{
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open("evppkey_ecdsa.txt")) << r.Error();
    // Keys by the name later stanzas use for them. The map owns them until the loop after the
    // reading frees them.
    std::map<std::string, EVP_PKEY*> keys;
    evp::Stanza s;
    int good = 0, bad = 0;
    while (r.Next(&s)) {
        // Keys are collected from every stanza before any is skipped, since a later Verify stanza
        // may name a key that came with a skipped one.
        for (const auto& p : s.pairs)
            if (!p.pem.empty())
                keys[p.value] = PemKey(p.pem, p.key == "PrivateKey");
        const std::string kind = s.Kind();
        const bool digestVerify = kind == "DigestVerify" || kind == "OneShotDigestVerify";
        if ((kind != "Verify" && !digestVerify) || s.Get("Availablein") == "fips") {
            r.Skip(s);
            continue;
        }
        // The two kinds put their names in opposite places. Verify has the key as its own value
        // and the digest in Ctrl, while DigestVerify has the digest as its own value and the key
        // under Key.
        std::string keyName = digestVerify ? s.Get("Key") : s.Algorithm();
        std::string mdName = digestVerify ? s.Algorithm() : s.Get("Ctrl");
        // "digest:SHA256" becomes "SHA256". Without a colon find gives npos, npos + 1 wraps to 0,
        // and the whole string is kept.
        if (!digestVerify)
            mdName = mdName.substr(mdName.find(':') + 1);
        const HashId h = mdName == "SHA1" ? HASH_ALG_SHA1 : mdName == "SHA256" ? HASH_ALG_SHA256 :
                         mdName == "SHA384" ? HASH_ALG_SHA384 : mdName == "SHA512" ? HASH_ALG_SHA512 :
                         HASH_ALG_NONE;
        // Looked up with count first, because operator[] alone would add a null entry for an
        // unknown name.
        EVP_PKEY* k = keys.count(keyName) ? keys[keyName] : nullptr;
        int nid = 0;
        Bytes xy;
        // Missing keys, digests without a HashId and curves the library lacks are recorded as
        // skipped, not failed. KeyBytesOfNid makes PointOf fail for an unsupported curve.
        if (!k || h == HASH_ALG_NONE || !PointOf(k, &nid, &xy, KeyBytesOfNid) ||
            EccCurveIdFromNid(nid) < 0) {
            r.Skip(s);
            continue;
        }
        SCOPED_TRACE(s.Where());
        Key key(EccNewKey((EccCurveId)EccCurveIdFromNid(nid)));
        const uint32_t kb = key->keyBytes;
        Bytes input, der;
        ASSERT_TRUE(s.Bytes("Input", &input) && s.Bytes("Output", &der));
        // An entry without a Result line is expected to verify.
        const bool wantGood = !s.Has("Result");
        Bytes raw = RawFromDer(der, kb);
        // Starts as a failure so that a signature which cannot be turned into raw r || s counts as
        // not verified, without calling the library.
        ClErrorCode rc = CL_ERR_VERIFY_FAILED;
        if (!raw.empty()) {
            if (digestVerify) {
                rc = EccVerifyWithPoint(key, xy.data(), h, input.data(), (uint32_t)input.size(),
                                        raw.data());
            } else {
                /* The input is the digest itself, as a number. */
                Bytes e = EcdsaNumber(input, key->keyBits, kb);
                // No hashing here, but the input still has to be cut and padded to the key width
                // as EccVerifyDigestXY expects.
                rc = EccVerifyDigestXY(key, xy.data(), e.data(), raw.data());
            }
        }
        EXPECT_EQ(wantGood ? CL_OK : CL_ERR_VERIFY_FAILED, rc);
        (wantGood ? good : bad)++;
        r.Ran();
    }
    // Checked before the counts, so a reading error is reported as itself and not as a wrong
    // total.
    ASSERT_TRUE(r.Error().empty()) << r.Error();
    for (auto& k : keys)
        EVP_PKEY_free(k.second);
    EXPECT_EQ(12, r.RanCount()) << r.Summary();
    EXPECT_EQ(6, good) << r.Summary();
    EXPECT_EQ(6, bad) << r.Summary();
}

/* Random messages signed by the library verify with OpenSSL's EVP, and
 * EVP's signatures with the library, on curves whose order is not a whole
 * number of bytes or is shorter or longer than the digest. */
TEST_F(EccSignatures, EcdsaCrossChecksWithOpenSsl)
{
    // A fixed seed and mt19937 give the same messages on each run, so a failing index can be
    // repeated. The keys and nonces still differ from run to run.
    const uint32_t seed = 1118;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 gen(seed);
    // Orders of 192, 225, 256 and 521 bits against digests of 160, 256 and 512 bits cover cutting,
    // padding and an exact fit.
    const struct { EccCurveId id; int nid; } curves[] = {
        {KEY_TYPE_ECC_SECP192K1, NID_secp192k1}, {KEY_TYPE_ECC_SECP224K1, NID_secp224k1},
        {KEY_TYPE_ECC_SECP256K1, NID_secp256k1}, {KEY_TYPE_ECC_P521, NID_secp521r1},
    };
    const struct { HashId id; const EVP_MD* (*md)(); } hashes[] = {
        {HASH_ALG_SHA1, EVP_sha1}, {HASH_ALG_SHA256, EVP_sha256}, {HASH_ALG_SHA512, EVP_sha512},
    };
    for (const auto& c : curves) {
        Key key(EccNewKey(c.id));
        const uint32_t kb = key->keyBytes;
        Bytes d(kb), xy(2 * kb);
        ASSERT_EQ(CL_OK, EccGenerate(key, d.data(), xy.data()));
        // The field width is passed separately because the slots in xy are kb wide and the field
        // can be narrower: 28 bytes in slots of 29 on secp224k1.
        EVP_PKEY* evp = EvpKey(c.nid, d, xy, EccFieldBytes(key->group));
        ASSERT_NE(nullptr, evp);
        for (const auto& h : hashes) {
            SCOPED_TRACE(std::to_string(c.nid) + "/" + EVP_MD_get0_name(h.md()));
            int cutNonZero = 0;
            for (int i = 0; i < 64; ++i) {
                // From 1 to 200 bytes. Zero is left out because EccDigest refuses an empty
                // message.
                Bytes msg(1 + gen() % 200);
                for (auto& b : msg)
                    b = (uint8_t)gen();
                Bytes md = Digest(h.md(), msg);
                // Counts the digests that are too long for the order and have a non-zero first
                // byte, so cutting from the wrong end would really change the number.
                if (8 * md.size() > key->keyBits && md[0] != 0)
                    ++cutNonZero;
                Bytes sig(2 * kb);
                ASSERT_EQ(CL_OK, EccSign(key, h.id, msg.data(), (uint32_t)msg.size(), sig.data()));
                // OpenSSL wants DER while the library gives r || s of fixed width, so each
                // signature is converted on its way across.
                EXPECT_EQ(1, EvpVerify(evp, h.md(), msg, false, DerFromRaw(sig))) << i;

                Bytes der;
                ASSERT_TRUE(EvpSign(evp, h.md(), msg, false, &der));
                Bytes raw = RawFromDer(der, kb);
                ASSERT_EQ(2 * kb, raw.size());
                EXPECT_EQ(CL_OK, EccVerifyWithPoint(key, xy.data(), h.id, msg.data(),
                                                    (uint32_t)msg.size(), raw.data())) << i;
                Bytes e(kb);
                // The same check in two steps: hash first, then verify with the key's own point.
                // It must agree with the single call above.
                ASSERT_EQ(CL_OK, EccDigest(key, nullptr, 0, h.id, msg.data(), (uint32_t)msg.size(), e.data()));
                EXPECT_EQ(CL_OK, EccVerify(key, e.data(), raw.data())) << i;
            }
            // Applies only where the digest is cut, so SHA-1 on 192 bits and SHA-512 on 521 bits
            // are left out. About 255 in 256 random digests start with a non-zero byte, so more
            // than 32 of 64 is an easy bound that still proves the case was reached.
            if (8 * EVP_MD_get_size(h.md()) > (int)key->keyBits) {
                EXPECT_GT(cutNonZero, 32);
            }
        }
        EVP_PKEY_free(evp);
    }
}

/* The library installs no EC key method: OpenSSL's own signatures stay DER. */
TEST_F(EccSignatures, OpenSslKeepsItsDerSignatures)
{
    Key key(EccNewKey(KEY_TYPE_ECC_P256));
    Bytes d(32), xy(64), sig(64);
    ASSERT_EQ(CL_OK, EccGenerate(key, d.data(), xy.data()));
    // The library signs first, so anything it might change in OpenSSL as a whole would already be
    // in place for the checks below.
    ASSERT_EQ(CL_OK, EccSign(key, HASH_ALG_SHA256, xy.data(), 64, sig.data()));
    EVP_PKEY* evp = EvpKey(NID_X9_62_prime256v1, d, xy, 32);
    ASSERT_NE(nullptr, evp);
    const Bytes msg = Text("after the library signed");
    Bytes der;
    ASSERT_TRUE(EvpSign(evp, EVP_sha256(), msg, false, &der));
    // 0x30 is the DER tag of a SEQUENCE. A raw r || s would have no such header.
    EXPECT_EQ(0x30, der[0]);
    // Converting to raw and back keeps the length, so the signature was DER in its shortest form.
    EXPECT_EQ(der.size(), DerFromRaw(RawFromDer(der, 32)).size());
    EXPECT_EQ(1, EvpVerify(evp, EVP_sha256(), msg, false, der));
    // get1 returns a reference of its own, freed separately from evp. It opens the older
    // ECDSA_sign interface, which is checked as well as EVP.
    EC_KEY* ec = EVP_PKEY_get1_EC_KEY(evp);
    ASSERT_NE(nullptr, ec);
    // ECDSA_size is the largest DER length. The real one comes back in len and the buffer is cut
    // to it before verifying.
    Bytes md = Digest(EVP_sha256(), msg), out(ECDSA_size(ec));
    unsigned int len = 0;
    ASSERT_EQ(1, ECDSA_sign(0, md.data(), 32, out.data(), &len, ec));
    out.resize(len);
    EXPECT_EQ(0x30, out[0]);
    EXPECT_EQ(1, ECDSA_verify(0, md.data(), 32, out.data(), (int)len, ec));
    EC_KEY_free(ec);
    EVP_PKEY_free(evp);
}

/* r and s outside [1, n - 1], wrong lengths, keys without a point. */
TEST_F(EccSignatures, BadSignaturesFail)
{
    for (EccCurveId id : {(EccCurveId)KEY_TYPE_ECC_P256, (EccCurveId)KEY_TYPE_ECC_SECP224K1,
                          (EccCurveId)KEY_TYPE_SM2}) {
        SCOPED_TRACE(id);
        Key key(EccNewKey(id));
        const uint32_t kb = key->keyBytes;
        Bytes d(kb), xy(2 * kb), e(kb, 0x5A), sig(2 * kb);
        ASSERT_EQ(CL_OK, EccGenerate(key, d.data(), xy.data()));
        ASSERT_EQ(CL_OK, EccSignDigest(key, e.data(), sig.data()));
        ASSERT_EQ(CL_OK, EccVerify(key, e.data(), sig.data()));
        Bytes n(kb);
        // The order itself as a fixed-width number: the smallest value past the allowed range.
        BN_bn2binpad(EC_GROUP_get0_order(key->group), n.data(), (int)kb);
        Bytes zero(kb, 0), big(kb, 0xFF);
        // 225 bits are one bit in the top byte and 28 full bytes, so the largest value is 01 FF
        // ... FF. A top byte of FF would set bits beyond the order's length and test something
        // else.
        if (kb == 29) {
            big[0] = 0x01; /* the largest 225-bit value */
        }
        const Bytes r(sig.begin(), sig.begin() + kb), s(sig.begin() + kb, sig.end());
        // Each case replaces one half of a good signature and keeps the other, so the failure
        // comes from the replaced half.
        const struct { const char* what; Bytes r, s; } cases[] = {
            {"r = 0", zero, s}, {"s = 0", r, zero}, {"r = n", n, s}, {"s = n", r, n},
            {"r max", big, s},  {"s max", r, big},
        };
        for (const auto& c : cases) {
            Bytes bent = c.r;
            bent.insert(bent.end(), c.s.begin(), c.s.end());
            EXPECT_EQ(CL_ERR_VERIFY_FAILED, EccVerify(key, e.data(), bent.data())) << c.what;
            EXPECT_EQ(CL_ERR_VERIFY_FAILED, EccVerifyDigestXY(key, xy.data(), e.data(), bent.data())) << c.what;
        }
        /* Raw forms: zero or odd lengths are errors (-1), never success. */
        const int8_t want = -1;
        // The raw calls have three results: 1 for good, 0 for bad and -1 for an error. A caller
        // must compare with 1, since -1 also counts as true in C++.
        if (id == KEY_TYPE_SM2) {
            EXPECT_EQ(want, Sm2VerifyRaw(e.data(), kb, sig.data(), 2 * kb - 1, key->key));
            EXPECT_EQ(want, Sm2VerifyRaw(e.data(), kb, sig.data(), 0, key->key));
            EXPECT_EQ(1, Sm2VerifyRaw(e.data(), kb, sig.data(), 2 * kb, key->key));
        } else {
            /* (These take the digest bytes as OpenSSL does, not as a number.) */
            Bytes raw(2 * kb);
            uint32_t len = 2 * kb;
            // Signs anew instead of reusing sig. With the 225-bit order OpenSSL drops the low 7
            // bits of these 29 bytes, while EccSignDigest takes them as a number, so the two sign
            // different values.
            ASSERT_EQ(1, EcdsaSignRaw(e.data(), kb, raw.data(), &len, nullptr, nullptr, key->key));
            EXPECT_EQ(2 * kb, len);
            EXPECT_EQ(1, EcdsaVerifyRaw(e.data(), kb, raw.data(), 2 * kb, key->key));
            EXPECT_EQ(want, EcdsaVerifyRaw(e.data(), kb, raw.data(), 2 * kb - 1, key->key));
            EXPECT_EQ(want, EcdsaVerifyRaw(e.data(), kb, raw.data(), 0, key->key));
            // len carries the room in and the size out. One byte too few gives 0 and sets the
            // length to 0, so the caller is not left with a size that was never written.
            uint32_t room = 2 * kb - 1;
            EXPECT_EQ(0, EcdsaSignRaw(e.data(), kb, sig.data(), &room, nullptr, nullptr, key->key));
            EXPECT_EQ(0u, room);
        }
        /* A key without its point cannot verify (OpenSSL's -1 is a failure). */
        ASSERT_EQ(CL_OK, EccSetPrivate(key, d.data(), 0));
        // EccSetPrivate with 0 loads d without working out the point. The same signature verified
        // above, so the missing point is the only reason for the failure.
        EXPECT_EQ(CL_ERR_VERIFY_FAILED, EccVerify(key, e.data(), sig.data()));
        /* A point of the wrong curve or with a set cut-off byte. */
        Bytes off = xy;
        // Changing the lowest bit of Y moves the point off the curve. That is reported as a bad
        // parameter, distinct from a signature that does not match.
        off.back() ^= 1;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, EccVerifyDigestXY(key, off.data(), e.data(), sig.data()));
        if (kb == 29) {
            // On this curve the first byte of each 29-byte slot lies outside the 28-byte field and
            // must be zero. A set byte is refused rather than quietly dropped.
            Bytes cut = xy;
            cut[0] = 1;
            EXPECT_EQ(CL_ERR_INVALID_PARAM, EccVerifyDigestXY(key, cut.data(), e.data(), sig.data()));
            EXPECT_EQ(nullptr, EccNewPublicEcKey(key->group, cut.data(), kb, nullptr));
        }
        EXPECT_EQ(CL_ERR_INVALID_PARAM, EccVerify(key, nullptr, sig.data()));
        EXPECT_EQ(CL_ERR_INVALID_PARAM, EccVerify(key, e.data(), nullptr));
        EXPECT_EQ(CL_ERR_INVALID_PARAM, EccSignDigest(key, nullptr, sig.data()));
        EXPECT_EQ(CL_ERR_INVALID_PARAM, EccSignDigest(nullptr, e.data(), sig.data()));
        EXPECT_EQ(CL_ERR_INVALID_PARAM, EccVerifyDigestXY(key, nullptr, e.data(), sig.data()));
        // A width one byte short of the field: 31 for 32. For the 29-byte key it is 27, because 28
        // is that curve's real field width.
        EXPECT_EQ(nullptr, EccNewPublicEcKey(key->group, xy.data(), kb - 1 - (kb == 29), nullptr));
    }
    /* A key without d cannot sign. */
    Key none(EccNewKey(KEY_TYPE_ECC_P256));
    Bytes e(32, 1), sig(64);
    // A valid key object without d is bad data, while a null argument is a bad parameter. The SM2
    // path keeps the same distinction.
    EXPECT_EQ(CL_ERR_BAD_DATA, EccSignDigest(none, e.data(), sig.data()));
    Key sm2(EccNewKey(KEY_TYPE_SM2));
    EXPECT_EQ(CL_ERR_BAD_DATA, EccSignDigest(sm2, e.data(), sig.data()));
    Bytes d(32, 1);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccSignDigestWithD(KEY_TYPE_ECC_EXPLICIT, d.data(), e.data(), sig.data()));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccSignDigestWithD(KEY_TYPE_ECC_P256, nullptr, e.data(), sig.data()));
    // A null key gives size 0 instead of an error code, as the function returns a size.
    EXPECT_EQ(0u, EccSignatureSize(nullptr));
}

/* --- SM2 ------------------------------------------------------------------- */

/* GB/T 32918.5's example: the recommended curve, the default id, the key
 * d = 3945208F..., "message digest" (also in OpenSSL's sm2_internal_test.c). */
const char kSm2D[] = "3945208F7B2144B13F36E38AC6D39F95889393692860B51A42FB81EF4DF7C5B8";
// X then Y, 32 bytes each. The hex letters in these constants are upper case because they are
// compared as text with what ToHex returns.
const char kSm2XY[] = "09F9DF311E5421A150DD7D161E4BC5C672179FAD1833FC076BB08FF356F35020"
                      "CCEA490CE26775A52DC6EA718CC1AA600AED05FBF35E084A6632F6072DA9AD13";
// Z is the SM3 hash over the signer's id, the curve parameters and the public point.
const char kSm2Z[] = "B2E14C5C79C6DF5B85F4FE7ED8DB7A262B9DA7E07CCB0EA9F4747B8CCDA8A4F3";
// e = SM3(Z || message), the number that is actually signed.
const char kSm2E[] = "F0B43E94BA45ACCAACE692ED534382EB17E6AB5A19CE7B31F4486FDFC0D28640";
const char kSm2K[] = "59276E27D506861A16680F3AD9C02DCCEF3CC1FA3CDBE4CE6D54B80DEAC1BC21";
// r in the first 32 bytes, s in the last 32, for the key, e and k above.
const char kSm2Sig[] = "F5A03B0648D2C4630EEAC513E1BB81A15944DA3827D5B74143AC7EACEEE720B3"
                       "B1B6AA29DF212FD8763182BC0D421CA1BB9038FD1F7F42D4840B69C485BBC1AA";

TEST_F(EccSignatures, Sm2StandardExample)
{
    const Bytes d = Hex(kSm2D), xy = Hex(kSm2XY), msg = Text("message digest");
    Bytes z(32), e(32), sig(64);
    // Leaving the id out and passing the default id must give the same Z.
    ASSERT_EQ(CL_OK, Sm2ComputeZFromXY(nullptr, xy.data(), z.data()));
    EXPECT_EQ(kSm2Z, ToHex(z));
    ASSERT_EQ(CL_OK, Sm2ComputeZFromXY("", xy.data(), z.data()));
    EXPECT_EQ(kSm2Z, ToHex(z));
    ASSERT_EQ(CL_OK, Sm2ComputeZFromXY(kDefaultId, xy.data(), z.data()));
    EXPECT_EQ(kSm2Z, ToHex(z));
    ASSERT_EQ(CL_OK, Sm2HashForSign(xy.data(), 1, msg.data(), (uint32_t)msg.size(), e.data()));
    EXPECT_EQ(kSm2E, ToHex(e));

    Key key(EccNewKey(KEY_TYPE_SM2));
    ASSERT_EQ(CL_OK, EccSetPrivate(key, d.data(), 1));
    Bytes viaKey(32);
    // With no point passed, Z comes from the key's own point, which EccSetPrivate has just worked
    // out from d.
    ASSERT_EQ(CL_OK, EccDigest(key, nullptr, 1, HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), viaKey.data()));
    EXPECT_EQ(kSm2E, ToHex(viaKey));
    // The flag at 0 leaves Z out even though a point is given, so the result is plain SM3 of the
    // message.
    ASSERT_EQ(CL_OK, EccDigest(key, xy.data(), 0, HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), viaKey.data()));
    EXPECT_EQ(ToHex(Digest(EVP_sm3(), msg)), ToHex(viaKey));

    {
        // Three routes to the same signature: a prepared e with the key, a prepared e with d
        // alone, and the whole message, where the library has to find Z and e itself.
        PinK pin(Hex(kSm2K));
        ASSERT_EQ(CL_OK, EccSignDigest(key, e.data(), sig.data()));
        EXPECT_EQ(kSm2Sig, ToHex(sig));
        ASSERT_EQ(CL_OK, EccSignDigestWithD(KEY_TYPE_SM2, d.data(), e.data(), sig.data()));
        EXPECT_EQ(kSm2Sig, ToHex(sig));
        ASSERT_EQ(CL_OK, EccSign(key, HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), sig.data()));
        EXPECT_EQ(kSm2Sig, ToHex(sig));
    }
    const Bytes want = Hex(kSm2Sig);
    EXPECT_EQ(CL_OK, EccVerify(key, e.data(), want.data()));
    EXPECT_EQ(CL_OK, EccVerifyDigestXY(key, xy.data(), e.data(), want.data()));
    EXPECT_EQ(CL_OK, EccVerifyWithPoint(key, xy.data(), HASH_ALG_SM3, msg.data(),
                                        (uint32_t)msg.size(), want.data()));
    for (size_t at : {0u, 31u, 32u, 63u}) {
        Bytes bent = want;
        bent[at] ^= 0x01;
        EXPECT_EQ(CL_ERR_VERIFY_FAILED, EccVerify(key, e.data(), bent.data())) << at;
    }
    Bytes be = e;
    be[7] ^= 0x80;
    EXPECT_EQ(CL_ERR_VERIFY_FAILED, EccVerify(key, be.data(), want.data()));
    /* Over SM3(M) alone it does not verify. */
    Bytes plain = Digest(EVP_sm3(), msg);
    EXPECT_EQ(CL_ERR_VERIFY_FAILED, EccVerify(key, plain.data(), want.data()));

    /* s = n: bad (0), not an error; t = r + s = n: bad. */
    Bytes n(32);
    // The order n is needed twice: as an s just out of range, and below to build an s that makes t
    // zero.
    BN_bn2binpad(EC_GROUP_get0_order(key->group), n.data(), 32);
    Bytes sn(want.begin(), want.begin() + 32);
    sn.insert(sn.end(), n.begin(), n.end());
    EXPECT_EQ(0, Sm2VerifyRaw(e.data(), 32, sn.data(), 64, key->key));
    BIGNUM* nb = BN_bin2bn(n.data(), 32, nullptr);
    BIGNUM* rb = BN_bin2bn(want.data(), 32, nullptr);
    // s = n - r lies in the allowed range by itself, but r + s is then n, so t = (r + s) mod n is
    // 0. A range check on r and s alone would let it through to the point arithmetic.
    BN_sub(nb, nb, rb);
    Bytes rt(want.begin(), want.begin() + 32), tail(32);
    BN_bn2binpad(nb, tail.data(), 32);
    rt.insert(rt.end(), tail.begin(), tail.end());
    EXPECT_EQ(0, Sm2VerifyRaw(e.data(), 32, rt.data(), 64, key->key));
    BN_free(nb);
    BN_free(rb);
    EXPECT_EQ(-1, Sm2VerifyRaw(e.data(), 32, want.data(), 63, key->key));
}

/* A key pair loaded with EccSignWithKey must sign over its own Z, not that
 * of a point left from an earlier pair. */
TEST_F(EccSignatures, Sm2SignWithKeyTakesZOfItsOwnPoint)
{
    Key key(EccNewKey(KEY_TYPE_SM2));
    Bytes d1(32), p1(64), d2(32), p2(64), sig(64);
    ASSERT_EQ(CL_OK, EccGenerate(key, d1.data(), p1.data()));
    ASSERT_EQ(CL_OK, EccGenerate(key, d2.data(), p2.data()));
    ASSERT_EQ(CL_OK, EccSetPrivate(key, d1.data(), 1)); /* the key now holds p1 */
    const Bytes msg = Text("signed with the second key");
    // The key still holds p1 while d2 is passed in. If Z were taken from the old point, e would be
    // another number and the check against p2 on the next line would fail.
    ASSERT_EQ(CL_OK, EccSignWithKey(key, d2.data(), HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), sig.data()));
    EXPECT_EQ(CL_OK, EccVerifyWithPoint(key, p2.data(), HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), sig.data()));

    /* Elsewhere d is loaded without a point: none is left over. */
    Key p256(EccNewKey(KEY_TYPE_ECC_P256));
    Bytes a(32), pa(64), b(32), pb(64), s(64);
    ASSERT_EQ(CL_OK, EccGenerate(p256, a.data(), pa.data()));
    ASSERT_EQ(CL_OK, EccGenerate(p256, b.data(), pb.data()));
    ASSERT_EQ(CL_OK, EccSignWithKey(p256, a.data(), HASH_ALG_SHA256, msg.data(), (uint32_t)msg.size(), s.data()));
    // The point of the earlier pair must be gone after signing, or the key would hold one pair's d
    // beside another pair's point. Verifying therefore needs the point passed in.
    EXPECT_EQ(nullptr, EC_KEY_get0_public_key(p256->key));
    EXPECT_EQ(CL_OK, EccVerifyWithPoint(p256, pa.data(), HASH_ALG_SHA256, msg.data(), (uint32_t)msg.size(), s.data()));
}

TEST_F(EccSignatures, Sm2ZIdLimits)
{
    const Bytes xy = Hex(kSm2XY);
    // This EC_KEY has the curve but no point yet, and Sm2ComputeZ needs one, so it is set by hand.
    EC_KEY* ec = EccNewSm2EcKey();
    ASSERT_NE(nullptr, ec);
    EC_POINT* pt = EccPointFromCoords(EC_KEY_get0_group(ec), xy.data(), 32, nullptr);
    ASSERT_EQ(1, EC_KEY_set_public_key(ec, pt));
    // EC_KEY_set_public_key copies the point, so it can be freed straight away.
    EC_POINT_free(pt);
    Bytes z(32), other(32);
    // One byte over the limit. Z covers the id's length in bits as a 16-bit number: 8190 * 8 =
    // 65520 fits, and 8191 is refused although 65528 would fit too.
    std::string id(8191, 'A');
    EXPECT_EQ(1, Sm2ComputeZ(ec, (const uint8_t*)id.data(), 8190, z.data()));
    EXPECT_EQ(0, Sm2ComputeZ(ec, (const uint8_t*)id.data(), 8191, other.data()));
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2ComputeZFromXY(id.c_str(), xy.data(), other.data()));
    id.resize(8190);
    // The longest id allowed gives the same Z through the C string call as through the call with a
    // length.
    ASSERT_EQ(CL_OK, Sm2ComputeZFromXY(id.c_str(), xy.data(), other.data()));
    EXPECT_EQ(z, other);
    /* Default id: null or length 0. */
    EXPECT_EQ(1, Sm2ComputeZ(ec, nullptr, 0, z.data()));
    EXPECT_EQ(kSm2Z, ToHex(z));
    // Length 0 selects the default id whatever the pointer holds, so the "x" is not used.
    EXPECT_EQ(1, Sm2ComputeZ(ec, (const uint8_t*)"x", 0, z.data()));
    EXPECT_EQ(kSm2Z, ToHex(z));
    /* The draft's id "ALICE123@YAHOO.COM" gives another Z. */
    EXPECT_EQ(1, Sm2ComputeZ(ec, (const uint8_t*)"ALICE123@YAHOO.COM", 18, z.data()));
    EXPECT_NE(kSm2Z, ToHex(z));
    EC_KEY_free(ec);

    Bytes bent = xy;
    bent.back() ^= 1;
    // A point off the curve is bad data here, unlike in EccVerifyDigestXY, which reports it as a
    // bad parameter.
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2ComputeZFromXY(nullptr, bent.data(), z.data()));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2ComputeZFromXY(nullptr, nullptr, z.data()));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2HashForSign(nullptr, 1, z.data(), 1, z.data()));
    // Sm2ComputeZ answers 1 or 0 and not a ClErrorCode, so its results must not be compared with
    // CL_OK.
    EXPECT_EQ(0, Sm2ComputeZ(nullptr, nullptr, 0, z.data()));
}

/* The SM3 Verify entries of evppkey_sm2.txt (input = e), and signatures
 * both ways with OpenSSL's EVP under the default id. */
TEST_F(EccSignatures, Sm2WithOpenSsl)
{
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open("evppkey_sm2.txt")) << r.Error();
    std::map<std::string, EVP_PKEY*> keys;
    evp::Stanza s;
    while (r.Next(&s)) {
        for (const auto& p : s.pairs)
            if (!p.pem.empty())
                keys[p.value] = PemKey(p.pem, p.key == "PrivateKey");
        // Only entries with a ready digest are used, so their input goes in as e and no id or Z
        // takes part.
        if (s.Kind() != "Verify" || s.Get("Ctrl") != "digest:SM3") {
            r.Skip(s);
            continue;
        }
        SCOPED_TRACE(s.Where());
        int nid = 0;
        Bytes xy, e, der;
        ASSERT_TRUE(keys.count(s.Algorithm()));
        ASSERT_TRUE(PointOf(keys[s.Algorithm()], &nid, &xy, KeyBytesOfNid));
        ASSERT_EQ(NID_sm2, nid);
        ASSERT_TRUE(s.Bytes("Input", &e) && s.Bytes("Output", &der));
        Key key(EccNewKey(KEY_TYPE_SM2));
        Bytes raw = RawFromDer(der, 32);
        ASSERT_EQ(64u, raw.size());
        EXPECT_EQ(CL_OK, EccVerifyDigestXY(key, xy.data(), e.data(), raw.data()));
        // One changed bit in r shows that the pass just before did depend on the signature.
        raw[5] ^= 1;
        EXPECT_EQ(CL_ERR_VERIFY_FAILED, EccVerifyDigestXY(key, xy.data(), e.data(), raw.data()));
        r.Ran();
    }
    ASSERT_TRUE(r.Error().empty()) << r.Error();
    for (auto& k : keys)
        EVP_PKEY_free(k.second);
    EXPECT_EQ(2, r.RanCount()) << r.Summary();

    Key key(EccNewKey(KEY_TYPE_SM2));
    Bytes d(32), xy(64);
    ASSERT_EQ(CL_OK, EccGenerate(key, d.data(), xy.data()));
    // OpenSSL gets the same key pair, so each side can check what the other one signed.
    EVP_PKEY* evp = EvpKey(NID_sm2, d, xy, 32);
    ASSERT_NE(nullptr, evp);
    std::mt19937 gen(32918);
    for (int i = 0; i < 16; ++i) {
        Bytes msg(1 + gen() % 100), sig(64), der;
        for (auto& b : msg)
            b = (uint8_t)gen();
        ASSERT_EQ(CL_OK, EccSign(key, HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), sig.data()));
        // Here both sides hash the message themselves, so they must agree on the default id and on
        // Z as well as on the signature.
        EXPECT_EQ(1, EvpVerify(evp, EVP_sm3(), msg, true, DerFromRaw(sig))) << i;
        ASSERT_TRUE(EvpSign(evp, EVP_sm3(), msg, true, &der));
        Bytes raw = RawFromDer(der, 32);
        EXPECT_EQ(CL_OK, EccVerifyWithPoint(key, xy.data(), HASH_ALG_SM3, msg.data(),
                                            (uint32_t)msg.size(), raw.data())) << i;
    }
    /* Two signatures of one digest differ (fresh k) and both verify. */
    Bytes e(32, 0x42), s1(64), s2(64);
    ASSERT_EQ(CL_OK, EccSignDigest(key, e.data(), s1.data()));
    ASSERT_EQ(CL_OK, EccSignDigest(key, e.data(), s2.data()));
    EXPECT_NE(s1, s2);
    EXPECT_EQ(CL_OK, EccVerify(key, e.data(), s1.data()));
    EXPECT_EQ(CL_OK, EccVerify(key, e.data(), s2.data()));
    EVP_PKEY_free(evp);
}

std::string FixturePath(const char* name)
{
    // The root is joined without a separator, so BuildRoot has to end in one.
    return test_files::BuildRoot() + "tests\\data\\eccsig\\" + name;
}

// Gives an empty string for a file that cannot be opened, so callers have to check the content or
// what they parse from it.
std::string ReadAll(const char* name)
{
    // Binary mode, because text mode on Windows would change line ends and so alter both the
    // signed message and the DER bytes.
    std::ifstream f(FixturePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

/* Signatures the host openssl tool made (openssl dgst -sm3 -sigopt distid:...). */
TEST_F(EccSignatures, SignaturesOfTheOpensslTool)
{
    const std::string msgText = ReadAll("msg.txt");
    ASSERT_FALSE(msgText.empty());
    const Bytes msg = Text(msgText);
    // The false rows reuse a real signature with one thing wrong, the id in one and the hash in
    // the other, so they test what is being signed and not a broken file.
    const struct { const char* pub; const char* sig; HashId hash; bool good; } cases[] = {
        {"sm2_pub.pem", "sm2_default_id.sig", HASH_ALG_SM3, true},
        {"sm2_pub.pem", "sm2_alice_id.sig", HASH_ALG_SM3, false}, /* another id's Z */
        {"k1_pub.pem", "k1_sha256.sig", HASH_ALG_SHA256, true},
        {"k1_pub.pem", "k1_sha256.sig", HASH_ALG_SHA1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        EVP_PKEY* k = PemKey(ReadAll(c.pub), false);
        ASSERT_NE(nullptr, k);
        int nid = 0;
        Bytes xy;
        ASSERT_TRUE(PointOf(k, &nid, &xy, KeyBytesOfNid));
        // The curve comes from the public key file itself, so a new row in the table needs no
        // curve of its own.
        Key key(EccNewKey((EccCurveId)EccCurveIdFromNid(nid)));
        ASSERT_NE(nullptr, key.k);
        std::string der = ReadAll(c.sig);
        Bytes raw = RawFromDer(Bytes(der.begin(), der.end()), key->keyBytes);
        // Makes sure the rows expected to fail do so in the verification and not already in the
        // conversion from DER.
        ASSERT_FALSE(raw.empty());
        EXPECT_EQ(c.good ? CL_OK : CL_ERR_VERIFY_FAILED,
                  EccVerifyWithPoint(key, xy.data(), c.hash, msg.data(), (uint32_t)msg.size(), raw.data()));
        if (std::string(c.sig) == "sm2_alice_id.sig") {
            /* With that id's Z it verifies. */
            EC_KEY* ec = EccNewPublicEcKey(key->group, xy.data(), 32, nullptr);
            Bytes z(32), e(32);
            // EccVerifyWithPoint takes no id, so for another one the steps are done by hand: Z for
            // that id, then e = SM3(Z || message), then the raw check. It shows that the failure
            // above came from the id alone.
            ASSERT_EQ(1, Sm2ComputeZ(ec, (const uint8_t*)"ALICE123@YAHOO.COM", 18, z.data()));
            Bytes zm = z;
            zm.insert(zm.end(), msg.begin(), msg.end());
            e = Digest(EVP_sm3(), zm);
            EXPECT_EQ(1, Sm2VerifyRaw(e.data(), 32, raw.data(), 64, ec));
            EC_KEY_free(ec);
        }
        EVP_PKEY_free(k);
    }
}

} // namespace
