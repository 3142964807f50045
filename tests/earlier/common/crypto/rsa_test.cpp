// The earlier library's key record and RSA raw operations against OpenSSL's
// unpadded RSA in the same process, and the signature-tail check on blocks
// signed by a low-exponent key.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "common/base/lifecycle.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/rsa.h"
#include "earlier_crypto_support.h"

using namespace earlier_test;

namespace {

// One generated key held twice: as OpenSSL's pkey and as big-endian byte fields of fixed width,
// the form the raw operations take. n and d fill the modulus length, e takes 4 bytes, and p, q,
// dP, dQ and qInv take half the modulus length each. Copying a Key copies only the pkey pointer,
// so it is freed in one place, the suite's teardown.
struct Key {
    uint32_t bytes = 0;
    Bytes n, e, d, p, q, dP, dQ, qInv;
    EVP_PKEY* pkey = nullptr;
};

// Takes one number out of the OpenSSL key, padded with leading zeros to len bytes. BN_bn2binpad
// returns -1 for a number that does not fit, so a wrong field width fails here and not later in a
// comparison.
Bytes BnParam(EVP_PKEY* k, const char* name, uint32_t len)
{
    BIGNUM* b = nullptr;
    Bytes out(len);
    EXPECT_EQ(EVP_PKEY_get_bn_param(k, name, &b), 1);
    EXPECT_EQ(BN_bn2binpad(b, out.data(), (int)len), (int)len);
    BN_clear_free(b);
    return out;
}

// The exponent goes in as a number and comes out as 4 bytes: 65537 becomes 00 01 00 01 and 3
// becomes 00 00 00 03.
Key MakeKey(unsigned bits, unsigned e)
{
    Key k;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    BIGNUM* be = BN_new();
    BN_set_word(be, e);
    EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, (int)bits), 1);
    // The set1 call does not take be over, so it is freed here after key generation.
    EXPECT_EQ(EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, be), 1);
    EXPECT_EQ(EVP_PKEY_keygen(ctx, &k.pkey), 1);
    BN_free(be);
    EVP_PKEY_CTX_free(ctx);
    k.bytes = bits / 8;
    k.n = BnParam(k.pkey, OSSL_PKEY_PARAM_RSA_N, k.bytes);
    k.e = BnParam(k.pkey, OSSL_PKEY_PARAM_RSA_E, 4);
    k.d = BnParam(k.pkey, OSSL_PKEY_PARAM_RSA_D, k.bytes);
    k.p = BnParam(k.pkey, OSSL_PKEY_PARAM_RSA_FACTOR1, k.bytes / 2);
    k.q = BnParam(k.pkey, OSSL_PKEY_PARAM_RSA_FACTOR2, k.bytes / 2);
    k.dP = BnParam(k.pkey, OSSL_PKEY_PARAM_RSA_EXPONENT1, k.bytes / 2);
    k.dQ = BnParam(k.pkey, OSSL_PKEY_PARAM_RSA_EXPONENT2, k.bytes / 2);
    k.qInv = BnParam(k.pkey, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, k.bytes / 2);
    return k;
}

// OpenSSL's unpadded operation: public (encrypt) or private (decrypt).
Bytes OsslRaw(const Key& k, bool priv, const Bytes& in)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(k.pkey, nullptr);
    Bytes out(k.bytes);
    size_t len = out.size();
    EXPECT_EQ(priv ? EVP_PKEY_decrypt_init(ctx) : EVP_PKEY_encrypt_init(ctx), 1);
    // Padding can be chosen only after the init call. Without padding OpenSSL wants an input of
    // exactly the modulus length, so callers pass k.bytes bytes, leading zeros included.
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING), 1);
    int ok = priv ? EVP_PKEY_decrypt(ctx, out.data(), &len, in.data(), in.size())
                  : EVP_PKEY_encrypt(ctx, out.data(), &len, in.data(), in.size());
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(len, out.size());
    EVP_PKEY_CTX_free(ctx);
    return out;
}

// A random number below n.
Bytes Below(const Key& k)
{
    Bytes x(k.bytes);
    RAND_bytes(x.data(), (int)x.size());
    // Reducing the first byte below n's first byte keeps the whole number below n, whatever
    // follows. With n[0] = C5 the remainder by C4 is at most C3. The test for n[0] > 1 keeps the
    // divisor from being zero.
    x[0] = (uint8_t)(k.n[0] > 1 ? x[0] % (k.n[0] - 1) : 0);
    return x;
}

Bytes Public(const Key& k, const Bytes& in, ClErrorCode* rc = nullptr)
{
    // The CC fill makes bytes the library leaves unwritten show up when the result is compared.
    Bytes out(k.bytes, 0xCC);
    ClErrorCode r = RsaPublicRaw(k.bytes, k.n.data(), k.e.data(), (uint32_t)k.e.size(), in.data(), out.data());
    if (rc)
        *rc = r;
    else
        EXPECT_EQ(r, 0u);
    return out;
}

// The private operation from the CRT parts, without n or d. The signature test also uses it to
// sign blocks that are already formatted.
Bytes Crt(const Key& k, const Bytes& in)
{
    Bytes out(k.bytes, 0xCC);
    EXPECT_EQ(RsaPrivateRawCrt(k.bytes, k.p.data(), k.q.data(), k.dP.data(), k.dQ.data(), k.qInv.data(),
                               in.data(), out.data()), 0u);
    return out;
}

// The keys are made once for the suite, as RSA key generation is slow, and the tests share them. A
// test that needs changed parts works on copies.
class EarlierRsa : public ::testing::Test {
protected:
    // Tests pick keys by index: 0 is the ordinary 1024-bit key, and 2 is the e = 3 key the
    // signature test depends on.
    static void SetUpTestSuite()
    {
        ASSERT_EQ(LibInit(), 0u);
        keys_[0] = MakeKey(1024, 65537);
        keys_[1] = MakeKey(2048, 65537);
        keys_[2] = MakeKey(1024, 3);
    }
    static void TearDownTestSuite()
    {
        // EVP_PKEY_free ignores null, so this also holds when LibInit failed and no key was made.
        for (Key& k : keys_)
            EVP_PKEY_free(k.pkey);
        LibCleanup();
    }
    static Key keys_[3];
};
Key EarlierRsa::keys_[3];

// Pins the record's binary layout. sm2.d at 72 leaves 64 bytes from sm2.x at 8, room for two
// 32-byte coordinates. The last check shows that the record ends with qInv, with no padding after
// it.
TEST(EarlierKeyBlob, RecordLayout)
{
    EXPECT_EQ(sizeof(KeyBlob), 1420u);
    EXPECT_EQ(offsetof(KeyBlob, sm2.x), 8u);
    EXPECT_EQ(offsetof(KeyBlob, sm2.d), 72u);
    EXPECT_EQ(offsetof(KeyBlob, rsa.e), 12u);
    EXPECT_EQ(offsetof(KeyBlob, rsa.qInv) + KEY_BLOB_RSA_HALF_MAX, 1420u);
}

TEST_F(EarlierRsa, RawOperationsEqualOpenSslUnpadded)
{
    for (const Key& k : keys_) {
        // Round 0 takes the input zero, round 1 the input one, and the later rounds random numbers
        // below n.
        for (int round = 0; round < 4; round++) {
            Bytes x = round == 0 ? Bytes(k.bytes, 0) : Below(k);
            if (round == 1)
                x = Bytes(k.bytes, 0), x.back() = 1;
            EXPECT_EQ(ToHex(Public(k, x)), ToHex(OsslRaw(k, false, x))) << k.bytes << " " << round;
            // OpenSSL's private result is the reference for both private forms, the CRT one and
            // the one from n and d.
            Bytes m = OsslRaw(k, true, x);
            EXPECT_EQ(ToHex(Crt(k, x)), ToHex(m));
            Bytes nd(k.bytes, 0xCC);
            EXPECT_EQ(RsaPrivateRawNd(k.bytes, k.n.data(), k.d.data(), x.data(), nd.data()), 0u);
            EXPECT_EQ(ToHex(nd), ToHex(m));
        }
    }
}

TEST_F(EarlierRsa, WholeExponentIsUsed)
{
    const Key& k = keys_[0];
    Bytes x = Below(k);
    // 65537 with leading zeros gives the same as 00 01 00 01.
    Bytes padded = Hex("00000000000000010001");
    Bytes out(k.bytes);
    // Ten exponent bytes: code that took just the first four would see zero.
    ASSERT_EQ(RsaPublicRaw(k.bytes, k.n.data(), padded.data(), (uint32_t)padded.size(), x.data(), out.data()), 0u);
    EXPECT_EQ(ToHex(out), ToHex(OsslRaw(k, false, x)));
    // An exponent over 32 bits against OpenSSL's BN_mod_exp.
    Bytes big = Hex("0100000000000000000001");
    // This exponent is 2^80 + 1. Cut to its low 32 bits it would be 1, and the output would simply
    // equal x, so the comparison shows whether the upper bytes count.
    ASSERT_EQ(RsaPublicRaw(k.bytes, k.n.data(), big.data(), (uint32_t)big.size(), x.data(), out.data()), 0u);
    BIGNUM *bx = BN_bin2bn(x.data(), (int)x.size(), nullptr), *be = BN_bin2bn(big.data(), (int)big.size(), nullptr);
    BIGNUM *bn = BN_bin2bn(k.n.data(), (int)k.n.size(), nullptr), *r = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    ASSERT_EQ(BN_mod_exp(r, bx, be, bn, ctx), 1);
    Bytes want(k.bytes);
    BN_bn2binpad(r, want.data(), (int)want.size());
    EXPECT_EQ(ToHex(out), ToHex(want));
    BN_free(bx), BN_free(be), BN_free(bn), BN_free(r), BN_CTX_free(ctx);
}

TEST_F(EarlierRsa, RefusedArgumentsWriteNothing)
{
    const Key& k = keys_[0];
    // The 512-byte output is longer than any length tried here, so a write past the stated length
    // is caught as well.
    Bytes x = Below(k), out(512, 0xCC), n = k.n;
    const uint8_t* e = k.e.data();
    // Expected codes for the public and private operations at one length. At 127 the public one
    // reads the first 127 bytes of n and of x, and x is still the smaller because Below keeps its
    // first byte under n's. The private one needs an even length, since each prime takes half.
    struct Case {
        uint32_t bytes;
        Bytes in;
        ClErrorCode pub, priv;
    } cases[] = {
        {k.bytes, k.n, CL_ERR_BAD_DATA, CL_ERR_BAD_DATA},                   // input equal to n
        {k.bytes, Bytes(k.bytes, 0xFF), CL_ERR_BAD_DATA, CL_ERR_BAD_DATA},  // input above n
        {0, x, CL_ERR_INVALID_PARAM, CL_ERR_INVALID_PARAM},
        {257, Bytes(257, 0), CL_ERR_INVALID_PARAM, CL_ERR_INVALID_PARAM},
        {k.bytes - 1, x, 0, CL_ERR_INVALID_PARAM},                          // odd: private refuses
    };
    for (const Case& c : cases) {
        Bytes nn = n;
        // Stretched so that a case naming 257 bytes stays inside the arrays.
        nn.resize(512, 0);
        Bytes in = c.in;
        in.resize(512, 0);
        out.assign(512, 0xCC);
        EXPECT_EQ(RsaPublicRaw(c.bytes, nn.data(), e, 4, in.data(), out.data()), c.pub) << c.bytes;
        // The 127-byte case succeeds and fills the output, so only refusals are checked for an
        // untouched buffer.
        if (c.pub != 0) {
            EXPECT_EQ(out, Bytes(512, 0xCC));
        }
        // Filled again because a successful public call has just written here.
        out.assign(512, 0xCC);
        Bytes p = k.p, q = k.q, dp = k.dP, dq = k.dQ, qi = k.qInv, d = k.d;
        for (Bytes* b : {&p, &q, &dp, &dq, &qi, &d})
            b->resize(512, 0);
        EXPECT_EQ(RsaPrivateRawCrt(c.bytes, p.data(), q.data(), dp.data(), dq.data(), qi.data(), in.data(),
                                   out.data()), c.priv) << c.bytes;
        EXPECT_EQ(RsaPrivateRawNd(c.bytes, nn.data(), d.data(), in.data(), out.data()), c.priv) << c.bytes;
        // One check covers both private calls, as neither may write in any of the cases.
        EXPECT_EQ(out, Bytes(512, 0xCC));
    }
    // The exponent length must be between 1 and 256. A zero exponent of valid length is a
    // different refusal, CL_ERR_BAD_DATA.
    EXPECT_EQ(RsaPublicRaw(k.bytes, k.n.data(), e, 0, x.data(), out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPublicRaw(k.bytes, k.n.data(), e, 257, x.data(), out.data()), CL_ERR_INVALID_PARAM);
    Bytes zeroE(4, 0);
    EXPECT_EQ(RsaPublicRaw(k.bytes, k.n.data(), zeroE.data(), 4, x.data(), out.data()), CL_ERR_BAD_DATA);
    EXPECT_EQ(RsaPublicRaw(k.bytes, nullptr, e, 4, x.data(), out.data()), CL_ERR_INVALID_PARAM);
}

// Blocks signed with the e = 3 key: only the exact PKCS#1 form passes.
TEST_F(EarlierRsa, VerifyTailTakesOnlyTheExactBlock)
{
    const Key& k = keys_[2];
    // A SHA-1 DigestInfo of 35 bytes: a 15-byte header, then the 20-byte hash.
    const Bytes digest = Hex("3021300906052b0e03021a05000414a9993e364706816aba3e25717850c26c9cd0d89d");
    const uint32_t dl = (uint32_t)digest.size();
    // Builds head, filler, 00, middle, digest, and puts the missing FF bytes right after head. For
    // the exact case 2 + 1 + 35 = 38 bytes are given, so 90 FF bytes fill the 128.
    auto block = [&](const Bytes& head, uint32_t ffs, const Bytes& middle) {
        Bytes b = head;
        b.insert(b.end(), ffs, 0xFF);
        b.push_back(0);
        b.insert(b.end(), middle.begin(), middle.end());
        b.insert(b.end(), digest.begin(), digest.end());
        if (b.size() < k.bytes)  // pad the filler to the modulus length where the case leaves room
            b.insert(b.begin() + (long)head.size(), k.bytes - b.size(), 0xFF);
        return b;
    };
    struct Case {
        const char* what;
        Bytes blk;
        ClErrorCode want;
    } cases[] = {
        {"exact", block(Hex("0001"), 0, {}), 0},
        {"short filler, garbage in the middle", Bytes(), CL_ERR_VERIFY_FAILED},
        {"eight FF, garbage in the middle", Bytes(), CL_ERR_VERIFY_FAILED},
        {"block type 2", block(Hex("0002"), 0, {}), CL_ERR_VERIFY_FAILED},
        {"leading 01", block(Hex("0101"), 0, {}), CL_ERR_VERIFY_FAILED},
    };
    // 00 01 FF 00 garbage digest, and 00 01 FF x8 00 garbage digest.
    Bytes shortFill = Hex("0001ff00");
    // Pads with 5A to 128 - 35 = 93 bytes, so the digest still ends the block: 4 chosen bytes, 89
    // of garbage, 35 of digest.
    shortFill.resize(k.bytes - dl, 0x5A);
    shortFill.insert(shortFill.end(), digest.begin(), digest.end());
    cases[1].blk = shortFill;
    Bytes eightFf = Hex("0001ffffffffffffffff00");
    eightFf.resize(k.bytes - dl, 0x5A);
    eightFf.insert(eightFf.end(), digest.begin(), digest.end());
    cases[2].blk = eightFf;
    for (const Case& c : cases) {
        ASSERT_EQ(c.blk.size(), k.bytes) << c.what;
        // Signing the raw block means the public operation in RsaVerifyTail gets back exactly
        // these bytes. That needs a block below n, which holds as it starts with 00 or 01 and n
        // has its top bit set.
        Bytes sig = Crt(k, c.blk);
        EXPECT_EQ(RsaVerifyTail(k.bytes, k.n.data(), k.e.data(), 4, digest.data(), dl, sig.data(), k.bytes),
                  c.want) << c.what;
    }
    // The exact block with a changed last byte, a bare digest where the
    // block carries the DigestInfo, a short signature, one not below n.
    Bytes good = Crt(k, cases[0].blk), wrong = digest;
    wrong.back() ^= 1;
    EXPECT_EQ(RsaVerifyTail(k.bytes, k.n.data(), k.e.data(), 4, wrong.data(), dl, good.data(), k.bytes),
              CL_ERR_VERIFY_FAILED);
    // Skipping the 15 header bytes leaves the bare hash.
    EXPECT_EQ(RsaVerifyTail(k.bytes, k.n.data(), k.e.data(), 4, digest.data() + 15, 20, good.data(), k.bytes),
              CL_ERR_VERIFY_FAILED);
    EXPECT_EQ(RsaVerifyTail(k.bytes, k.n.data(), k.e.data(), 4, digest.data(), dl, good.data(), k.bytes - 1),
              CL_ERR_VERIFY_FAILED);
    // The raw public operation reports CL_ERR_BAD_DATA for an input equal to n; here the same
    // value counts as a failed verification.
    EXPECT_EQ(RsaVerifyTail(k.bytes, k.n.data(), k.e.data(), 4, digest.data(), dl, k.n.data(), k.bytes),
              CL_ERR_VERIFY_FAILED);
    // A DigestInfo that leaves fewer than eight FF bytes is refused outright.
    Bytes longExpected(k.bytes - 10, 0xAB);
    // 118 expected bytes leave 10 of 128; without 00 01 and the 00 separator that is 7 for the
    // filler, one short of eight.
    EXPECT_EQ(RsaVerifyTail(k.bytes, k.n.data(), k.e.data(), 4, longExpected.data(), k.bytes - 10, good.data(),
                            k.bytes), CL_ERR_INVALID_PARAM);
}

// Not part of the fixture, which would start the library. The arguments are well formed and x is
// below n, so the missing start is the only reason to refuse. Every LibInit in this process must
// therefore have been undone before this test runs.
TEST(EarlierRsaNotStarted, RefusedWithoutTheLibrary)
{
    Bytes n(128, 0xF1), e = Hex("010001"), x(128, 1), out(128);
    EXPECT_EQ(RsaPublicRaw(128, n.data(), e.data(), 3, x.data(), out.data()), CL_ERR_NOT_INITIALIZED);
}

}  // namespace
