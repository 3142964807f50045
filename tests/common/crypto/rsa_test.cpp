// test-depends: rsa_fixtures
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/rsa.h>

#include "common/base/lifecycle.h"
#include "common/crypto/rsa.h"
#include "rsa_keys.h"

namespace {
using rsakeys::Bytes;
using rsakeys::Key;

// Runs the library's RSA code next to OpenSSL and demands equal bytes for the same key and input.
// Keys come from the KeysTest fixture through Tool() and Evp(), or are built here from primes or
// generated. They reach the library as separate numbers or as a KeyBlobRsa record, and results are
// compared with OpensslRaw or checked by a round trip. Where a refused call must leave its output
// alone, the buffer is first filled with a pattern and compared afterwards. The number generators
// have fixed seeds, but primes and generated keys differ from run to run.
class RsaTest : public rsakeys::KeysTest {};

TEST_F(RsaTest, FixtureKeysAreThere)
{
    ASSERT_EQ(Tools().size(), 8u);
    // A modulus of 1017 bits is 127 * 8 + 1, so it takes 128 bytes with a single used bit in the
    // first one. This covers a key whose bit length is no multiple of eight.
    EXPECT_EQ(Tool("rsa1017").bits, 1017u);
    EXPECT_EQ(Tool("rsa1017").bytes, 128u);
    EXPECT_EQ(Tool("rsa4096").bits, 4096u);
    EXPECT_EQ(Tool("rsa2048e3").exponent, 3u);
    EXPECT_EQ(Tool("rsa1024e17").exponent, 17u);
    // The name is looked for first, so a missing key stops the test here instead of reaching the
    // Evp() lookup.
    ASSERT_TRUE(Evps().count("RSA-2048"));
    EXPECT_EQ(Evp("RSA-2048").bits, 2048u);
}

/* Every operation on every key against OpenSSL's RSA_NO_PADDING results,
 * with the key given through the RSA view and, where the form allows, as
 * n and d or as CRT parts. */
TEST_F(RsaTest, RawOperationsAgreeWithOpenSsl)
{
    std::mt19937 gen(20261219);
    // These pointers only borrow the keys; the fixture goes on owning them while the loop runs.
    std::vector<const Key*> keys;
    for (const auto& k : Tools())
        keys.push_back(k.second.get());
    keys.push_back(&Evp("RSA-2048"));
    keys.push_back(&Evp("RSA-1024"));

    for (const Key* kp : keys) {
        const Key& k = *kp;
        SCOPED_TRACE(k.name);
        const uint32_t m = k.bytes;
        KeyBlobRsa view;
        ASSERT_EQ(RsaToRecord(k.rsa.get(), RSA_EXPONENT_LENGTH_EXACT, &view), 1);
        KeyBlobRsa expected = k.View();
        // The whole struct is compared, so the bytes behind each number must match too, not just
        // the numbers.
        ASSERT_EQ(memcmp(&view, &expected, sizeof view), 0);

        for (int round = 0; round < 2; round++) {
            Bytes x = rsakeys::BelowModulus(k, gen);
            // Raw RSA is one exponentiation: x^e mod n with the public half, x^d mod n with the
            // private half. Encrypting and decrypting with the same half is therefore the same
            // calculation, and two expected values serve all the calls below.
            Bytes pub = rsakeys::OpensslRaw(k, false, x), priv = rsakeys::OpensslRaw(k, true, x);
            ASSERT_EQ(pub.size(), m);
            ASSERT_EQ(priv.size(), m);
            Bytes out(m);

            EXPECT_EQ(RsaPublicEncryptNe(m, k.n.data(), k.exponent, x.data(), out.data()), CL_OK);
            EXPECT_EQ(out, pub);
            EXPECT_EQ(RsaPublicDecryptNe(m, k.n.data(), k.exponent, x.data(), out.data()), CL_OK);
            EXPECT_EQ(out, pub);
            EXPECT_EQ(RsaPrivateEncryptRecord(m, &view, x.data(), out.data()), CL_OK);
            EXPECT_EQ(out, priv);
            EXPECT_EQ(RsaPrivateDecryptRecord(m, &view, x.data(), out.data()), CL_OK);
            EXPECT_EQ(out, priv);
            EXPECT_EQ(RsaPrivateEncryptNed(m, k.d.data(), k.n.data(), k.exponent, x.data(), out.data()),
                      CL_OK);
            EXPECT_EQ(out, priv);
            EXPECT_EQ(RsaPrivateDecryptNed(m, k.d.data(), k.n.data(), k.exponent, x.data(), out.data()),
                      CL_OK);
            EXPECT_EQ(out, priv);
            EXPECT_EQ(RsaPublicRaw(m, k.n.data(), k.e.data(), (uint32_t)k.e.size(), x.data(),
                                   out.data()),
                      CL_OK);
            EXPECT_EQ(out, pub);

            /* The forms without e take it as 65537: right bytes for such
             * keys, a refusal (never wrong bytes) for the others. */
            const ClErrorCode want = k.exponent == 65537 ? CL_OK : CL_ERR_BAD_DATA;
            // The output is reset to this pattern before each call. A refusal must leave it as it
            // is, and a success can't pass on bytes left by the call before.
            const Bytes keep(m, 0xA5);
            out = keep;
            EXPECT_EQ(RsaPrivateDecryptCrt(m, k.p.data(), k.q.data(), k.dP.data(), k.dQ.data(),
                                           k.qInv.data(), x.data(), out.data()),
                      want);
            EXPECT_EQ(out, want == CL_OK ? priv : keep);
            out = keep;
            EXPECT_EQ(RsaPrivateEncryptCrt(m, k.p.data(), k.q.data(), k.dP.data(), k.dQ.data(),
                                           k.qInv.data(), x.data(), out.data()),
                      want);
            EXPECT_EQ(out, want == CL_OK ? priv : keep);
            out = keep;
            EXPECT_EQ(RsaPrivateRawNd(m, k.n.data(), k.d.data(), x.data(), out.data()), want);
            EXPECT_EQ(out, want == CL_OK ? priv : keep);
            out = keep;
            EXPECT_EQ(RsaPrivateRawCrt(m, k.p.data(), k.q.data(), k.dP.data(), k.dQ.data(),
                                       k.qInv.data(), x.data(), out.data()),
                      want);
            EXPECT_EQ(out, want == CL_OK ? priv : keep);
        }

        /* Inputs not below n are refused and leave the output alone. */
        Bytes nMinus1 = k.n;
        // An odd last byte is at least 1, so taking one away needs no borrow from the byte before
        // it.
        nMinus1.back()--;  // n is odd
        Bytes out(m, 0x5A), keep = out;
        EXPECT_EQ(RsaPublicEncryptNe(m, k.n.data(), k.exponent, k.n.data(), out.data()), CL_ERR_BAD_DATA);
        EXPECT_EQ(RsaPrivateDecryptRecord(m, &view, k.n.data(), out.data()), CL_ERR_BAD_DATA);
        // All bits set is the largest number of m bytes, so it can't be below any modulus of that
        // length.
        Bytes ff(m, 0xFF);
        EXPECT_EQ(RsaPublicDecryptNe(m, k.n.data(), k.exponent, ff.data(), out.data()), CL_ERR_BAD_DATA);
        EXPECT_EQ(RsaPrivateEncryptNed(m, k.d.data(), k.n.data(), k.exponent, ff.data(), out.data()),
                  CL_ERR_BAD_DATA);
        // One comparison covers the four refusals above, since none of them may write to out.
        EXPECT_EQ(out, keep);
        // n - 1 is the largest input allowed. It is -1 modulo n and d is odd, so the private
        // result is n - 1 again; the check still takes its value from OpenSSL.
        EXPECT_EQ(RsaPrivateEncryptRecord(m, &view, nMinus1.data(), out.data()), CL_OK);
        EXPECT_EQ(out, rsakeys::OpensslRaw(k, true, nMinus1));
    }
}

// The record carries e, so a key with e = 17 works here although the forms without e refuse it.
// Each variant starts from a copy of one good view and is judged by the same private result.
TEST_F(RsaTest, RecordFormsAndTheirRefusals)
{
    const Key& k = Tool("rsa1024e17");
    KeyBlobRsa view = k.View();
    std::mt19937 gen(7);
    Bytes x = rsakeys::BelowModulus(k, gen), out(128);
    Bytes priv = rsakeys::OpensslRaw(k, true, x);

    /* e of four bytes, as generated keys hold it. */
    KeyBlobRsa four = view;
    memset(four.e, 0, sizeof four.e);
    // The exponent is big-endian within exponentLength bytes, so 17 in four bytes is 00 00 00 11
    // and the value goes to index 3.
    four.e[3] = 17;
    four.exponentLength = 4;
    EXPECT_EQ(RsaPrivateDecryptRecord(128, &four, x.data(), out.data()), CL_OK);
    EXPECT_EQ(out, priv);

    /* A view with n, e and d only. */
    KeyBlobRsa nd = view;
    // One memset clears five half-size fields starting at p. It depends on p, q, dP, dQ and qInv
    // lying next to each other in the record.
    memset(nd.p, 0, 5 * KEY_BLOB_RSA_HALF_MAX);
    EXPECT_EQ(RsaPrivateEncryptRecord(128, &nd, x.data(), out.data()), CL_OK);
    EXPECT_EQ(out, priv);

    /* A wrong e, a wrong d, no exponent, an exponent over four bytes. */
    struct Case {
        const char* what;
        // Each lambda captures nothing and so converts to a plain function pointer. It changes a
        // copy of the view, so damage doesn't pile up from case to case.
        void (*damage)(KeyBlobRsa*);
        ClErrorCode rc;
    } cases[] = {
        {"e of 3", [](KeyBlobRsa* v) { v->e[0] = 3; }, CL_ERR_BAD_DATA},
        {"d changed, no CRT",
         [](KeyBlobRsa* v) {
             // The CRT parts go first, so that the result has to be calculated from the damaged d.
             memset(v->p, 0, 5 * KEY_BLOB_RSA_HALF_MAX);
             v->d[100] ^= 1;
         },
         CL_ERR_BAD_DATA},
        {"dP changed", [](KeyBlobRsa* v) { v->dP[10] ^= 1; }, CL_OK},  // OpenSSL falls back to d
        {"exponent length 0", [](KeyBlobRsa* v) { v->exponentLength = 0; }, CL_ERR_INVALID_PARAM},
        {"exponent length 5", [](KeyBlobRsa* v) { v->exponentLength = 5; }, CL_ERR_INVALID_PARAM},
        {"exponent 0",
         [](KeyBlobRsa* v) {
             // An exponent of zero counts as a bad argument, while the wrong but nonzero 3 above
             // is found only as bad data.
             v->e[0] = 0;
         },
         CL_ERR_INVALID_PARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyBlobRsa v = view;
        c.damage(&v);
        Bytes o(128, 0x33);
        EXPECT_EQ(RsaPrivateDecryptRecord(128, &v, x.data(), o.data()), c.rc);
        // A case that succeeds must still give the right private result; a refused one must leave
        // the 0x33 filling alone.
        if (c.rc == CL_OK)
            EXPECT_EQ(o, priv);
        else
            EXPECT_EQ(o, Bytes(128, 0x33));
    }
}

// Bad arguments must give CL_ERR_INVALID_PARAM, which differs from the CL_ERR_BAD_DATA of a key or
// input that fails later. The two successful calls come first to show that the shared arguments
// are good, so each refusal is due to what its own line changes.
TEST_F(RsaTest, ArgumentsAreCheckedFirst)
{
    const Key& k = Tool("rsa1024");
    // Every byte is 1, which keeps x below a 1024-bit modulus, whose first byte is at least 0x80.
    Bytes x(128, 1), out(128);
    const uint8_t e4[] = {0, 1, 0, 1};
    // This is 2^32 + 1, which needs all five bytes. The next array is also five bytes long but
    // holds 65537 behind leading zeros, so it is the value that counts there, not the length.
    const uint8_t e5[] = {1, 0, 0, 0, 1};
    const uint8_t e5lead[] = {0, 0, 1, 0, 1};
    EXPECT_EQ(RsaPublicRaw(128, k.n.data(), e4, 4, x.data(), out.data()), CL_OK);
    EXPECT_EQ(RsaPublicRawCall(128, k.n.data(), e5lead, 5, x.data(), out.data()), CL_OK);
    EXPECT_EQ(RsaPublicRaw(128, k.n.data(), e5, 5, x.data(), out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPublicRaw(128, k.n.data(), e4, 0, x.data(), out.data()), CL_ERR_INVALID_PARAM);
    // The buffers hold only 128 bytes, so a size of 192 has to be refused before anything is read.
    EXPECT_EQ(RsaPublicRaw(192, k.n.data(), e4, 4, x.data(), out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPublicRaw(128, nullptr, e4, 4, x.data(), out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPublicRaw(128, k.n.data(), e4, 4, nullptr, out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPublicRaw(128, k.n.data(), e4, 4, x.data(), nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPrivateRawNd(64, k.n.data(), k.d.data(), x.data(), out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPrivateRawNd(128, k.n.data(), nullptr, x.data(), out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPrivateRawCrt(128, k.p.data(), k.q.data(), k.dP.data(), nullptr, k.qInv.data(),
                               x.data(), out.data()),
              CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPublicEncryptNe(0, k.n.data(), 65537, x.data(), out.data()), CL_ERR_INVALID_PARAM);
    // 513 is one byte more than a 4096-bit modulus takes.
    EXPECT_EQ(RsaPublicEncryptNe(513, k.n.data(), 65537, x.data(), out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPublicEncryptNe(128, k.n.data(), 0, x.data(), out.data()), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaPrivateDecryptRecord(128, nullptr, x.data(), out.data()), CL_ERR_INVALID_PARAM);
    /* A zero modulus: OpenSSL refuses the key. */
    Bytes zero(129, 0), out129(129);
    // A length of 129 passes the argument check, so the answer is bad data and not a bad
    // parameter.
    EXPECT_EQ(RsaPublicEncryptNe(129, zero.data(), 65537, zero.data(), out129.data()), CL_ERR_BAD_DATA);
}

/* The RSA-2048 key of OpenSSL's evp test file rebuilt from its two primes. */
TEST_F(RsaTest, KeyFromPrimesMatchesTheOriginal)
{
    const Key& k = Evp("RSA-2048");
    KeyBlob blob;
    // The record starts full of 0xCC, so the zeros expected behind each number must have been
    // written by the call.
    memset(&blob, 0xCC, sizeof blob);
    ASSERT_EQ(RsaKeyBlobFromPrimes(65537, k.p.data(), k.q.data(), 256, &blob), CL_OK);
    EXPECT_EQ(blob.keyType, KEY_TYPE_RSA);
    EXPECT_EQ(blob.keyLength, 256u);
    EXPECT_EQ(blob.rsa.exponentLength, 4u);
    // Four bytes hold 65537 as 00 01 00 01; the fifth lies past the exponent and must be zero.
    EXPECT_EQ(Bytes(blob.rsa.e, blob.rsa.e + 5), Bytes({0, 1, 0, 1, 0}));
    EXPECT_EQ(Bytes(blob.rsa.n, blob.rsa.n + 256), k.n);
    EXPECT_EQ(Bytes(blob.rsa.p, blob.rsa.p + 128), k.p);
    EXPECT_EQ(Bytes(blob.rsa.q, blob.rsa.q + 128), k.q);
    EXPECT_EQ(Bytes(blob.rsa.dP, blob.rsa.dP + 128), k.dP);
    EXPECT_EQ(Bytes(blob.rsa.dQ, blob.rsa.dQ + 128), k.dQ);
    EXPECT_EQ(Bytes(blob.rsa.qInv, blob.rsa.qInv + 128), k.qInv);
    /* Past each number's length the fields are zero. */
    EXPECT_EQ(Bytes(blob.rsa.n + 256, blob.rsa.n + 512), Bytes(256, 0));
    EXPECT_EQ(Bytes(blob.rsa.qInv + 128, blob.rsa.qInv + 256), Bytes(128, 0));

    /* d is the inverse modulo (p - 1)(q - 1), so it may differ from the
     * file's; the private results are the same. */
    std::mt19937 gen(3);
    Bytes x = rsakeys::BelowModulus(k, gen), out(256);
    ASSERT_EQ(RsaPrivateDecryptRecord(256, &blob.rsa, x.data(), out.data()), CL_OK);
    EXPECT_EQ(out, rsakeys::OpensslRaw(k, true, x));
    // With the CRT parts present a wrong d could go unnoticed. Clearing them makes the second
    // decryption depend on d.
    KeyBlobRsa nd = blob.rsa;
    memset(nd.p, 0, 5 * KEY_BLOB_RSA_HALF_MAX);
    ASSERT_EQ(RsaPrivateDecryptRecord(256, &nd, x.data(), out.data()), CL_OK);
    EXPECT_EQ(out, rsakeys::OpensslRaw(k, true, x));

    /* The tool's keys with e = 3 and 17 too. */
    for (const char* name : {"rsa1024e3", "rsa2048e17"}) {
        SCOPED_TRACE(name);
        const Key& t = Tool(name);
        KeyBlob b;
        ASSERT_EQ(RsaKeyBlobFromPrimes(t.exponent, t.p.data(), t.q.data(), t.bytes, &b), CL_OK);
        EXPECT_EQ(Bytes(b.rsa.n, b.rsa.n + t.bytes), t.n);
        // e is stored big-endian in four bytes, so 3 or 17 ends up in the last one.
        EXPECT_EQ(b.rsa.e[3], t.exponent);
        Bytes y = rsakeys::BelowModulus(t, gen), o(t.bytes);
        ASSERT_EQ(RsaPrivateEncryptRecord(t.bytes, &b.rsa, y.data(), o.data()), CL_OK);
        EXPECT_EQ(o, rsakeys::OpensslRaw(t, true, y));
    }
}

// Lets a unique_ptr free a BIGNUM, so a failed ASSERT that leaves a test early doesn't leak the
// primes.
struct BnDel {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDel>;

// Returns a random prime of exactly the given bits. With no extra conditions OpenSSL sets the top
// two bits, so the product of two such 512-bit primes has a full 1024 bits: 0.75 * 0.75 is still
// above one half. EXPECT is used because ASSERT can't leave a function that returns a value.
BnPtr Prime(int bits)
{
    BnPtr p(BN_new());
    EXPECT_EQ(BN_generate_prime_ex(p.get(), bits, 0, nullptr, nullptr, nullptr), 1);
    return p;
}

TEST_F(RsaTest, PrimesAndExponentsThatMakeNoKeyAreRefused)
{
    BnPtr p512 = Prime(512), q512 = Prime(512), p511 = Prime(511), p513 = Prime(513);
    BnPtr e(BN_new()), even(BN_new()), one(BN_new()), three(BN_new());
    BN_set_word(e.get(), 65537);
    BN_set_word(even.get(), 65536);
    BN_set_word(one.get(), 1);
    BN_set_word(three.get(), 3);
    /* A composite of the right size. */
    BnPtr composite(BN_dup(p512.get()));
    // Starting from an odd prime and adding 2 keeps the number odd, so it isn't refused merely for
    // being even. The loop ends at the first value that is not reported prime.
    do
        BN_add_word(composite.get(), 2);
    while (BN_is_prime_ex(composite.get(), BN_prime_checks, nullptr, nullptr) == 1);
    // Had the additions carried into a 513th bit, the case below would be refused for its size and
    // prove nothing about primality.
    ASSERT_EQ(BN_num_bits(composite.get()), 512);

    // The same p, q and e make a valid key first, so each refusal below comes from the one value
    // changed. The caller frees the returned key, while the three numbers stay with their BnPtr
    // and are used again.
    RSA* good = RsaFromPrimes(p512.get(), q512.get(), e.get(), 1024);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(RSA_check_key(good), 1);
    RSA_free(good);

    struct Case {
        const char* what;
        const BIGNUM *p, *q, *e;
        uint32_t bits;
    } cases[] = {
        {"511-bit p", p511.get(), q512.get(), e.get(), 1024},
        {"513-bit q", p512.get(), p513.get(), e.get(), 1024},
        {"even e", p512.get(), q512.get(), even.get(), 1024},
        {"e = 1", p512.get(), q512.get(), one.get(), 1024},
        {"composite q", p512.get(), composite.get(), e.get(), 1024},
        {"p = q", p512.get(), p512.get(), e.get(), 1024},
        {"wrong size", p512.get(), q512.get(), e.get(), 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RsaFromPrimes(c.p, c.q, c.e, c.bits), nullptr);
    }

    /* Through the byte form and the record. */
    Bytes p = rsakeys::BnBytes(p512.get(), 64), q = rsakeys::BnBytes(q512.get(), 64);
    KeyBlob blob;
    memset(&blob, 0x77, sizeof blob);
    EXPECT_EQ(RsaKeyBlobFromPrimes(65536, p.data(), q.data(), 128, &blob), CL_ERR_BAD_DATA);
    // A failure while building the key leaves the whole record zero, so neither the 0x77 filling
    // nor part of a key remains.
    EXPECT_EQ(Bytes((uint8_t*)&blob, (uint8_t*)&blob + sizeof blob), Bytes(sizeof blob, 0));
    // p and q are 64 bytes each; a 192-byte modulus would need 96 of each, so this must fail
    // before they are read.
    EXPECT_EQ(RsaKeyBlobFromPrimes(65537, p.data(), q.data(), 192, &blob), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaKeyBlobFromPrimes(65537, nullptr, q.data(), 128, &blob), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaFromPrimesRaw(127, p.data(), q.data(), 65537, &blob.rsa), CL_ERR_INVALID_PARAM);
    // With e = 3 the private exponent exists only if 3 divides neither p - 1 nor q - 1. A prime
    // with remainder 1, such as 7, has p - 1 = 6 and fails. The primes are random, so the expected
    // code is worked out here.
    EXPECT_EQ(RsaKeyBlobFromPrimes(3, p.data(), q.data(), 128, &blob),
              BN_mod_word(p512.get(), 3) == 1 || BN_mod_word(q512.get(), 3) == 1 ? CL_ERR_BAD_DATA
                                                                                   : CL_OK);
    EXPECT_EQ(RsaKeyBlobFromPrimes(65537, p.data(), q.data(), 128, &blob), CL_OK);
}

TEST_F(RsaTest, RecordWritingOfGeneratedAndOddKeys)
{
    const Key& k = Tool("rsa1017");
    KeyBlobRsa v;
    // The second argument is the wanted exponent length. 65537 needs three bytes, so 4 adds one
    // zero in front and 8 adds five, while a length that is too short is raised to 3.
    ASSERT_EQ(RsaToRecord(k.rsa.get(), 4, &v), 1);
    EXPECT_EQ(v.exponentLength, 4u);
    EXPECT_EQ(Bytes(v.e, v.e + 4), Bytes({0, 1, 0, 1}));
    EXPECT_EQ(Bytes(v.n, v.n + 128), k.n);
    ASSERT_EQ(RsaToRecord(k.rsa.get(), 1, &v), 1);  // raised to e's length
    EXPECT_EQ(v.exponentLength, 3u);
    ASSERT_EQ(RsaToRecord(k.rsa.get(), 8, &v), 1);
    EXPECT_EQ(Bytes(v.e, v.e + 8), Bytes({0, 0, 0, 0, 0, 1, 0, 1}));

    RSA* pub = RSA_new();
    // The set0 call hands both numbers to the RSA object, so RSA_free below frees them as well.
    // Leaving out d makes a key with only its public half.
    RSA_set0_key(pub, rsakeys::Bn(k.n), rsakeys::Bn(k.e), nullptr);
    memset(&v, 0x11, sizeof v);
    EXPECT_EQ(RsaToRecord(pub, 4, &v), 0);
    // A refused key sets the length to 0, which replaces the 0x11 filling.
    EXPECT_EQ(v.exponentLength, 0u);
    EXPECT_EQ(RsaToRecord(nullptr, 4, &v), 0);
    RSA_free(pub);
}

TEST_F(RsaTest, KeyGenerationGivesUsableKeys)
{
    for (uint32_t bits : {1024u, 2048u}) {
        SCOPED_TRACE(bits);
        const uint32_t m = bits / 8, h = bits / 16;
        // The modulus and d take bits / 8 bytes and the five CRT parts half of that: 128 and 64
        // for 1024 bits.
        Bytes n(m), e(4), d(m), p(h), q(h), dP(h), dQ(h), qInv(h);
        ASSERT_EQ(RsaKeyGen(bits, n.data(), e.data(), d.data(), p.data(), q.data(), dP.data(),
                            dQ.data(), qInv.data()),
                  CL_OK);
        // The top bit must be set, or the modulus would be shorter than the size asked for.
        EXPECT_TRUE(n[0] & 0x80);
        EXPECT_EQ(e, Bytes({0, 1, 0, 1}));
        BnPtr bn(rsakeys::Bn(n)), bp(rsakeys::Bn(p)), bq(rsakeys::Bn(q)), pq(BN_new());
        BN_CTX* ctx = BN_CTX_new();
        BN_mul(pq.get(), bp.get(), bq.get(), ctx);
        BN_CTX_free(ctx);
        EXPECT_EQ(BN_cmp(pq.get(), bn.get()), 0);

        RSA* rsa = RSA_new();
        RSA_set0_key(rsa, rsakeys::Bn(n), rsakeys::Bn(e), rsakeys::Bn(d));
        RSA_set0_factors(rsa, rsakeys::Bn(p), rsakeys::Bn(q));
        // The eight numbers now belong to rsa. Fresh copies are made from the byte arrays because
        // bn, bp and bq free their own. RSA_check_key then tests how they fit together.
        RSA_set0_crt_params(rsa, rsakeys::Bn(dP), rsakeys::Bn(dQ), rsakeys::Bn(qInv));
        EXPECT_EQ(RSA_check_key(rsa), 1);
        // RSA_sign takes a finished digest, so any 20 bytes of SHA-1's length will do.
        const unsigned char digest[20] = {1, 2, 3};
        Bytes sig(m);
        unsigned int sigLen = 0;
        EXPECT_EQ(RSA_sign(NID_sha1, digest, 20, sig.data(), &sigLen, rsa), 1);
        EXPECT_EQ(RSA_verify(NID_sha1, digest, 20, sig.data(), sigLen, rsa), 1);
        RSA_free(rsa);
    }

    Bytes b(512);
    // One buffer can stand for all eight outputs because these calls must be refused.
    uint8_t* o = b.data();
    EXPECT_EQ(RsaKeyGen(1536, o, o, o, o, o, o, o, o), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaKeyGen(1024, o, o, o, o, o, o, o, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaGenerateRaw(0, 65537, reinterpret_cast<KeyBlobRsa*>(o)), CL_ERR_INVALID_PARAM);

    /* Another exponent through the raw form; an even one is a failure. */
    KeyBlobRsa v;
    ASSERT_EQ(RsaGenerateRaw(128, 3, &v), CL_OK);
    EXPECT_EQ(Bytes(v.e, v.e + 4), Bytes({0, 0, 0, 3}));
    std::mt19937 gen(11);
    Bytes x(128), y(128), back(128);
    for (auto& c : x)
        c = (uint8_t)gen();
    // A zero first byte keeps x below 2^1016 and so below the 1024-bit modulus, whatever key was
    // generated.
    x[0] = 0;
    ASSERT_EQ(RsaPrivateDecryptRecord(128, &v, x.data(), y.data()), CL_OK);
    ASSERT_EQ(RsaPublicEncryptNe(128, v.n, 3, y.data(), back.data()), CL_OK);
    // The private operation followed by the public one gives x back, which shows that d matches e
    // = 3.
    EXPECT_EQ(back, x);
    // p - 1 is even, so an even e shares the factor 2 with it and has no inverse; no choice of
    // primes can help.
    EXPECT_EQ(RsaGenerateRaw(128, 4, &v), CL_ERR_FAILED);
}

}  // namespace
