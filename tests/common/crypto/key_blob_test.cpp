// The asymmetric interface over KeyBlob records: generated keys of every
// kind signing and verifying against OpenSSL in the same process, the
// size-query rule of every entry that writes, lengths a view cannot hold,
// and SM2 ciphertexts in both layouts.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "common/base/lifecycle.h"
#include "common/base/bytes.h"
#include "common/base/padding.h"
#include "common/crypto/ecc_curve_table.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/key_encoding.h"
#include "common/crypto/sig_encoding.h"
#include "common/crypto/sm2_raw.h"

#include "ecc_support.h"
#include "evp_sign.h"

namespace {
using namespace ecc_test;

// Each test runs between its own LibInit and LibCleanup. A failed assertion in SetUp makes gtest
// skip the test body.
class KeyBlobTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CL_OK, LibInit()); }
    void TearDown() override { LibCleanup(); }
};

// Generates a key in a zeroed record. RSA needs length in bytes; the named curves are also asked
// for with 0. A failure is recorded but does not stop the test, and the record is returned as it
// stands.
KeyBlob NewKey(KeyType type, uint32_t length = 0)
{
    KeyBlob kb;
    memset(&kb, 0, sizeof kb);
    kb.keyType = type;
    kb.keyLength = length;
    EXPECT_EQ(CL_OK, AsymKeyGen(&kb)) << std::hex << type;
    // The SM2 calls take a record only when keyLength is 32, so it is set here and does not depend
    // on what AsymKeyGen leaves there.
    if (type == KEY_TYPE_SM2)
        kb.keyLength = 32;
    return kb;
}

/* OpenSSL's key of an RSA record. */
RSA* OpensslRsa(const KeyBlob& kb)
{
    // The primes and the CRT values take half the modulus length: 64 bytes each for a 128-byte
    // key.
    const uint32_t n = kb.keyLength, h = n / 2;
    RSA* rsa = RSA_new();
    // The RSA_set0 calls take ownership of the BIGNUMs, so nothing is freed here; the caller's
    // RSA_free releases them with the key.
    RSA_set0_key(rsa, BN_bin2bn(kb.rsa.n, (int)n, nullptr),
                 BN_bin2bn(kb.rsa.e, (int)kb.rsa.exponentLength, nullptr),
                 BN_bin2bn(kb.rsa.d, (int)n, nullptr));
    RSA_set0_factors(rsa, BN_bin2bn(kb.rsa.p, (int)h, nullptr), BN_bin2bn(kb.rsa.q, (int)h, nullptr));
    RSA_set0_crt_params(rsa, BN_bin2bn(kb.rsa.dP, (int)h, nullptr), BN_bin2bn(kb.rsa.dQ, (int)h, nullptr),
                        BN_bin2bn(kb.rsa.qInv, (int)h, nullptr));
    return rsa;
}

// Follows the two steps callers are meant to use: a null output asks for the length, then the
// second call signs into a buffer of that size.
Bytes Sign(const KeyBlob& kb, HashId hash, const Bytes& msg)
{
    uint32_t len = 0;
    EXPECT_EQ(CL_OK, AsymSign(&kb, hash, msg.data(), (uint32_t)msg.size(), nullptr, &len));
    Bytes sig(len);
    EXPECT_EQ(CL_OK, AsymSign(&kb, hash, msg.data(), (uint32_t)msg.size(), sig.data(), &len));
    sig.resize(len);
    return sig;
}

// z goes straight to AsymVerify. With 1 an SM2 digest includes Z, the hash over the signer's id
// and public key; with 0 it does not.
ClErrorCode Verify(const KeyBlob& kb, HashId hash, const Bytes& msg, const Bytes& sig, int z = 1)
{
    return AsymVerify(&kb, z, hash, msg.data(), (uint32_t)msg.size(), sig.data(), (uint32_t)sig.size());
}

TEST_F(KeyBlobTest, GeneratedRsaKeysSignAsOpensslDoes)
{
    const Bytes msg = Text("a message to sign");
    for (uint32_t length : {128u, 256u}) {
        KeyBlob kb = NewKey(KEY_TYPE_RSA, length);
        EXPECT_EQ(4u, kb.rsa.exponentLength);
        // The public exponent is stored big-endian in four bytes: 00 01 00 01 is 65537.
        EXPECT_EQ(Bytes({0, 1, 0, 1}), Bytes(kb.rsa.e, kb.rsa.e + 4));
        // With the top bit set the modulus has its full bit length. The raw block further down
        // relies on this.
        EXPECT_TRUE(kb.rsa.n[0] & 0x80);
        EXPECT_NE(0, kb.rsa.p[0] | kb.rsa.q[0]);
        // MemIsFilled returns 0 when every byte has the given value. For a 128-byte key, p uses 64
        // bytes and the 192 after it must be zero.
        EXPECT_EQ(0, MemIsFilled(kb.rsa.p + length / 2, 0, 256 - length / 2)) << "bytes past p";

        RSA* rsa = OpensslRsa(kb);
        for (auto c : {std::make_pair(HASH_ALG_SHA256, NID_sha256), std::make_pair(HASH_ALG_SHA1, NID_sha1),
                       std::make_pair(HASH_ALG_SHA512, NID_sha512)}) {
            Bytes sig = Sign(kb, c.first, msg);
            ASSERT_EQ(length, sig.size());
            Bytes digest(64);
            uint32_t dlen = HashData(c.first, msg.data(), (uint32_t)msg.size(), digest.data());
            Bytes theirs(length);
            unsigned int tlen = 0;
            ASSERT_EQ(1, RSA_sign(c.second, digest.data(), dlen, theirs.data(), &tlen, rsa));
            // PKCS #1 v1.5 signatures have no random part, so both libraries must produce the same
            // bytes. The curve tests below can only verify across.
            EXPECT_EQ(theirs, sig) << length;
            EXPECT_EQ(CL_OK, Verify(kb, c.first, msg, theirs));
            Bytes viaDigest(length);
            // For RSA the length pointer may be null. No digest length is passed either: the hash
            // id decides how much of the 64-byte buffer is read.
            EXPECT_EQ(CL_OK, AsymSignDigest(&kb, c.first, digest.data(), viaDigest.data(), nullptr));
            EXPECT_EQ(sig, viaDigest);
            Bytes other = msg;
            other[3] ^= 1;
            EXPECT_EQ(CL_ERR_VERIFY_FAILED, Verify(kb, c.first, other, sig));
            // SHA-384 is not among the hashes signed with here, so it is the wrong one in each
            // round. Only failure is required, not a particular code.
            EXPECT_NE(CL_OK, Verify(kb, HASH_ALG_SHA384, msg, sig)) << "another hash";
        }
        // Raw public and private operations undo each other.
        Bytes block(length, 0x5A);
        // A zero first byte keeps the block below the modulus, whose top bit is set. A larger
        // number would come back reduced and the round trip would fail.
        block[0] = 0;
        Bytes enc(length), dec(length);
        uint32_t n = length;
        ASSERT_EQ(CL_OK, AsymEncrypt(&kb, block.data(), length, enc.data(), &n));
        ASSERT_EQ(CL_OK, AsymDecrypt(&kb, enc.data(), length, dec.data(), &n));
        EXPECT_EQ(block, dec);
        RSA_free(rsa);
    }
}

// MD5_SHA1 can be verified but not signed with: AsymSign refuses it, so the test builds the padded
// block itself and signs it raw.
TEST_F(KeyBlobTest, RsaMd5Sha1HasNoPrefix)
{
    KeyBlob kb = NewKey(KEY_TYPE_RSA, 128);
    const Bytes msg = Text("handshake");
    uint32_t len = 128;
    Bytes sig(128);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymSign(&kb, HASH_ALG_MD5_SHA1, msg.data(), (uint32_t)msg.size(), sig.data(), &len));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymSign(&kb, HASH_ALG_RIPEMD160, msg.data(), (uint32_t)msg.size(), sig.data(), &len));
    // The 36 bytes signed bare verify under MD5_SHA1.
    Bytes both(36);
    // MD5 fills bytes 0 to 15 and SHA-1 bytes 16 to 35.
    HashData(HASH_ALG_MD5, msg.data(), (uint32_t)msg.size(), both.data());
    HashData(HASH_ALG_SHA1, msg.data(), (uint32_t)msg.size(), both.data() + 16);
    Bytes block(128);
    uint32_t blen = 128;
    // Type 1 padding is 00 01, a run of FF, 00 and then the data. Here the run is 128 - 3 - 36 =
    // 89 bytes long.
    ASSERT_EQ(CL_OK, PadAdd(both.data(), 36, PAD_PKCS1_TYPE1, 128, block.data(), &blen));
    // AsymSignRaw takes no input length; for RSA it needs a block of exactly keyLength bytes.
    ASSERT_EQ(CL_OK, AsymSignRaw(&kb, block.data(), sig.data(), &len));
    EXPECT_EQ(CL_OK, Verify(kb, HASH_ALG_MD5_SHA1, msg, sig));
    EXPECT_EQ(CL_ERR_VERIFY_FAILED, Verify(kb, HASH_ALG_MD5_SHA1, Text("handshakE"), sig));
}

// One curve as both libraries know it, with the same hash under the library's id and as OpenSSL's
// digest function.
struct Curve {
    KeyType type;
    int nid;
    HashId hash;
    const EVP_MD* (*md)();
};
// The pairs cover digests shorter than, equal to and longer than the key. P-521 gets 64 bytes for
// 66, P-256 gets 32 for 32, and P-384 gets 64 for 48, where the digest has to be cut to the
// order's length.
const Curve kCurves[] = {
    {KEY_TYPE_SM2, NID_sm2, HASH_ALG_SM3, EVP_sm3},
    {KEY_TYPE_ECC_P192, NID_X9_62_prime192v1, HASH_ALG_SHA1, EVP_sha1},
    {KEY_TYPE_ECC_P224, NID_secp224r1, HASH_ALG_SHA256, EVP_sha256},
    {KEY_TYPE_ECC_P256, NID_X9_62_prime256v1, HASH_ALG_SHA256, EVP_sha256},
    {KEY_TYPE_ECC_P384, NID_secp384r1, HASH_ALG_SHA512, EVP_sha512},
    {KEY_TYPE_ECC_P521, NID_secp521r1, HASH_ALG_SHA512, EVP_sha512},
    {KEY_TYPE_ECC_SECP192K1, NID_secp192k1, HASH_ALG_SHA256, EVP_sha256},
    {KEY_TYPE_ECC_SECP224K1, NID_secp224k1, HASH_ALG_SHA256, EVP_sha256},
    {KEY_TYPE_ECC_SECP256K1, NID_secp256k1, HASH_ALG_SHA384, EVP_sha384},
};

// Returns x || y, each keyLength bytes wide and without the 04 byte of an encoded point. SM2 keeps
// its coordinates in a different member of the record from the other curves.
Bytes PointOf(const KeyBlob& kb)
{
    const uint8_t* x = kb.keyType == KEY_TYPE_SM2 ? kb.sm2.x : kb.ecc.x;
    const uint8_t* y = kb.keyType == KEY_TYPE_SM2 ? kb.sm2.y : kb.ecc.y;
    Bytes xy(x, x + kb.keyLength);
    xy.insert(xy.end(), y, y + kb.keyLength);
    return xy;
}

/* r || s to DER and back with the library's signature encodings. */
Bytes LibraryDer(const Bytes& raw)
{
    // Ample room: the longest raw signature here, P-521's, has 132 bytes, and DER adds only a few.
    Bytes der(600);
    uint32_t n = (uint32_t)der.size();
    EXPECT_EQ(CL_OK, SigRawToDer(raw.data(), (uint32_t)raw.size(), der.data(), &n));
    der.resize(n);
    return der;
}

// DER integers drop leading zeros, so the width of r and s cannot be read back from them. The
// caller gives it as half, and the result must be exactly 2 * half bytes.
Bytes LibraryRaw(const Bytes& der, uint32_t half)
{
    Bytes raw(2 * half);
    uint32_t n = (uint32_t)raw.size();
    EXPECT_EQ(CL_OK, SigDerToRawFixed(der.data(), (uint32_t)der.size(), half, raw.data(), &n));
    EXPECT_EQ(2 * half, n);
    return raw;
}

TEST_F(KeyBlobTest, GeneratedCurveKeysCrossOpenssl)
{
    const Bytes msg = Text("message for every curve");
    for (const Curve& c : kCurves) {
        SCOPED_TRACE(std::to_string(c.type));
        KeyBlob kb = NewKey(c.type);
        uint32_t keyBytes = 0, field = 0;
        // Two lengths, because a scalar can be wider than a coordinate. The order of secp224k1 has
        // 225 bits and takes 29 bytes, its field only 28.
        ASSERT_EQ(CL_OK, KeyCurveLengths(c.type, &keyBytes, &field));
        EXPECT_EQ(keyBytes, kb.keyLength);
        EXPECT_EQ(keyBytes, EccKeyBytes(c.type));
        const bool sm2 = c.type == KEY_TYPE_SM2;
        const uint8_t* d = sm2 ? kb.sm2.d : kb.ecc.d;
        // PointOf pads coordinates to keyLength, so the field length goes along for the curve
        // where the two differ.
        EVP_PKEY* evp = EvpKey(c.nid, Bytes(d, d + kb.keyLength), PointOf(kb), field);
        ASSERT_NE(nullptr, evp);

        Bytes ours = Sign(kb, c.hash, msg);
        ASSERT_EQ(2 * keyBytes, ours.size());
        Bytes oursDer = LibraryDer(ours);
        // The library's encoder must agree with the test support's own before the DER is handed to
        // OpenSSL.
        EXPECT_EQ(DerFromRaw(ours), oursDer);
        // OpenSSL signs with a random nonce, so two signatures of one message are not comparable.
        // Each side verifies the other's instead.
        EXPECT_EQ(1, EvpVerify(evp, c.md(), msg, sm2, oursDer));
        EXPECT_EQ(CL_OK, Verify(kb, c.hash, msg, ours));

        Bytes der;
        ASSERT_TRUE(EvpSign(evp, c.md(), msg, sm2, &der));
        Bytes theirs = LibraryRaw(der, keyBytes);
        EXPECT_EQ(RawFromDer(der, keyBytes), theirs);
        EXPECT_EQ(CL_OK, Verify(kb, c.hash, msg, theirs));
        Bytes other = msg;
        other[0] ^= 0x20;
        EXPECT_EQ(CL_ERR_VERIFY_FAILED, Verify(kb, c.hash, other, theirs));
        // s starts at keyBytes, so this changes the fourth byte of s and leaves r alone.
        theirs[keyBytes + 3] ^= 1;
        EXPECT_EQ(CL_ERR_VERIFY_FAILED, Verify(kb, c.hash, msg, theirs));
        if (sm2) {
            // Sign hashed Z in front of the message. Leaving it out gives another digest, and the
            // same signature must fail.
            EXPECT_EQ(CL_ERR_VERIFY_FAILED, Verify(kb, c.hash, msg, ours, 0)) << "signed over Z";
        }
        EVP_PKEY_free(evp);
    }
}

/* OpenSSL's P-384 vector whose r is 24 bytes (evppkey_ecdsa.txt). */
TEST_F(KeyBlobTest, ShortRSignatureOfOpensslsVectors)
{
    const char pem[] = "-----BEGIN PUBLIC KEY-----\n"
                       "MHYwEAYHKoZIzj0CAQYFK4EEACIDYgAES/TlL5WEJ+u1kV+4yVlVUbTTo/2rZ7rd\n"
                       "nWwwk/QlukNjDfcfQvDrfOqpTZ9kSKhd0wMxWIJJ/S/cCzCex+2EgbwW8ngAwT19\n"
                       "twD8guGxyFRaoMDTtW47/nifwYqRaIfC\n"
                       "-----END PUBLIC KEY-----\n";
    BIO* bio = BIO_new_mem_buf(pem, -1);
    EVP_PKEY* pkey = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(nullptr, pkey);
    unsigned char* spki = nullptr;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, which is why it is released
    // with OPENSSL_free.
    int spkiLength = i2d_PUBKEY(pkey, &spki);
    EVP_PKEY_free(pkey);
    KeyBlob kb;
    ASSERT_EQ(CL_OK, SpkiDerToKeyBlob(spki, (uint32_t)spkiLength, &kb));
    OPENSSL_free(spki);
    ASSERT_EQ(KEY_TYPE_ECC_P384, kb.keyType);
    // 30 4d opens a sequence of 77 bytes: 02 18 and 24 bytes of r, then 02 31 and 49 bytes of s,
    // whose leading 00 keeps it positive. 2 + 24 + 2 + 49 = 77.
    const Bytes der = Hex("304d0218389cb27e0bc8d21fa7e5f24cb74f58851313e696333ad68b023100ffffffffffffffff"
                          "ffffffffffffffffffffffffffffffffc7634d81f4372ddf581a0db248b0a77aecec196accc52970");
    Bytes raw = LibraryRaw(der, 48);
    ASSERT_EQ(96u, raw.size());
    // Each half is 48 bytes, so the 24-byte r sits in bytes 24 to 47 behind 24 zeros.
    // Left-aligned, it would be a different number.
    EXPECT_EQ(0, MemIsFilled(raw.data(), 0, 24)) << "r right-aligned";
    EXPECT_EQ(0x38, raw[24]);
    const Bytes msg = Text("123400");
    EXPECT_EQ(CL_OK, Verify(kb, HASH_ALG_SHA384, msg, raw));
    raw[30] ^= 4;
    EXPECT_EQ(CL_ERR_VERIFY_FAILED, Verify(kb, HASH_ALG_SHA384, msg, raw));
}

/* One entry that writes under the size-query rule. */
typedef ClErrorCode (*Writer)(const KeyBlob* kb, const Bytes& in, uint8_t* out, uint32_t* len);

// SM2 keys sign only with SM3, so the hash has to follow the key type.
ClErrorCode SignWriter(const KeyBlob* kb, const Bytes& in, uint8_t* out, uint32_t* len)
{
    return AsymSign(kb, kb->keyType == KEY_TYPE_SM2 ? HASH_ALG_SM3 : HASH_ALG_SHA256, in.data(),
                    (uint32_t)in.size(), out, len);
}
// AsymSignRaw reads keyLength bytes without being told a length, so the input is brought to that
// size: 32 bytes grow to 128 for RSA and are cut to 29 for secp224k1.
ClErrorCode SignRawWriter(const KeyBlob* kb, const Bytes& in, uint8_t* out, uint32_t* len)
{
    Bytes digest(in);
    digest.resize(kb->keyType == KEY_TYPE_RSA ? kb->keyLength : kb->keyLength, 0x11);
    // Keeps an RSA block below the modulus.
    digest[0] = 0;
    return AsymSignRaw(kb, digest.data(), out, len);
}
// RSA encryption here is raw and takes a whole block of key length, while SM2 takes the message as
// it is.
ClErrorCode EncryptWriter(const KeyBlob* kb, const Bytes& in, uint8_t* out, uint32_t* len)
{
    Bytes data(in);
    if (kb->keyType == KEY_TYPE_RSA) {
        data.resize(kb->keyLength, 0x22);
        data[0] = 0;
    }
    return AsymEncrypt(kb, data.data(), (uint32_t)data.size(), out, len);
}

// Takes each writer through the same steps: query with a null output, a buffer one byte short,
// then an exact one. The length must come back as needed each time, and only the last step may
// write.
TEST_F(KeyBlobTest, SizeQueryTable)
{
    struct Case {
        KeyType type;
        uint32_t length;
    } keys[] = {{KEY_TYPE_RSA, 128}, {KEY_TYPE_SM2, 32}, {KEY_TYPE_ECC_P256, 0}, {KEY_TYPE_ECC_P521, 0},
                {KEY_TYPE_ECC_SECP224K1, 0}};
    const Bytes msg = Text("thirty-two bytes of a message..!");
    for (const Case& k : keys) {
        KeyBlob kb = NewKey(k.type, k.length);
        const bool rsa = k.type == KEY_TYPE_RSA, sm2 = k.type == KEY_TYPE_SM2;
        struct W {
            const char* name;
            Writer writer;
            // Raw signatures are r || s: 64 bytes for SM2, 132 for P-521, 58 for secp224k1. An SM2
            // ciphertext adds 96 bytes, 64 of point and 32 of hash, so the 32-byte message gives
            // 128.
            uint32_t needed;
        } writers[] = {
            {"sign", SignWriter, rsa ? 128u : 2 * kb.keyLength},
            {"sign-raw", SignRawWriter, rsa ? 128u : 2 * kb.keyLength},
            {"encrypt", EncryptWriter, rsa ? 128u : (uint32_t)msg.size() + 96},
        };
        for (const W& w : writers) {
            SCOPED_TRACE(std::string(w.name) + " " + std::to_string(k.type));
            // A query must ignore the incoming length; this odd value would show if it were left
            // in place.
            uint32_t len = 12345;
            // The other curves cannot encrypt, and say so already at the size query.
            if (!rsa && !sm2 && w.writer == EncryptWriter) {
                EXPECT_EQ(CL_ERR_NOT_SUPPORTED, w.writer(&kb, msg, nullptr, &len));
                continue;
            }
            ASSERT_EQ(CL_OK, w.writer(&kb, msg, nullptr, &len));
            EXPECT_EQ(w.needed, len);
            // Eight bytes beyond the result act as a guard against writing too far.
            Bytes buf(w.needed + 8, 0xEE);
            len = w.needed - 1;
            EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, w.writer(&kb, msg, buf.data(), &len));
            EXPECT_EQ(w.needed, len);
            EXPECT_EQ(0, MemIsFilled(buf.data(), 0xEE, (uint32_t)buf.size())) << "written when short";
            len = w.needed;
            ASSERT_EQ(CL_OK, w.writer(&kb, msg, buf.data(), &len));
            EXPECT_EQ(w.needed, len);
            EXPECT_EQ(0, MemIsFilled(buf.data() + w.needed, 0xEE, 8)) << "written past the result";
            if (w.writer != EncryptWriter)
                continue;
            // Decryption of what was written, under the same rule.
            const uint32_t plain = rsa ? 128u : (uint32_t)msg.size();
            Bytes out(plain + 8, 0xEE);
            uint32_t olen = 0;
            ASSERT_EQ(CL_OK, AsymDecrypt(&kb, buf.data(), w.needed, nullptr, &olen));
            EXPECT_EQ(plain, olen);
            olen = plain - 1;
            EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, AsymDecrypt(&kb, buf.data(), w.needed, out.data(), &olen));
            EXPECT_EQ(plain, olen);
            EXPECT_EQ(0, MemIsFilled(out.data(), 0xEE, (uint32_t)out.size()));
            olen = plain;
            ASSERT_EQ(CL_OK, AsymDecrypt(&kb, buf.data(), w.needed, out.data(), &olen));
            EXPECT_EQ(0, MemIsFilled(out.data() + plain, 0xEE, 8));
            if (sm2) {
                EXPECT_EQ(msg, Bytes(out.begin(), out.begin() + plain));
            }
        }
    }
}

// Records with impossible lengths must be refused before a length is used to read or write key
// fields. Each case copies a good key and changes one field, so that field is the only reason for
// refusal.
TEST_F(KeyBlobTest, LengthsTheViewCannotHoldAreRefused)
{
    const Bytes msg = Text("m");
    Bytes big(4096);
    uint32_t len = (uint32_t)big.size();
    KeyBlob rsa = NewKey(KEY_TYPE_RSA, 128);
    for (uint32_t bad : {0u, 64u, 129u, 513u, 1024u, 0x7FFFFFFFu}) {
        KeyBlob kb = rsa;
        kb.keyLength = bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymSign(&kb, HASH_ALG_SHA256, msg.data(), 1, big.data(), &len)) << bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymSignRaw(&kb, big.data(), big.data(), &len)) << bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymEncrypt(&kb, big.data(), bad, big.data(), &len)) << bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymDecrypt(&kb, big.data(), bad, big.data(), &len)) << bad;
        // For the zero case a signature length of 1 is passed, so that an empty signature is not
        // what gets refused.
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymVerify(&kb, 0, HASH_ALG_SHA256, msg.data(), 1, big.data(), bad ? bad : 1));
    }
    // Generated keys have an exponent length of 4; 5 is already refused.
    for (uint32_t bad : {0u, 5u, 513u, 0xFFFFFFFFu}) {
        KeyBlob kb = rsa;
        kb.rsa.exponentLength = bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymEncrypt(&kb, big.data(), 128, big.data(), &len)) << bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymSignRaw(&kb, big.data(), big.data(), &len)) << bad;
    }
    // SM2 records answer only for keyLength 32, whatever their fields hold.
    KeyBlob sm2 = NewKey(KEY_TYPE_SM2);
    for (uint32_t bad : {0u, 31u, 33u, 256u}) {
        KeyBlob kb = sm2;
        kb.keyLength = bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymEncrypt(&kb, msg.data(), 1, big.data(), &len)) << bad;
        // 200 bytes is above the 96 that a ciphertext needs at least, so only the record can be at
        // fault.
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymDecrypt(&kb, big.data(), 200, big.data(), &len)) << bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymSignRaw(&kb, big.data(), big.data(), &len)) << bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymSign(&kb, HASH_ALG_SM3, msg.data(), 1, big.data(), &len)) << bad;
        // Sm2DigestForKey returns the digest length, not an error code, so 0 means refusal.
        EXPECT_EQ(0u, Sm2DigestForKey(1, &kb, msg.data(), 1, big.data())) << bad;
    }
    EXPECT_EQ(32u, Sm2DigestForKey(0, &sm2, msg.data(), 1, big.data()));
    // Other curves: keyLength must be the curve's.
    KeyBlob p256 = NewKey(KEY_TYPE_ECC_P256);
    for (uint32_t bad : {0u, 31u, 33u, 48u, 257u}) {
        KeyBlob kb = p256;
        kb.keyLength = bad;
        // Set again in each round so that the check below can show that a refusal leaves the
        // length alone.
        len = 4096;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymSign(&kb, HASH_ALG_SHA256, msg.data(), 1, big.data(), &len)) << bad;
        EXPECT_EQ(4096u, len);
        // A size query checks the record as well; it does not answer from a bad keyLength.
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymSign(&kb, HASH_ALG_SHA256, msg.data(), 1, nullptr, &len)) << bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymSignRaw(&kb, big.data(), big.data(), &len)) << bad;
        // The added 2 keeps the signature length from being 0. For 31 it gives 2 * 31 + 2 = 64,
        // the right length for P-256, so there only keyLength can be wrong.
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymVerify(&kb, 0, HASH_ALG_SHA256, msg.data(), 1, big.data(), 2 * bad + 2));
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymVerifyDigest(&kb, HASH_ALG_SHA256, big.data(), big.data(), 2 * bad + 2));
    }
}

TEST_F(KeyBlobTest, TypesAndHashesRefused)
{
    const Bytes msg = Text("m");
    uint8_t buf[1024];
    uint32_t len = sizeof buf;
    KeyBlob kb;
    memset(&kb, 0, sizeof kb);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymKeyGen(nullptr));
    // A value that is not a known key type; every operation answers with not supported.
    kb.keyType = 7;
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, AsymKeyGen(&kb));
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, AsymSign(&kb, HASH_ALG_SHA256, msg.data(), 1, buf, &len));
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, AsymEncrypt(&kb, msg.data(), 1, buf, &len));
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, AsymDecrypt(&kb, msg.data(), 1, buf, &len));
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, AsymVerify(&kb, 0, HASH_ALG_SHA256, msg.data(), 1, buf, 64));
    kb.keyType = KEY_TYPE_ECC_EXPLICIT;
    // The explicit curve type has answers of its own: generation returns the no-memory code and
    // verification an invalid parameter, neither of them the not-supported code of an unknown
    // type.
    EXPECT_EQ(CL_ERR_NO_MEMORY, AsymKeyGen(&kb));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymVerify(&kb, 0, HASH_ALG_SHA256, msg.data(), 1, buf, 64));
    kb.keyType = KEY_TYPE_RSA;
    // 192 bytes is refused too, although 128 and 256 are accepted.
    for (uint32_t bytes : {0u, 64u, 192u, 1024u}) {
        kb.keyLength = bytes;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymKeyGen(&kb)) << bytes;
    }

    KeyBlob sm2 = NewKey(KEY_TYPE_SM2);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, AsymSign(&sm2, HASH_ALG_SHA256, msg.data(), 1, buf, &len));
    // Signing a finished digest through AsymSignDigest is for RSA keys. Curve keys use AsymSignRaw
    // for that.
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, AsymSignDigest(&sm2, HASH_ALG_SHA256, buf, buf, &len));
    KeyBlob p256 = NewKey(KEY_TYPE_ECC_P256);
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, AsymSignDigest(&p256, HASH_ALG_SHA256, buf, buf, &len));
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, AsymEncrypt(&p256, msg.data(), 1, buf, &len));

    // A point off the curve makes no Z: no digest.
    KeyBlob off = sm2;
    off.sm2.y[31] ^= 1;
    EXPECT_EQ(0u, Sm2DigestForKey(1, &off, msg.data(), 1, buf));
    EXPECT_NE(CL_OK, AsymSign(&off, HASH_ALG_SM3, msg.data(), 1, buf, &len));
    // A null message and an empty one both give no digest, even with a good key.
    EXPECT_EQ(0u, Sm2DigestForKey(1, &sm2, nullptr, 1, buf));
    EXPECT_EQ(0u, Sm2DigestForKey(1, &sm2, msg.data(), 0, buf));
}

TEST_F(KeyBlobTest, EccDigestForKeyIsWhatTheKeySigns)
{
    const Bytes msg = Text("digest rule");
    KeyBlob kb = NewKey(KEY_TYPE_ECC_SECP224K1);
    // The buffer has the key's 29 bytes, not SHA-256's 32: EccDigestForKey delivers the digest
    // already fitted to the curve.
    Bytes e(kb.keyLength);
    ASSERT_EQ(CL_OK, EccDigestForKey(kb.keyType, HASH_ALG_SHA256, kb.ecc.x, kb.ecc.y, msg.data(),
                                     (uint32_t)msg.size(), e.data()));
    Bytes sig(2 * kb.keyLength);
    uint32_t len = (uint32_t)sig.size();
    // No hashing happens in this call. That Verify accepts the result from the message alone shows
    // that both sides derive the same value.
    ASSERT_EQ(CL_OK, AsymSignRaw(&kb, e.data(), sig.data(), &len));
    EXPECT_EQ(CL_OK, Verify(kb, HASH_ALG_SHA256, msg, sig));
    EXPECT_EQ(CL_ERR_NO_MEMORY, EccDigestForKey(KEY_TYPE_ECC_EXPLICIT, HASH_ALG_SHA256, kb.ecc.x, kb.ecc.y,
                                                msg.data(), 1, e.data()));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, EccDigestForKey(kb.keyType, HASH_ALG_SHA256, kb.ecc.x, kb.ecc.y,
                                                    msg.data(), 0, e.data()));
    // 225 bits round up to 29 bytes. The explicit type has no fixed size and gives 0.
    EXPECT_EQ(29u, EccKeyBytes(KEY_TYPE_ECC_SECP224K1));
    EXPECT_EQ(225u, EccKeyBits(KEY_TYPE_ECC_SECP224K1));
    EXPECT_EQ(521u, EccKeyBits(KEY_TYPE_ECC_P521));
    EXPECT_EQ(0u, EccKeyBytes(KEY_TYPE_ECC_EXPLICIT));
}

TEST_F(KeyBlobTest, Sm2BothLayouts)
{
    KeyBlob kb = NewKey(KEY_TYPE_SM2);
    const Bytes msg = Text("ten bytes!");
    // 64 bytes of C1, 32 of C3 and 10 of C2 make 106.
    Bytes ct(106);
    uint32_t len = 106;
    ASSERT_EQ(CL_OK, AsymEncrypt(&kb, msg.data(), 10, ct.data(), &len));
    ASSERT_EQ(106u, len);
    // C1 || C3 || C2 -> C1 || C2 || C3
    Bytes other(ct.begin(), ct.begin() + 64);
    other.insert(other.end(), ct.begin() + 96, ct.end());
    other.insert(other.end(), ct.begin() + 64, ct.begin() + 96);
    Bytes out(10);
    // Sm2DecryptEx is told the layout. Sm2PrivateDecrypt and AsymDecrypt are not, and must read
    // both.
    for (auto c : {std::make_pair(&ct, SM2_LAYOUT_C1C3C2), std::make_pair(&other, SM2_LAYOUT_C1C2C3)}) {
        // len is the capacity going in and the result's length coming out, so it is set before
        // each call.
        len = 10;
        EXPECT_EQ(CL_OK, Sm2DecryptEx(kb.sm2.d, c.first->data(), 106, out.data(), &len, c.second));
        EXPECT_EQ(msg, out);
        len = 10;
        EXPECT_EQ(CL_OK, Sm2PrivateDecrypt(kb.sm2.d, c.first->data(), 106, out.data(), &len));
        EXPECT_EQ(msg, out);
        len = 10;
        EXPECT_EQ(CL_OK, AsymDecrypt(&kb, c.first->data(), 106, out.data(), &len));
        EXPECT_EQ(msg, out);
    }
    len = 10;
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2DecryptEx(kb.sm2.d, other.data(), 106, out.data(), &len, SM2_LAYOUT_C1C3C2));
    // out still held the message from the loop above, so these zeros show that the failing call
    // cleared the buffer.
    EXPECT_EQ(0, MemIsFilled(out.data(), 0, 10)) << "no unverified plaintext";
    // The library's own C1 || C2 || C3.
    Bytes ct1(106);
    len = 106;
    ASSERT_EQ(CL_OK, Sm2EncryptEx(kb.sm2.x, kb.sm2.y, msg.data(), 10, ct1.data(), &len, SM2_LAYOUT_C1C2C3));
    len = 10;
    EXPECT_EQ(CL_OK, Sm2DecryptEx(kb.sm2.d, ct1.data(), 106, out.data(), &len, SM2_LAYOUT_C1C2C3));
    EXPECT_EQ(msg, out);
    // In this layout C2 takes bytes 64 to 73, so byte 70 is encrypted message. The hash then fits
    // in neither layout.
    ct1[70] ^= 1;
    len = 10;
    EXPECT_EQ(CL_ERR_BAD_DATA, Sm2PrivateDecrypt(kb.sm2.d, ct1.data(), 106, out.data(), &len));

    len = 200;
    // One byte less than the 96 of C1 and C3.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2DecryptEx(kb.sm2.d, ct.data(), 95, out.data(), &len, SM2_LAYOUT_C1C3C2));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2EncryptEx(kb.sm2.x, kb.sm2.y, msg.data(), 0, ct.data(), &len, 2));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2EncryptEx(kb.sm2.x, kb.sm2.y, msg.data(), 10, ct.data(), &len, 3));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2DecryptEx(kb.sm2.d, ct.data(), 106, out.data(), &len, 0));
    len = 0;
    // 96 bytes leave no room for C2. Decryption reports a length of 0 as success, whereas
    // encryption of an empty message is refused above.
    EXPECT_EQ(CL_OK, Sm2DecryptEx(kb.sm2.d, ct.data(), 96, nullptr, &len, 1));
    EXPECT_EQ(0u, len);
}

TEST_F(KeyBlobTest, Sm2RawEntries)
{
    uint8_t d[32], x[32], y[32], x2[32], y2[32];
    ASSERT_EQ(CL_OK, Sm2NewKeyPair(d, x, y));
    // The public point follows from the private key alone, so both calls must give identical
    // coordinates.
    ASSERT_EQ(CL_OK, Sm2PublicFromPrivate(d, x2, y2));
    EXPECT_EQ(0, memcmp(x, x2, 32));
    EXPECT_EQ(0, memcmp(y, y2, 32));
    const Bytes msg = Text("raw entries");
    uint8_t sig[64];
    // Passed as 0 with a real buffer, and signing still succeeds: here the length is only an
    // output, not a capacity.
    uint32_t len = 0;
    ASSERT_EQ(CL_OK, Sm2SignMessage(d, msg.data(), (uint32_t)msg.size(), sig, &len));
    EXPECT_EQ(64u, len);
    KeyBlob kb;
    // Only the public half is filled in, which is all that verification needs.
    memset(&kb, 0, sizeof kb);
    kb.keyType = KEY_TYPE_SM2;
    kb.keyLength = 32;
    memcpy(kb.sm2.x, x, 32);
    memcpy(kb.sm2.y, y, 32);
    // Verify puts Z in front of the message, so this passes only if Sm2SignMessage did so as well.
    EXPECT_EQ(CL_OK, Verify(kb, HASH_ALG_SM3, msg, Bytes(sig, sig + 64)));
    // Z of another id changes the digest.
    uint8_t z1[32], z2[32];
    ASSERT_EQ(CL_OK, Sm2GetZ(nullptr, x, y, z1));
    ASSERT_EQ(CL_OK, Sm2GetZ("ALICE123@YAHOO.COM", x, y, z2));
    EXPECT_NE(0, memcmp(z1, z2, 32));
    // An empty id and a null one give the same Z.
    ASSERT_EQ(CL_OK, Sm2GetZ("", x, y, z2));
    EXPECT_EQ(0, memcmp(z1, z2, 32));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Sm2SignMessage(d, msg.data(), 0, sig, &len));
}

TEST_F(KeyBlobTest, StreamPartsDecryptAsTheOtherLayout)
{
    KeyBlob kb = NewKey(KEY_TYPE_SM2);
    Bytes msg(100);
    for (size_t i = 0; i < msg.size(); ++i)
        msg[i] = (uint8_t)(i * 7 + 1);
    Sm2StreamState state;
    // The state starts out zeroed and then carries the encryption from the first call to the
    // second.
    memset(&state, 0, sizeof state);
    Bytes ct(64 + 100 + 32);
    // The first part has 64 bytes of C1 and 64 of data, the second the other 36 and the 32-byte
    // hash: 128 + 68 = 196.
    uint32_t first = 64 + 64, second = 36 + 32;
    ASSERT_EQ(CL_OK, Sm2StreamEncryptCall(kb.sm2.x, kb.sm2.y, 0, &state, msg.data(), 64, ct.data(), &first));
    ASSERT_EQ(128u, first);
    // The closing call has the flag 1 and needs no public key, as the state already holds what the
    // first call set up. The hash covers the whole message, so it can only come last, which gives
    // C1 || C2 || C3.
    ASSERT_EQ(CL_OK, Sm2StreamEncryptCall(nullptr, nullptr, 1, &state, msg.data() + 64, 36, ct.data() + first,
                                          &second));
    ASSERT_EQ(68u, second);
    Bytes out(100);
    uint32_t len = 100;
    ASSERT_EQ(CL_OK, Sm2DecryptEx(kb.sm2.d, ct.data(), 196, out.data(), &len, SM2_LAYOUT_C1C2C3));
    EXPECT_EQ(msg, out);
    len = 100;
    // Without being told the layout, AsymDecrypt must read the streamed ciphertext too.
    ASSERT_EQ(CL_OK, AsymDecrypt(&kb, ct.data(), 196, out.data(), &len));
    EXPECT_EQ(msg, out);
}

} // namespace
