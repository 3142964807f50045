// The earlier library's asymmetric interface with RSA records, the
// CryptoAPI blob readers and operations, and key generation, against keys,
// signatures and unpadded results of the host openssl tool and against
// OpenSSL in the same process. The signatures and generated keys written to
// T:\tests\data\earlier_rsa\out\ are checked by the host tool afterwards
// (earlier.common.crypto.key_blob_openssl_check).
// test-depends: earlier_rsa_fixtures
#include <gtest/gtest.h>

#include <string.h>
#include <windows.h>
#include <wincrypt.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "common/base/lifecycle.h"
#include "common/crypto/capi_key_blob.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/rand_pool.h"
#include "common/crypto/rsa.h"
#include "common/crypto/rsa_blob.h"
#include "common/crypto/sm2_raw.h"
#include "earlier_crypto_support.h"

using namespace earlier_test;

namespace {

// Keys, messages and expected results come from here. A file that cannot be read gives empty
// bytes, so a missing fixture shows up as a failed blob read or comparison in the test that uses
// it.
Bytes Fixture(const std::string& name) { return ReadBuildFile("tests\\data\\earlier_rsa\\" + name); }

bool WriteOut(const std::string& name, const Bytes& data)
{
    // The result is ignored because the directory may exist from an earlier call; a real failure
    // shows when the file is written. Only the last level is created, its parent must already be
    // there.
    CreateDirectoryA("T:\\tests\\data\\earlier_rsa\\out", nullptr);
    return WriteBuildFile("tests\\data\\earlier_rsa\\out\\" + name, data);
}

// Turns a CryptoAPI blob into the library's record. A failure is reported by EXPECT, which lets
// the function still return a value; the test then goes on with whatever the reader left in the
// record.
KeyBlob FromBlob(const Bytes& blob)
{
    KeyBlob k;
    EXPECT_EQ(KeyBlobFromCapiBlob(blob.data(), (uint32_t)blob.size(), &k), CL_OK);
    return k;
}

// The private record also holds n and e, so it serves the public operations too.
KeyBlob Private(const std::string& key) { return FromBlob(Fixture(key + ".priv.blob")); }
KeyBlob Public(const std::string& key) { return FromBlob(Fixture(key + ".pub.blob")); }

// OpenSSL's own reading of the same CryptoAPI blob.
EVP_PKEY* OsslKey(const Bytes& blob, bool priv)
{
    // The OpenSSL readers advance the pointer they are given, so they get a local copy. The key
    // they return belongs to the caller, who frees it; it is null when the blob is not accepted.
    const unsigned char* p = blob.data();
    return priv ? b2i_PrivateKey(&p, (long)blob.size()) : b2i_PublicKey(&p, (long)blob.size());
}

// Reads a big-endian field into a new number that the caller must free.
BIGNUM* Bn(const uint8_t* p, uint32_t n) { return BN_bin2bn(p, (int)n, nullptr); }

// Signs into a buffer of exactly the key's length. len goes in as the room available and comes
// back as the bytes written, which for RSA is the length of the modulus.
Bytes Sign(const KeyBlob& k, HashId h, const Bytes& msg)
{
    Bytes sig(k.keyLength);
    uint32_t len = (uint32_t)sig.size();
    EXPECT_EQ(AsymSign(&k, h, msg.data(), (uint32_t)msg.size(), sig.data(), &len), CL_OK);
    EXPECT_EQ(len, k.keyLength);
    return sig;
}

// Little-endian n bytes of a big-endian field.
void PutReversed(Bytes* out, const uint8_t* be, uint32_t n)
{
    // The records hold numbers big-endian and the blobs little-endian: 01 02 03 is appended as 03
    // 02 01. Leading zeros of the field become trailing ones, so the length stays n.
    for (uint32_t i = 0; i < n; i++)
        out->push_back(be[n - 1 - i]);
}

// A record as a CryptoAPI PRIVATEKEYBLOB (e = 65537).
Bytes ToPrivateBlob(const KeyBlob& k)
{
    // The primes, the two CRT exponents and the coefficient each take half the modulus length. For
    // 128 bytes the blob has 8 + 12 bytes of headers, 128 for n, 5 * 64 for the halves and 128 for
    // d, 596 in all.
    const uint32_t bits = k.keyLength * 8, half = k.keyLength / 2;
    Bytes b = {7, 2, 0, 0, 0x00, 0xA4, 0, 0, 'R', 'S', 'A', '2'};
    // The bit length as four little-endian bytes: 1024 is 0x400 and gives 00 04 00 00.
    for (int i = 0; i < 4; i++)
        b.push_back((uint8_t)(bits >> (8 * i)));
    // The exponent is written as a constant, not taken from the record, so only keys with e =
    // 65537 may come here. CheckGenerated has confirmed that for the generated ones.
    b.insert(b.end(), {0x01, 0x00, 0x01, 0x00});
    PutReversed(&b, k.rsa.n, k.keyLength);
    // The order is fixed by the blob format: the five halves follow n, and d comes last at full
    // length. Each field is reversed on its own.
    for (const uint8_t* f : {k.rsa.p, k.rsa.q, k.rsa.dP, k.rsa.dQ, k.rsa.qInv})
        PutReversed(&b, f, half);
    PutReversed(&b, k.rsa.d, k.keyLength);
    return b;
}

// The library is started once for the whole suite. After each test the random source goes back to
// the default, even if an ASSERT left the test early, so that a stub source cannot spoil the key
// generation of a later test.
class EarlierKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LibInit(), 0u); }
    static void TearDownTestSuite() { LibCleanup(); }
    void TearDown() override { RandSetSource(nullptr); }
};

TEST_F(EarlierKeys, OpenSslKeysSignAndVerifyBothWays)
{
    const Bytes msg = Fixture("msg.txt");
    ASSERT_FALSE(msg.empty());
    struct Hash {
        const char* name;
        HashId id;
    } hashes[] = {{"sha1", HASH_ALG_SHA1}, {"sha256", HASH_ALG_SHA256}};
    for (const char* key : {"k1024", "k2048"}) {
        // The two records are read from separate files. Signing uses the private one and verifying
        // the public one, so a pass also shows that the two belong together.
        KeyBlob priv = Private(key), pub = Public(key);
        EXPECT_EQ(priv.keyType, KEY_TYPE_RSA);
        for (const Hash& h : hashes) {
            const std::string what = std::string(key) + "." + h.name;
            Bytes theirs = Fixture(what + ".sig"), ours = Sign(priv, h.id, msg);
            // PKCS#1 v1.5 is deterministic: the same key gives the same bytes.
            EXPECT_EQ(ToHex(ours), ToHex(theirs)) << what;
            // Written for the host tool, which checks the signature again outside this process.
            EXPECT_TRUE(WriteOut(what + ".sig", ours));
            EXPECT_EQ(AsymVerify(&pub, 0, h.id, msg.data(), (uint32_t)msg.size(), theirs.data(),
                                 (uint32_t)theirs.size()), CL_OK) << what;
            Bytes other = msg;
            // One changed bit gives another digest, while the signature remains a well-formed one.
            other[0] ^= 1;
            EXPECT_EQ(AsymVerify(&pub, 0, h.id, other.data(), (uint32_t)other.size(), theirs.data(),
                                 (uint32_t)theirs.size()), CL_ERR_VERIFY_FAILED) << what;
            Bytes bad = theirs;
            // With a changed bit the public operation gives a different block, so its padding or
            // digest cannot match any more.
            bad[bad.size() / 2] ^= 0x40;
            EXPECT_EQ(AsymVerify(&pub, 0, h.id, msg.data(), (uint32_t)msg.size(), bad.data(),
                                 (uint32_t)bad.size()), CL_ERR_VERIFY_FAILED) << what;
            // One byte less than the modulus. A wrong length counts as a failed verification, not
            // as an invalid parameter.
            EXPECT_EQ(AsymVerify(&pub, 0, h.id, msg.data(), (uint32_t)msg.size(), theirs.data(),
                                 (uint32_t)theirs.size() - 1), CL_ERR_VERIFY_FAILED) << what;
            // A signature made for the other hash does not pass.
            HashId other_id = h.id == HASH_ALG_SHA1 ? HASH_ALG_SHA256 : HASH_ALG_SHA1;
            EXPECT_EQ(AsymVerify(&pub, 0, other_id, msg.data(), (uint32_t)msg.size(), theirs.data(),
                                 (uint32_t)theirs.size()), CL_ERR_VERIFY_FAILED) << what;
        }
    }
}

TEST_F(EarlierKeys, SizeQueryAndRefusedLengths)
{
    KeyBlob k = Private("k1024");
    const Bytes msg = Text("abc");
    uint8_t out[256];
    memset(out, 0xCC, sizeof out);
    uint32_t len = 0;
    // A null output asks for the size and succeeds, even though len is 0 going in.
    EXPECT_EQ(AsymSign(&k, HASH_ALG_SHA256, msg.data(), 3, nullptr, &len), CL_OK);
    EXPECT_EQ(len, 128u);
    // One byte too few: the call fails, reports the 128 bytes it needs and leaves the buffer
    // alone, as the 0xCC marker shows.
    len = 127;
    EXPECT_EQ(AsymSign(&k, HASH_ALG_SHA256, msg.data(), 3, out, &len), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 128u);
    EXPECT_EQ(out[0], 0xCC);
    // len was overwritten by the call before, so the room is stated again. Otherwise a refusal
    // could come from the size and not from the hash.
    len = sizeof out;
    EXPECT_EQ(AsymSign(&k, HASH_ALG_SM3, msg.data(), 3, out, &len), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(AsymSign(&k, HASH_ALG_MD5_SHA1, msg.data(), 3, out, &len), CL_ERR_INVALID_PARAM);
    // keyLength 0, odd, over the record: private operations refuse before
    // reading a field; odd keyLength still serves the public operation.
    for (uint32_t bad : {0u, 127u, 258u, 1000u}) {
        KeyBlob b = k;
        b.keyLength = bad;
        len = sizeof out;
        EXPECT_EQ(AsymSignRaw(&b, out, out, &len), CL_ERR_INVALID_PARAM) << bad;
        // With 1000 the stated input is longer than the 256-byte buffer, so this relies on the
        // length being refused before any input is read.
        EXPECT_EQ(AsymDecrypt(&b, out, bad, out, &len), CL_ERR_INVALID_PARAM) << bad;
        EXPECT_EQ(AsymSign(&b, HASH_ALG_SHA1, msg.data(), 3, out, &len), CL_ERR_INVALID_PARAM) << bad;
    }
    KeyBlob e0 = k;
    // A public exponent of no bytes leaves nothing to raise to, and is refused although the
    // modulus is valid.
    e0.rsa.exponentLength = 0;
    len = sizeof out;
    EXPECT_EQ(AsymEncrypt(&e0, out, 128, out, &len), CL_ERR_INVALID_PARAM);
    // The raw operation pads nothing, so the input must have the modulus length exactly; 127 bytes
    // are not filled up to 128.
    EXPECT_EQ(AsymEncrypt(&k, out, 127, out, &len), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(AsymEncrypt(nullptr, out, 128, out, &len), CL_ERR_INVALID_PARAM);
}

TEST_F(EarlierKeys, RawEqualsTheToolsUnpaddedOperations)
{
    for (const char* key : {"k1024", "k2048"}) {
        KeyBlob priv = Private(key), pub = Public(key);
        Bytes in = Fixture(std::string(key) + ".raw.in");
        // Without padding the tool's input has to be a full block already.
        ASSERT_EQ(in.size(), pub.keyLength);
        Bytes out(in.size());
        uint32_t len = (uint32_t)out.size();
        ASSERT_EQ(AsymEncrypt(&pub, in.data(), (uint32_t)in.size(), out.data(), &len), CL_OK);
        EXPECT_EQ(ToHex(out), ToHex(Fixture(std::string(key) + ".raw.pub"))) << key;
        // Both operations start from the same input and are compared with the tool's own results.
        // It is not a round trip, in which two matching mistakes could cancel out.
        ASSERT_EQ(AsymDecrypt(&priv, in.data(), (uint32_t)in.size(), out.data(), &len), CL_OK);
        EXPECT_EQ(ToHex(out), ToHex(Fixture(std::string(key) + ".raw.priv"))) << key;
        EXPECT_EQ(len, pub.keyLength);
    }
}

// Blocks signed with the e = 3 key: a cube-root forgery needs a verifier
// that takes a short filler or skips bytes; only the exact block passes.
TEST_F(EarlierKeys, LowExponentForgeryShapesRefused)
{
    KeyBlob priv = Private("e3"), pub = Public("e3");
    // RsaVerifyTail is called below with an exponent length of 1, so the record must hold e as the
    // single byte 3.
    ASSERT_EQ(pub.rsa.exponentLength, 1u);
    ASSERT_EQ(pub.rsa.e[0], 3);
    const uint32_t k = pub.keyLength;
    Bytes digest(20);
    ASSERT_EQ(HashData(HASH_ALG_SHA1, (const uint8_t*)"abc", 3, digest.data()), 20);
    // The DigestInfo: 15 bytes of SHA-1 prefix and 20 of digest, 35 together.
    Bytes info = Hex("3021300906052b0e03021a05000414");
    info.insert(info.end(), digest.begin(), digest.end());
    // Builds a block of k bytes: the head, FF up to the room left, a zero separator, garbage, the
    // DigestInfo, and more garbage behind it. The two garbage lengths are taken out of the filler,
    // so the total stays k.
    auto block = [&](const Bytes& head, size_t garbage, size_t trailing) {
        Bytes b = head;
        // For a 128-byte key the exact case leaves 128 - 35 = 93 bytes: 00 01, 90 times FF and the
        // separator. The short filler case leaves four, 00 01 FF 00.
        b.resize(k - info.size() - garbage - trailing, 0xFF);
        // The separator overwrites the last filler byte. The head must therefore be shorter than
        // the room left, or its own last byte would be lost.
        b.back() = 0;
        b.insert(b.end(), garbage, 0x5A);
        b.insert(b.end(), info.begin(), info.end());
        b.insert(b.end(), trailing, 0x5A);
        return b;
    };
    // Only the first case has the one valid form. The others each break one rule: a filler of at
    // least eight FF, the DigestInfo directly after the separator, nothing behind the digest, and
    // block type 1.
    struct Case {
        const char* what;
        Bytes blk;
        ClErrorCode want;
    } cases[] = {
        {"exact", block(Hex("0001"), 0, 0), CL_OK},
        {"short filler, garbage before the DigestInfo", block(Hex("0001ff"), k - info.size() - 4, 0),
         CL_ERR_VERIFY_FAILED},
        {"full filler, garbage in the middle", block(Hex("0001ffffffffffffffffff"), 40, 0), CL_ERR_VERIFY_FAILED},
        {"garbage after the digest", block(Hex("0001"), 0, 30), CL_ERR_VERIFY_FAILED},
        {"seven FF", block(Hex("0001ffffffffffffff"), k - info.size() - 10, 0), CL_ERR_VERIFY_FAILED},
        {"block type 2", block(Hex("0002"), 0, 0), CL_ERR_VERIFY_FAILED},
    };
    for (const Case& c : cases) {
        // A wrong sum of lengths would make the signing fail for a reason that has nothing to do
        // with the case.
        ASSERT_EQ(c.blk.size(), k) << c.what;
        Bytes sig(k);
        uint32_t len = k;
        // The raw private operation signs the block as it is, so the verifier's public operation
        // gets back exactly these bytes and judges nothing but their form.
        ASSERT_EQ(AsymSignRaw(&priv, c.blk.data(), sig.data(), &len), CL_OK) << c.what;
        // Both verifiers must agree: this one builds the DigestInfo from the hash id, the next one
        // is handed it ready-made.
        EXPECT_EQ(AsymVerifyDigest(&pub, HASH_ALG_SHA1, digest.data(), sig.data(), k), c.want) << c.what;
        EXPECT_EQ(RsaVerifyTail(k, pub.rsa.n, pub.rsa.e, 1, info.data(), (uint32_t)info.size(), sig.data(), k),
                  c.want) << c.what;
    }
}

// OpenSSL's checks of a generated key, and what the host tool reads.
void CheckGenerated(const KeyBlob& k, uint32_t bytes)
{
    // The length is checked first, because the sizes below are taken from the argument and not
    // from the record. A failing ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(k.keyLength, bytes);
    // A generated key stores e in four bytes with a leading zero, 00010001, while a key read from
    // a blob has it in three.
    EXPECT_EQ(k.rsa.exponentLength, 4u);
    EXPECT_EQ(ToHex(k.rsa.e, 4), "00010001");
    // The top bit of n must be set, so the modulus has its full number of bits and not one less.
    EXPECT_GE(k.rsa.n[0], 0x80);
    const uint32_t half = bytes / 2;
    BIGNUM *n = Bn(k.rsa.n, bytes), *d = Bn(k.rsa.d, bytes), *p = Bn(k.rsa.p, half), *q = Bn(k.rsa.q, half);
    BIGNUM *dp = Bn(k.rsa.dP, half), *dq = Bn(k.rsa.dQ, half), *qi = Bn(k.rsa.qInv, half);
    BIGNUM *t = BN_new(), *e = BN_new(), *p1 = BN_new(), *q1 = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    BN_set_word(e, 65537);
    // Each prime must fill its half. Their product could otherwise come out too short for the
    // modulus.
    EXPECT_EQ(BN_num_bits(p), (int)half * 8);
    EXPECT_EQ(BN_num_bits(q), (int)half * 8);
    EXPECT_EQ(BN_check_prime(p, ctx, nullptr), 1);
    EXPECT_EQ(BN_check_prime(q, ctx, nullptr), 1);
    BN_mul(t, p, q, ctx);
    EXPECT_EQ(BN_cmp(t, n), 0) << "p.q = n";
    BN_sub(p1, p, BN_value_one());
    BN_sub(q1, q, BN_value_one());
    // For each prime the exponent must be d reduced by the prime less one, and its product with e
    // must leave 1. In small numbers, p = 11, q = 5, e = 3, d = 27: dP = 27 mod 10 = 7 and 3 * 7 =
    // 21 leaves 1; dQ = 27 mod 4 = 3 and 3 * 3 = 9 leaves 1.
    for (auto [m, part] : {std::pair<BIGNUM*, BIGNUM*>{p1, dp}, {q1, dq}}) {
        BN_mod(t, d, m, ctx);
        EXPECT_EQ(BN_cmp(t, part), 0) << "CRT exponent is d reduced";
        BN_mod_mul(t, e, part, m, ctx);
        EXPECT_TRUE(BN_is_one(t)) << "e.dP = 1";
    }
    // The coefficient is the inverse of q modulo p, not of p modulo q. With p = 11 and q = 5 it is
    // 9, since 5 * 9 = 45 leaves 1.
    BN_mod_mul(t, qi, q, p, ctx);
    EXPECT_TRUE(BN_is_one(t)) << "qInv.q = 1 mod p";
    // The list also holds private values, so the numbers are wiped as they are freed.
    for (BIGNUM* b : {n, d, p, q, dp, dq, qi, t, e, p1, q1})
        BN_clear_free(b);
    BN_CTX_free(ctx);
}

TEST_F(EarlierKeys, GeneratedKeysAreConsistent)
{
    const Bytes msg = Fixture("msg.txt");
    for (uint32_t bytes : {128u, 256u}) {
        KeyBlob k;
        // The fill makes leftovers visible: bytes the generator does not write stay 0xEE. Type and
        // length are its inputs and are set after the fill.
        memset(&k, 0xEE, sizeof k);
        k.keyType = KEY_TYPE_RSA;
        k.keyLength = bytes;
        ASSERT_EQ(AsymKeyGen(&k), CL_OK) << bytes;
        CheckGenerated(k, bytes);
        // At the largest size the fields are full, and n[bytes] would lie past the end of the
        // array.
        if (bytes < KEY_BLOB_RSA_MAX) {
            EXPECT_EQ(k.rsa.n[bytes], 0) << "fields past their length cleared";
            EXPECT_EQ(k.rsa.qInv[bytes / 2], 0);
        }
        EXPECT_EQ(k.rsa.e[4], 0);
        // The new key signs and verifies with one record, which shows that its private and public
        // parts fit each other.
        Bytes sig = Sign(k, HASH_ALG_SHA256, msg);
        EXPECT_EQ(AsymVerify(&k, 0, HASH_ALG_SHA256, msg.data(), (uint32_t)msg.size(), sig.data(),
                             (uint32_t)sig.size()), CL_OK);
        // gen1024 and gen2048. The host tool reads the key from the blob and checks the signature
        // with it.
        const std::string name = "gen" + std::to_string(bytes * 8);
        EXPECT_TRUE(WriteOut(name + ".blob", ToPrivateBlob(k)));
        EXPECT_TRUE(WriteOut(name + ".sig", sig));
    }
    // Two keys in a row differ.
    KeyBlob a = {}, b = {};
    a.keyType = b.keyType = KEY_TYPE_RSA;
    a.keyLength = b.keyLength = 64;
    ASSERT_EQ(AsymKeyGen(&a), CL_OK);
    ASSERT_EQ(AsymKeyGen(&b), CL_OK);
    CheckGenerated(a, 64);
    EXPECT_NE(ToHex(a.rsa.n, 64), ToHex(b.rsa.n, 64));
}

// Leaves the buffer untouched and reports failure, so code that ignored the result would go on
// with whatever the buffer held.
ClErrorCode FailingSource(void*, uint32_t) { return CL_ERR_RANDOM_FAILED; }
// Succeeds, but gives the same bytes on each call.
ClErrorCode SameBytes(void* buf, uint32_t length)
{
    memset(buf, 0xA7, length);
    return CL_OK;
}

TEST_F(EarlierKeys, KeyGenerationRefusals)
{
    // Zero, too small, odd, and two sizes above the 256-byte limit. These are refused before the
    // record is changed, so its 0xEE bytes remain.
    for (uint32_t bad : {0u, 2u, 127u, 258u, 512u}) {
        KeyBlob k;
        memset(&k, 0xEE, sizeof k);
        k.keyType = KEY_TYPE_RSA;
        k.keyLength = bad;
        EXPECT_EQ(AsymKeyGen(&k), CL_ERR_INVALID_PARAM) << bad;
        EXPECT_EQ(k.rsa.n[0], 0xEE) << "record untouched";
    }
    uint8_t f[8][256];
    // RsaKeyGen takes the size in bits, unlike the record's length in bytes. The buffers are
    // valid, so it is the 1000 bits that are refused.
    EXPECT_EQ(RsaKeyGen(1000, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaKeyGen(1024, f[0], nullptr, f[2], f[3], f[4], f[5], f[6], f[7]), CL_ERR_INVALID_PARAM);
    // Without random numbers no key, and the record holds nothing of one.
    RandSetSource(FailingSource);
    KeyBlob k;
    memset(&k, 0xEE, sizeof k);
    k.keyType = KEY_TYPE_RSA;
    k.keyLength = 128;
    // The caller sees the generator's own error code, not the one the random source gave.
    EXPECT_EQ(AsymKeyGen(&k), RSA_KEYGEN_FAILED);
    // Two hex digits for each byte. Here the key part is cleared completely, in contrast to the
    // refused lengths above, which leave it as it was.
    EXPECT_EQ(ToHex((const uint8_t*)&k.rsa, sizeof k.rsa), std::string(2 * sizeof k.rsa, '0'));
    // A generator stuck on one value gives the same start every time (no
    // prime of the size, or q = p): no key, and the search ends.
    RandSetSource(SameBytes);
    memset(&k, 0xEE, sizeof k);
    k.keyType = KEY_TYPE_RSA;
    // 16 bytes, a 128-bit modulus with primes of 64 bits.
    k.keyLength = 16;
    EXPECT_EQ(AsymKeyGen(&k), RSA_KEYGEN_FAILED);
    EXPECT_EQ(k.rsa.n[0], 0);
    RandSetSource(nullptr);
}

// A fresh SM2 key with both its private and public part. The record is zeroed first, and the
// default random source must be in place.
KeyBlob NewSm2()
{
    KeyBlob k;
    memset(&k, 0, sizeof k);
    k.keyType = KEY_TYPE_SM2;
    k.keyLength = 32;
    EXPECT_EQ(AsymKeyGen(&k), CL_OK);
    return k;
}

TEST_F(EarlierKeys, Sm2RecordsThroughTheInterface)
{
    KeyBlob k;
    memset(&k, 0, sizeof k);
    k.keyType = KEY_TYPE_SM2;
    k.keyLength = 7;  // left as the caller set it
    ASSERT_EQ(AsymKeyGen(&k), CL_OK);
    EXPECT_EQ(k.keyLength, 7u);
    EXPECT_NE(ToHex(k.sm2.d, 32), std::string(64, '0'));
    EXPECT_NE(ToHex(k.sm2.x, 32), std::string(64, '0'));
    k.keyLength = 32;
    const Bytes msg = Text("message digest");
    // Whatever hash is named, SM2 signs SM3(Z || M).
    uint8_t sig[64];
    // The size query needs no room. An SM2 signature is two 32-byte numbers one after the other,
    // hence 64.
    uint32_t len = 0;
    ASSERT_EQ(AsymSign(&k, HASH_ALG_SHA256, msg.data(), (uint32_t)msg.size(), nullptr, &len), CL_OK);
    EXPECT_EQ(len, 64u);
    ASSERT_EQ(AsymSign(&k, HASH_ALG_SHA256, msg.data(), (uint32_t)msg.size(), sig, &len), CL_OK);
    EXPECT_EQ(AsymVerify(&k, 1, HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), sig, 64), CL_OK);
    uint8_t e[32];
    // The first argument must be the one the verification uses: the signature passes with 1 and
    // fails with 0 over the same message. The digest covers the public key as well as the message.
    ASSERT_EQ(Sm2DigestForKey(1, &k, msg.data(), (uint32_t)msg.size(), e), 32u);
    // The two halves of the signature are passed separately here, the second starting at offset
    // 32.
    EXPECT_EQ(Sm2VerifyDigest(k.sm2.x, k.sm2.y, e, sig, sig + 32), CL_OK);
    EXPECT_EQ(AsymVerifyDigest(&k, HASH_ALG_SM3, e, sig, 64), CL_OK);
    EXPECT_EQ(AsymVerify(&k, 0, HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), sig, 64), SM2_RC_FAILED);
    Bytes other = msg;
    other[0] ^= 1;
    EXPECT_EQ(AsymVerify(&k, 1, HASH_ALG_SM3, other.data(), (uint32_t)other.size(), sig, 64), SM2_RC_FAILED);
    // Signature length and digest kind are checked before anything is read.
    EXPECT_EQ(AsymVerifyDigest(&k, HASH_ALG_SM3, e, sig, 63), SM2_RC_FAILED);
    EXPECT_EQ(AsymVerifyDigest(&k, HASH_ALG_SHA1, e, sig, 64), SM2_RC_FAILED);
    // The raw form signs a given digest.
    len = sizeof sig;
    ASSERT_EQ(AsymSignRaw(&k, e, sig, &len), CL_OK);
    EXPECT_EQ(AsymVerifyDigest(&k, HASH_ALG_SM3, e, sig, 64), CL_OK);
    // A point off the curve: no digest, so no signature and no verification.
    KeyBlob off = k;
    // Changing y alone means the pair no longer satisfies the curve equation. The private part is
    // still valid, so only a check of the public point can stop the signing.
    off.sm2.y[31] ^= 1;
    uint8_t untouched[64];
    // Marks the buffer so that a partly written signature would be noticed.
    memset(untouched, 0xCC, sizeof untouched);
    len = sizeof untouched;
    EXPECT_EQ(AsymSign(&off, HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), untouched, &len), SM2_RC_NOT_POINT);
    EXPECT_EQ(untouched[0], 0xCC);
    EXPECT_EQ(AsymVerify(&off, 1, HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), sig, 64), SM2_RC_NOT_POINT);
    // Encryption: 10 bytes give 106, and come back.
    const Bytes plain = Text("ten bytes!");
    // SM2 adds 96 bytes to the plaintext, so 10 become 106. There is no padding to a block size.
    uint8_t ct[106], back[10];
    len = 0;
    ASSERT_EQ(AsymEncrypt(&k, plain.data(), 10, nullptr, &len), CL_OK);
    EXPECT_EQ(len, 106u);
    ASSERT_EQ(AsymEncrypt(&k, plain.data(), 10, ct, &len), CL_OK);
    len = sizeof back;
    ASSERT_EQ(AsymDecrypt(&k, ct, sizeof ct, back, &len), CL_OK);
    EXPECT_EQ(Bytes(back, back + len), plain);
    // The decryption has to notice a changed ciphertext and report an error. Which error is left
    // open, hence the check for anything but success.
    ct[100] ^= 1;
    len = sizeof back;
    EXPECT_NE(AsymDecrypt(&k, ct, sizeof ct, back, &len), CL_OK);
}

TEST_F(EarlierKeys, ThreadsSignVerifyAndEncryptAtOnce)
{
    const Bytes msg = Fixture("msg.txt");
    // The threads share these records without a lock, which works only as long as the operations
    // do not write to a key.
    const KeyBlob k1 = Private("k1024"), p2 = Public("k2048"), sm2 = NewSm2();
    const Bytes want = Fixture("k1024.sha256.sig"), theirs = Fixture("k2048.sha1.sig");
    // The threads count failures in an atomic, and the main thread does the one check after they
    // have ended.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; t++) {
        // The lambda captures by reference, so the keys, messages and counter must outlive the
        // threads. The joins below see to that.
        threads.emplace_back([&] {
            for (int i = 0; i < 10; i++) {
                uint8_t sig[128];
                uint32_t len = sizeof sig;
                // The RSA signature is the same each time and can be compared with the tool's. SM2
                // signatures contain a random number, so those are verified instead.
                if (AsymSign(&k1, HASH_ALG_SHA256, msg.data(), (uint32_t)msg.size(), sig, &len) != CL_OK ||
                    Bytes(sig, sig + len) != want)
                    ++failures;
                if (AsymVerify(&p2, 0, HASH_ALG_SHA1, msg.data(), (uint32_t)msg.size(), theirs.data(),
                               (uint32_t)theirs.size()) != CL_OK)
                    ++failures;
                // The RSA call left 128 in len; it is set to the 64 bytes an SM2 signature takes.
                // The buffer is large enough for both.
                len = 64;
                if (AsymSign(&sm2, HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), sig, &len) != CL_OK ||
                    AsymVerify(&sm2, 1, HASH_ALG_SM3, msg.data(), (uint32_t)msg.size(), sig, 64) != CL_OK)
                    ++failures;
                uint8_t ct[96 + 40], back[40];
                len = sizeof ct;
                uint32_t backLen = sizeof back;
                // Encrypts the first 40 bytes of the message, so msg.txt must have at least that
                // many. The ciphertext takes 40 + 96 = 136.
                if (AsymEncrypt(&sm2, msg.data(), 40, ct, &len) != CL_OK ||
                    AsymDecrypt(&sm2, ct, len, back, &backLen) != CL_OK || memcmp(back, msg.data(), 40) != 0)
                    ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(EarlierKeys, CapiBlobReaders)
{
    const Bytes blob = Fixture("k2048.priv.blob");
    KeyBlob k = FromBlob(blob);
    EVP_PKEY* ossl = OsslKey(blob, true);
    ASSERT_NE(ossl, nullptr);
    // Pairs an OpenSSL parameter name with the record's field and the width that field has for a
    // 2048-bit key.
    struct Field {
        const char* param;
        const uint8_t* ours;
        uint32_t len;
    } fields[] = {
        {OSSL_PKEY_PARAM_RSA_N, k.rsa.n, 256},           {OSSL_PKEY_PARAM_RSA_D, k.rsa.d, 256},
        {OSSL_PKEY_PARAM_RSA_FACTOR1, k.rsa.p, 128},     {OSSL_PKEY_PARAM_RSA_FACTOR2, k.rsa.q, 128},
        {OSSL_PKEY_PARAM_RSA_EXPONENT1, k.rsa.dP, 128},  {OSSL_PKEY_PARAM_RSA_EXPONENT2, k.rsa.dQ, 128},
        {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, k.rsa.qInv, 128},
    };
    for (const Field& f : fields) {
        BIGNUM* b = nullptr;
        ASSERT_EQ(EVP_PKEY_get_bn_param(ossl, f.param, &b), 1);
        Bytes want(f.len);
        // Pads with leading zeros to the full width. A value that happens to be short would
        // otherwise not line up with the fixed-width field.
        BN_bn2binpad(b, want.data(), (int)f.len);
        BN_clear_free(b);
        EXPECT_EQ(ToHex(f.ours, f.len), ToHex(want)) << f.param;
    }
    EVP_PKEY_free(ossl);
    EXPECT_EQ(k.keyLength, 256u);
    EXPECT_EQ(k.rsa.exponentLength, 3u);
    EXPECT_EQ(ToHex(k.rsa.e, 3), "010001");

    // Refusals, each leaving a cleared record.
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = blob;
        std::copy(bytes.begin(), bytes.end(), b.begin() + (long)at);
        return b;
    };
    Bytes big = with(12, {0x00, 0x10, 0x00, 0x00});  // 4096 bits
    // The length is made to fit the 4096 bits now stated: 8 + 12 + 1024 + 1280 = 2324 bytes. The
    // blob is refused for its key size and not for being cut short.
    big.resize(8 + 12 + 512 * 2 + 256 * 5, 0x11);
    // The offsets are those of the blob header: 0 the type, 1 the version, 4 the algorithm, and 12
    // the bit length behind the magic.
    struct Case {
        const char* what;
        Bytes b;
        ClErrorCode want;
    } cases[] = {
        {"unknown algorithm", with(4, {0x34, 0x12, 0, 0}), (ClErrorCode)NTE_BAD_ALGID},
        {"ECDH algorithm", with(4, {0x06, 0xAA, 0, 0}), (ClErrorCode)NTE_BAD_ALGID},
        {"over 2048 bits", big, (ClErrorCode)NTE_BAD_DATA},
        {"one byte short", Bytes(blob.begin(), blob.end() - 1), (ClErrorCode)NTE_BAD_DATA},
        {"version 3", with(1, {3}), (ClErrorCode)NTE_BAD_VER},
        {"public type with RSA2", with(0, {6}), (ClErrorCode)NTE_BAD_DATA},
    };
    for (const Case& c : cases) {
        KeyBlob r;
        // The fill shows that a refused blob clears the whole record, type and length included, so
        // no earlier key stays in it.
        memset(&r, 0xEE, sizeof r);
        EXPECT_EQ(KeyBlobFromCapiBlob(c.b.data(), (uint32_t)c.b.size(), &r), c.want) << c.what;
        EXPECT_EQ(ToHex((const uint8_t*)&r, sizeof r), std::string(2 * sizeof r, '0')) << c.what;
        uint8_t out[512];
        uint32_t len = sizeof out;
        uint8_t digest[20] = {};
        // The blob operations read the same formats and must refuse the same inputs. They return 1
        // or 0 and not an error code.
        EXPECT_EQ(RsaBlobSign(c.b.data(), (uint32_t)c.b.size(), RSA_BLOB_HASH_SHA1, digest, out, &len), 0)
            << c.what;
        EXPECT_EQ(RsaBlobEncrypt(c.b.data(), (uint32_t)c.b.size(), digest, 20, out, &len), 0) << c.what;
    }
    KeyBlob r;
    Bytes pub = Fixture("k2048.pub.blob");
    EXPECT_EQ(KeyBlobFromCapiKey(pub.data(), (uint32_t)pub.size(), 0, &r), CL_OK);
    EXPECT_EQ(ToHex(r.rsa.n, 256), ToHex(k.rsa.n, 256));
    // The same public blob is accepted with 0 as the third argument and refused with 1.
    EXPECT_EQ(KeyBlobFromCapiKey(pub.data(), (uint32_t)pub.size(), 1, &r), (ClErrorCode)NTE_BAD_DATA);
}

// What a system that exports a short part wrongly gives (the part moved to
// the front of its field, or zeros) is told from the right key.
TEST_F(EarlierKeys, KeyPartsConsistency)
{
    const KeyBlob good = Private("k1024");
    // Passes the parts one by one, as RsaKeyConsistent works on plain buffers and not on a record.
    auto check = [](const KeyBlob& k) {
        const KeyBlobRsa& r = k.rsa;
        return RsaKeyConsistent(k.keyLength, r.n, r.e, r.exponentLength, r.d, r.p, r.q, r.dP, r.dQ, r.qInv);
    };
    EXPECT_EQ(check(good), CL_OK);
    // The field is chosen by a function, so it points into the fresh copy made for each case and
    // not into the good key.
    struct Case {
        const char* what;
        uint8_t* (*field)(KeyBlob*);
        uint32_t len;
        int how;  // 0 shifted one byte to the front, 1 zeros, 2 last bit flipped
    } cases[] = {
        {"d shifted", [](KeyBlob* k) { return k->rsa.d; }, 128, 0},
        {"d zero", [](KeyBlob* k) { return k->rsa.d; }, 128, 1},
        {"dP shifted", [](KeyBlob* k) { return k->rsa.dP; }, 64, 0},
        {"dQ zero", [](KeyBlob* k) { return k->rsa.dQ; }, 64, 1},
        {"qInv shifted", [](KeyBlob* k) { return k->rsa.qInv; }, 64, 0},
        {"qInv flipped", [](KeyBlob* k) { return k->rsa.qInv; }, 64, 2},
        {"p flipped", [](KeyBlob* k) { return k->rsa.p; }, 64, 2},
        {"n flipped", [](KeyBlob* k) { return k->rsa.n; }, 128, 2},
    };
    for (const Case& c : cases) {
        KeyBlob k = good;
        uint8_t* f = c.field(&k);
        if (c.how == 0) {
            // 12 34 56 becomes 34 56 00: the first byte is lost and a zero fills the end, as when
            // a short value is stored at the wrong end of its field.
            memmove(f, f + 1, c.len - 1);
            f[c.len - 1] = 0;
        } else if (c.how == 1) {
            memset(f, 0, c.len);
        } else {
            // XOR with 2 changes the value but not its parity, so p and n stay odd and a plain
            // test for even numbers would not catch it.
            f[c.len - 1] ^= 2;
        }
        EXPECT_EQ(check(k), CL_ERR_BAD_DATA) << c.what;
    }
    KeyBlob odd = good;
    // An odd length has no two equal halves. It is refused as a parameter, before the parts are
    // judged.
    odd.keyLength = 127;
    EXPECT_EQ(check(odd), CL_ERR_INVALID_PARAM);

    // A private operation with such parts hands nothing out: a wrong CRT
    // result would give the factors away. A record without e cannot be
    // checked and is refused too.
    Bytes block(128, 0x11);
    // A zero first byte keeps the block, read as a number, below the 1024-bit modulus, which the
    // private operation needs.
    block[0] = 0;
    for (int part = 0; part < 3; part++) {
        KeyBlob k = good;
        if (part == 0)
            k.rsa.dP[63] ^= 2;
        else if (part == 1)
            k.rsa.qInv[10] ^= 1;
        else
            k.rsa.exponentLength = 0;
        uint8_t out[128];
        // The first and last bytes are looked at after both calls, to show that no result was
        // written before the parts were found wrong.
        memset(out, 0xCC, sizeof out);
        uint32_t len = sizeof out;
        EXPECT_EQ(AsymSignRaw(&k, block.data(), out, &len), CL_ERR_BAD_DATA) << part;
        EXPECT_EQ(AsymDecrypt(&k, block.data(), 128, out, &len), CL_ERR_BAD_DATA) << part;
        EXPECT_EQ(out[0], 0xCC);
        EXPECT_EQ(out[127], 0xCC);
    }
}

// OpenSSL's PKCS#1 v1.5 encryption or decryption with the key.
Bytes OsslPkcs1(EVP_PKEY* key, bool decrypt, const Bytes& in)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    Bytes out(512);
    size_t len = out.size();
    EXPECT_EQ(decrypt ? EVP_PKEY_decrypt_init(ctx) : EVP_PKEY_encrypt_init(ctx), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING), 1);
    int ok = decrypt ? EVP_PKEY_decrypt(ctx, out.data(), &len, in.data(), in.size())
                     : EVP_PKEY_encrypt(ctx, out.data(), &len, in.data(), in.size());
    EVP_PKEY_CTX_free(ctx);
    out.resize(ok == 1 ? len : 0);
    return out;
}

TEST_F(EarlierKeys, BlobOperationsAgreeWithOpenSsl)
{
    const Bytes priv = Fixture("k1024.priv.blob"), pub = Fixture("k1024.pub.blob"), msg = Fixture("msg.txt");
    EVP_PKEY* key = OsslKey(priv, true);
    ASSERT_NE(key, nullptr);
    const uint32_t ps = (uint32_t)priv.size(), us = (uint32_t)pub.size();
    // Signatures equal the tool's; MD5 equals OpenSSL's in process.
    struct Kind {
        uint32_t kind;
        HashId id;
        // Null where there is no signature of the tool to compare with; the expected one is then
        // made by OpenSSL from the same key.
        const char* fixture;
    } kinds[] = {{RSA_BLOB_HASH_MD5, HASH_ALG_MD5, nullptr},
                 {RSA_BLOB_HASH_SHA1, HASH_ALG_SHA1, "k1024.sha1.sig"},
                 {RSA_BLOB_HASH_SHA256, HASH_ALG_SHA256, "k1024.sha256.sig"}};
    for (const Kind& c : kinds) {
        uint8_t digest[32];
        uint8_t dl = HashData(c.id, msg.data(), (uint32_t)msg.size(), digest);
        Bytes sig(128);
        uint32_t len = 0;
        // The size query succeeds with len 0 and sets it to 128, which the next call then uses as
        // the room it has.
        ASSERT_EQ(RsaBlobSign(priv.data(), ps, c.kind, digest, nullptr, &len), 1);
        EXPECT_EQ(len, 128u);
        ASSERT_EQ(RsaBlobSign(priv.data(), ps, c.kind, digest, sig.data(), &len), 1);
        Bytes want(128);
        if (c.fixture) {
            want = Fixture(c.fixture);
        } else {
            EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
            size_t wl = want.size();
            EXPECT_EQ(EVP_PKEY_sign_init(ctx), 1);
            // With the hash named, OpenSSL takes the finished digest and adds the DigestInfo
            // itself, as RsaBlobSign does for its kind. The digest is not hashed again.
            EXPECT_EQ(EVP_PKEY_CTX_set_signature_md(ctx, EVP_md5()), 1);
            EXPECT_EQ(EVP_PKEY_sign(ctx, want.data(), &wl, digest, dl), 1);
            EVP_PKEY_CTX_free(ctx);
        }
        EXPECT_EQ(ToHex(sig), ToHex(want)) << c.kind;
        // A public blob cannot sign; an unknown kind is refused.
        EXPECT_EQ(RsaBlobSign(pub.data(), us, c.kind, digest, sig.data(), &len), 0);
    }
    uint8_t digest[32] = {};
    uint32_t len = 128;
    Bytes out(128, 0xCC);
    EXPECT_EQ(RsaBlobSign(priv.data(), ps, 3, digest, out.data(), &len), 0);
    len = 127;
    // The length is one short: the call returns 0 but still reports the 128 bytes needed, and the
    // output keeps its marker.
    EXPECT_EQ(RsaBlobSign(priv.data(), ps, RSA_BLOB_HASH_SHA1, digest, out.data(), &len), 0);
    EXPECT_EQ(len, 128u);
    EXPECT_EQ(out, Bytes(128, 0xCC));

    // Encryption both ways, with both blob kinds, at every useful length.
    for (uint32_t n : {0u, 1u, 50u, 117u}) {
        // The padding takes at least 11 bytes, 00 02, eight of filler and 00, so a 128-byte key
        // carries 128 - 11 = 117 at most. The range ends there.
        Bytes plain(n, 0);
        for (uint32_t i = 0; i < n; i++)
            plain[i] = (uint8_t)(i * 7 + 1);
        static const uint8_t kNothing[1] = {0};
        // An empty vector may give a null pointer, so the empty plaintext gets a valid address
        // with length 0.
        const uint8_t* in = n ? plain.data() : kNothing;
        for (const Bytes* b : {&pub, &priv}) {
            Bytes ct(128);
            len = 128;
            ASSERT_EQ(RsaBlobEncrypt(b->data(), (uint32_t)b->size(), in, n, ct.data(), &len), 1) << n;
            EXPECT_EQ(len, 128u);
            // The filler is random and each ciphertext different, so the check is that OpenSSL
            // gets the plaintext back.
            EXPECT_EQ(OsslPkcs1(key, true, ct), plain) << n;
        }
        Bytes ct = OsslPkcs1(key, false, plain), back(128, 0xCC);
        // The size query for a decryption gives the exact plaintext length n and not the upper
        // limit, so it has to open the block to answer.
        len = 0;
        ASSERT_EQ(RsaBlobDecrypt(priv.data(), ps, ct.data(), 128, nullptr, &len), 1);
        EXPECT_EQ(len, n);
        len = 128;
        ASSERT_EQ(RsaBlobDecrypt(priv.data(), ps, ct.data(), 128, back.data(), &len), 1) << n;
        EXPECT_EQ(Bytes(back.begin(), back.begin() + len), plain);
        EXPECT_EQ(RsaBlobDecrypt(pub.data(), us, ct.data(), 128, back.data(), &len), 0) << "public blob";
    }
    // One byte over the limit of 117; it would leave room for only seven filler bytes.
    Bytes tooLong(118, 1);
    len = 128;
    EXPECT_EQ(RsaBlobEncrypt(pub.data(), us, tooLong.data(), 118, out.data(), &len), 0);
    // Blocks that are not 00 02, eight non-zero bytes, 00: refused.
    KeyBlob k = Public("k1024");
    Bytes good = Hex("0002"), sevenOnly = Hex("000201020304050607"), type1 = Hex("0001");
    // With the lines below this becomes 00 02, 98 bytes of filler, 00 and 27 bytes of data, 128 in
    // all.
    good.resize(100, 0x33);
    sevenOnly.resize(128, 0);
    // The zeros of this block begin after seven filler bytes, one too few. The 9 stands in the
    // data behind that first zero and must not make the block valid.
    sevenOnly[20] = 9;
    type1.resize(100, 0xFF);
    for (Bytes* b : {&good, &type1}) {
        b->push_back(0);
        b->resize(128, 0x44);
    }
    struct Block {
        const Bytes* block;
        int want;
    } blocks[] = {{&good, 1}, {&sevenOnly, 0}, {&type1, 0}};
    for (const Block& b : blocks) {
        Bytes ct(128);
        len = 128;
        // The raw public operation encrypts the block as built, so the decryption meets exactly
        // this padding. RsaBlobEncrypt could not produce the bad ones.
        ASSERT_EQ(AsymEncrypt(&k, b.block->data(), 128, ct.data(), &len), CL_OK);
        len = 128;
        EXPECT_EQ(RsaBlobDecrypt(priv.data(), ps, ct.data(), 128, out.data(), &len), b.want);
    }
    EXPECT_EQ(RsaBlobDecrypt(priv.data(), ps, out.data(), 127, out.data(), &len), 0);
    EVP_PKEY_free(key);
}

// Counts the calls of HalfZeros so that each gives other values. A caller that asks again for the
// bytes it had to drop does not get the same ones.
int g_calls = 0;
// Every other byte zero: the filler must skip them.
ClErrorCode HalfZeros(void* buf, uint32_t length)
{
    uint8_t* b = (uint8_t*)buf;
    // Even positions get 1 to 255 and odd ones 0. In the first call position 254 gives 1 + 254 =
    // 255 and position 256 wraps to 1 + 256 % 255 = 2, so the sum is never 0.
    for (uint32_t i = 0; i < length; i++)
        b[i] = (uint8_t)(i % 2 ? 0 : 1 + (g_calls + i) % 255);
    ++g_calls;
    return CL_OK;
}
// Reports success but gives nothing usable, the case in which drawing again would go on for ever
// without a limit.
ClErrorCode AllZeros(void* buf, uint32_t length)
{
    memset(buf, 0, length);
    return CL_OK;
}

TEST_F(EarlierKeys, NonZeroFillerFromTheGenerator)
{
    // 300 plain random bytes would contain a zero about seven times in ten, so a filler that did
    // not replace them would soon be noticed. A zero in the filler would end the padding early and
    // spoil the message.
    uint8_t a[300], b[300];
    ASSERT_EQ(RsaRandomNonZero(a, sizeof a), CL_OK);
    ASSERT_EQ(RsaRandomNonZero(b, sizeof b), CL_OK);
    EXPECT_EQ(memchr(a, 0, sizeof a), nullptr);
    EXPECT_NE(memcmp(a, b, sizeof a), 0) << "two draws alike";
    RandSetSource(HalfZeros);
    ASSERT_EQ(RsaRandomNonZero(a, sizeof a), CL_OK);
    EXPECT_EQ(memchr(a, 0, sizeof a), nullptr);
    RandSetSource(FailingSource);
    // Filled with a marker, so the 0 expected below shows that the buffer is cleared when the
    // source fails.
    memset(a, 0xCC, sizeof a);
    EXPECT_EQ(RsaRandomNonZero(a, sizeof a), CL_ERR_RANDOM_FAILED);
    EXPECT_EQ(a[0], 0);
    // A source that never gives a non-zero byte ends, failing.
    RandSetSource(AllZeros);
    EXPECT_EQ(RsaRandomNonZero(a, 10), CL_ERR_RANDOM_FAILED);
    // Encryption without random numbers fails.
    RandSetSource(FailingSource);
    const Bytes pub = Fixture("k1024.pub.blob");
    uint8_t out[128];
    uint32_t len = sizeof out;
    // Key, input and room are valid, so the 0 can only come from the filler that could not be
    // drawn.
    EXPECT_EQ(RsaBlobEncrypt(pub.data(), (uint32_t)pub.size(), a, 10, out, &len), 0);
    // The failing source is still set, yet the result is the parameter error: the arguments are
    // checked before random numbers are asked for. A length of 0 is refused too, not taken as
    // nothing to do.
    EXPECT_EQ(RsaRandomNonZero(nullptr, 1), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(RsaRandomNonZero(a, 0), CL_ERR_INVALID_PARAM);
}

}  // namespace
