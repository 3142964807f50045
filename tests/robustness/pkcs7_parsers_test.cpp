// test-prefixes: win64 win32
// test-depends: robustness_corpus pkcs7_fixtures
// Robustness of the PKCS#7 readers: SignedData (the host tool's messages,
// certificates-only and SM3 ones; what is accepted has its sizes within the
// input), data ContentInfo, wrapped keys of both forms and the SM2 key
// envelope (the envelope never past its 512 bytes), EncryptedData of
// OpenSSL's PKCS#12 and PBES2 schemes (what decrypts is no longer than its
// content).
#include "tests/robustness/runner.h"

#include <string.h>

#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "common/base/lifecycle.h"
#include "common/base/memory.h"
#include "common/crypto/pkcs7.h"

namespace {

using robust::Bytes;

Bytes Fixture(const wchar_t* name)
{
    return robust::ReadFile(robust::BuildDir() + L"tests\\data\\pkcs7\\" + name);
}

// Moves a buffer the library allocated into a vector and releases it with the library's own
// MemFree. The pointer comes by value, so the caller's variable still holds the old address
// afterwards and must be neither read nor freed again.
Bytes Block(uint8_t* block, uint32_t size)
{
    Bytes b(block, block + size);
    MemFree(&block);
    return b;
}

std::vector<Bytes> SignedCorpus()
{
    std::vector<Bytes> all{Fixture(L"cms_rsa.der"), Fixture(L"cms_p256.der"), Fixture(L"certs2.p7b")};
    const Bytes content = Fixture(L"content.bin");
    const Bytes cert = Fixture(L"sm2.der");
    const Bytes sig(64, 0x5A);
    uint8_t* out = nullptr;
    uint32_t size = 0;
    if (Pkcs7BuildSignedData(KEY_TYPE_SM2, HASH_ALG_SM3, content.data(), (uint32_t)content.size(), cert.data(),
                             (uint32_t)cert.size(), sig.data(), (uint32_t)sig.size(), &out, &size) == 0)
        all.push_back(Block(out, size));
    return all;
}

// An accepted input is parsed twice: first with null buffers to learn the three sizes, then into
// buffers cut to those sizes. This checks the size query against the filling call; a refusal on
// the first pass ends the check with 0.
TEST(Robustness, Pkcs7ParseSignedData)
{
    ASSERT_EQ(LibInit(), 0u);
    robust::Runner runner("pkcs7-signed-data", [](const uint8_t* data, size_t size) {
        uint32_t contentSize = 0, certsSize = 0, sigSize = 0, count = 0;
        KeyType type = 0;
        HashId hash = 0;
        // An input of size 0, such as the first prefix Truncations makes, goes in as a null
        // pointer, so the empty case is covered as well.
        const uint8_t* p = size ? data : nullptr;
        if (Pkcs7ParseSignedData(p, (uint32_t)size, nullptr, &contentSize, nullptr, &certsSize, &count, &type,
                                 &hash, nullptr, &sigSize) != 0)
            return 0;
        EXPECT_LE(contentSize, size);
        EXPECT_LE(certsSize, size);
        EXPECT_LE(sigSize, 512u + size);
        // Exact buffers, each framed by guard bytes.
        Bytes content(contentSize + 8, 0xEE), certs(certsSize + 8, 0xEE), sig(sigSize + 8, 0xEE);
        EXPECT_EQ(Pkcs7ParseSignedData(p, (uint32_t)size, content.data(), &contentSize, certs.data(), &certsSize,
                                       &count, &type, &hash, sig.data(), &sigSize),
                  0u);
        // Guards are looked up at the sizes the second call left. With 10 content bytes the vector
        // has 18, and a write one past the end shows up as a changed content[10].
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(content[contentSize + i], 0xEE);
            EXPECT_EQ(certs[certsSize + i], 0xEE);
            EXPECT_EQ(sig[sigSize + i], 0xEE);
        }
        return 1;
    });
    robust::TargetOptions options;
    options.der = true;
    runner.Run(SignedCorpus(), options);
    LibCleanup();
}

TEST(Robustness, Pkcs7ParseData)
{
    ASSERT_EQ(LibInit(), 0u);
    robust::Runner runner("pkcs7-data", [](const uint8_t* data, size_t size) {
        uint8_t* out = nullptr;
        uint32_t outSize = 0;
        if (Pkcs7ParseData(size ? data : nullptr, (uint32_t)size, &out, &outSize) != 0) {
            // A refusal must hand nothing back: with out still null there is no buffer for the
            // caller to free, and this path frees none.
            EXPECT_EQ(out, nullptr);
            return 0;
        }
        EXPECT_LE(outSize, size);
        MemFree(&out);
        return 1;
    });
    std::vector<Bytes> corpus;
    const Bytes content = Fixture(L"content.bin");
    uint8_t* out = nullptr;
    uint32_t size = 0;
    if (Pkcs7BuildData(content.data(), (uint32_t)content.size(), &out, &size) == 0)
        corpus.push_back(Block(out, size));
    robust::TargetOptions options;
    options.der = true;
    options.randomScale = 10;
    runner.Run(corpus, options);
    LibCleanup();
}

TEST(Robustness, Pkcs7ParseWrappedKey)
{
    ASSERT_EQ(LibInit(), 0u);
    robust::Runner runner("pkcs7-wrapped-key", [](const uint8_t* data, size_t size) {
        KeyType type = 0;
        CipherId cipher = 0;
        uint8_t *session = nullptr, *priv = nullptr;
        uint32_t sessionSize = 0, privSize = 0;
        if (Pkcs7ParseWrappedKey(size ? data : nullptr, (uint32_t)size, &type, &cipher, &session, &sessionSize,
                                 &priv, &privSize) != 0) {
            EXPECT_EQ(session, nullptr);
            EXPECT_EQ(priv, nullptr);
            return 0;
        }
        // The sum is checked, not the two sizes alone: for a 100-byte input, two 60-byte results
        // would pass separately but fail together.
        EXPECT_LE(sessionSize + privSize, size);
        MemFree(&session);
        MemFree(&priv);
        return 1;
    });
    std::vector<Bytes> corpus;
    KeyBlob* keys = new KeyBlob[3]();
    keys[0].keyType = KEY_TYPE_RSA;
    keys[0].keyLength = 128;
    keys[1].keyType = KEY_TYPE_SM2;
    keys[1].keyLength = 32;
    keys[2].keyType = KEY_TYPE_RSA;
    keys[2].keyLength = 128;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(AsymKeyGen(&keys[i]), 0u);
    uint8_t* out = nullptr;
    uint32_t size = 0;
    if (Pkcs7WrapKey(&keys[0], CIPHER_3DES_3KEY, &keys[2], &out, &size) == 0)
        corpus.push_back(Block(out, size));
    if (Pkcs7WrapKey(&keys[1], 0, &keys[1], &out, &size) == 0)
        corpus.push_back(Block(out, size));
    // Wiped before the array is released, as the records hold private keys, and ahead of the
    // ASSERT below, which returns from the test when it fails.
    memset(keys, 0, 3 * sizeof(KeyBlob));
    delete[] keys;
    ASSERT_EQ(corpus.size(), 2u);
    robust::TargetOptions options;
    options.der = true;
    options.randomScale = 10;
    runner.Run(corpus, options);
    LibCleanup();
}

// The SM2 OID, x, y (one with its leading byte), C3, an odd C2, the public
// key and the final value.
Bytes Envelope()
{
    Bytes der = {0x06, 0x08, 0x2A, 0x81, 0x1C, 0xCF, 0x55, 0x01, 0x82, 0x2D};
    // Writes tag, length and a rising byte pattern that wraps modulo 256. Lengths of 128 and more
    // get the 0x81 prefix, so 201 becomes 81 C9 while 66 stays 42; the single length octet limits
    // len to 255.
    auto tlv = [&der](uint8_t tag, uint32_t len, uint8_t fill) {
        der.push_back(tag);
        if (len >= 128)
            der.push_back(0x81);
        der.push_back((uint8_t)len);
        for (uint32_t i = 0; i < len; ++i)
            der.push_back((uint8_t)(fill + i));
    };
    // Fill 0 makes the first of the 33 bytes 0x00, leaving 32 for the coordinate. The next one
    // starts with 0x40, whose clear top bit needs no such byte.
    tlv(0x02, 33, 0x00);
    tlv(0x02, 32, 0x40);
    tlv(0x04, 32, 0x70);
    tlv(0x04, 201, 0xA0);
    tlv(0x03, 66, 0x00);
    tlv(0x04, 32, 0xD0);
    return der;
}

TEST(Robustness, Pkcs7ParseSm2Envelope)
{
    ASSERT_EQ(LibInit(), 0u);
    robust::Runner runner("pkcs7-sm2-envelope", [](const uint8_t* data, size_t size) {
        KeyType type = 0;
        uint8_t *env = nullptr, *pub = nullptr, *val = nullptr;
        uint32_t envSize = 0, pubSize = 0, valSize = 0;
        if (Pkcs7ParseSm2Envelope(size ? data : nullptr, (uint32_t)size, &type, &env, &envSize, &pub, &pubSize,
                                  &val, &valSize) != 0) {
            EXPECT_EQ(env, nullptr);
            return 0;
        }
        EXPECT_LE(envSize, (uint32_t)PKCS7_SM2_ENVELOPE_SIZE);
        EXPECT_EQ(pubSize, 64u);
        MemFree(&env);
        MemFree(&pub);
        MemFree(&val);
        return 1;
    });
    robust::TargetOptions options;
    options.der = true;
    options.randomScale = 10;
    runner.Run({Envelope()}, options);
    LibCleanup();
}

// OpenSSL's EncryptedData of one certificate bag (one iteration: the
// target runs the derivation for every mutant).
Bytes EncryptedData(int pbeNid)
{
    const Bytes cert = Fixture(L"rsa.der");
    const unsigned char* p = cert.data();
    X509* x = d2i_X509(nullptr, &p, (long)cert.size());
    STACK_OF(PKCS12_SAFEBAG)* bags = sk_PKCS12_SAFEBAG_new_null();
    sk_PKCS12_SAFEBAG_push(bags, PKCS12_SAFEBAG_create_cert(x));
    // A password length of -1 means the string is measured, and a null salt makes OpenSSL draw 8
    // random bytes, so the encoded bytes differ from run to run. A cipher NID such as
    // NID_aes_128_cbc selects PBES2; a PBE NID selects the older scheme.
    PKCS7* p7 = PKCS12_pack_p7encdata(pbeNid, "robust", -1, nullptr, 8, 1, bags);
    Bytes der;
    unsigned char* out = nullptr;
    int n = p7 ? i2d_PKCS7(p7, &out) : 0;
    if (n > 0)
        der.assign(out, out + n);
    OPENSSL_free(out);
    PKCS7_free(p7);
    // The stack and its bags are still owned here: packing encrypted an encoding of them and took
    // nothing over.
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    X509_free(x);
    return der;
}

TEST(Robustness, Pkcs7DecryptData)
{
    ASSERT_EQ(LibInit(), 0u);
    std::vector<Bytes> corpus{EncryptedData(NID_pbe_WithSHA1And3_Key_TripleDES_CBC), EncryptedData(NID_aes_128_cbc)};
    ASSERT_FALSE(corpus[0].empty());
    ASSERT_FALSE(corpus[1].empty());
    robust::Runner runner("pkcs7-decrypt-data", [](const uint8_t* data, size_t size) {
        uint8_t* out = nullptr;
        uint32_t outSize = 0;
        // The password has to equal the one given to PKCS12_pack_p7encdata, or the unmutated
        // samples would not decrypt and the success path would go untested.
        if (Pkcs7DecryptData(size ? data : nullptr, (uint32_t)size, "robust", &out, &outSize) != 0) {
            EXPECT_EQ(out, nullptr);
            return 0;
        }
        // Strictly less: CBC padding adds at least one byte to the plaintext, and the headers
        // around the ciphertext add more.
        EXPECT_LT(outSize, size);
        MemFree(&out);
        return 1;
    });
    robust::TargetOptions options;
    options.der = true;
    runner.Run(corpus, options);
    LibCleanup();
}

}  // namespace
