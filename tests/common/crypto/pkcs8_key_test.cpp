// test-depends: pkcs8_fixtures
// PKCS#8 keys made by the host openssl tool: plain keys of RSA, SM2, P-256,
// P-384 and secp256k1 read into records that match OpenSSL's own reading
// in this process; the same keys encrypted under PBES2 (AES, 3DES, three
// PRFs) and the PKCS#12 and PKCS#5 v1.5 schemes decrypt with the derived
// keys to the same record; a wrong password never gives it; malformed keys.
// A key of each built-in curve given by explicit parameters reads as the
// same record as with the named curve; altered parameters are refused.
#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstddef>

#include "common/base/lifecycle.h"
#include "common/base/padding.h"
#include "common/crypto/cipher.h"
#include "common/crypto/pbe_keys.h"
#include "common/crypto/pkcs8_key.h"
#include "tests/common/crypto/hash_support.h"

using namespace hashtest;

namespace {

// The fixture has the same name as the function under test, so inside a test body the plain name
// means this class. That is why calls to the reader are written ::Pkcs8ReadKey.
class Pkcs8ReadKey : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite.
    static void SetUpTestSuite() { ASSERT_EQ(CL_OK, LibInit()); }  // the curve table
};

// An encrypted key's file name joins key and scheme, so "rsa_aes128" reads
// tests\data\pkcs8\rsa_aes128.der.
Bytes Fixture(const std::string& name)
{
    return ReadBuildFile("tests\\data\\pkcs8\\" + name + ".der");
}

const char* const kEcKeys[] = { "p256", "p384", "sm2", "k256" };
// Each entry is a file name suffix as well as a label, so it must match the fixture's name
// exactly.
const char* const kSchemes[] = {
    "aes128", "aes256_hmacWithSHA1", "aes256_hmacWithSHA256", "aes256_hmacWithSHA512", "des3_iter1",
    "PBE-SHA1-3DES", "PBE-SHA1-2DES", "PBE-SHA1-RC2-40", "PBE-SHA1-RC2-128", "PBE-MD5-DES", "PBE-SHA1-DES",
    "PBE-SHA1-RC2-64", "PBE-MD5-RC2-64",
};

/* EncryptedPrivateKeyInfo decrypted with the derived key: the PrivateKeyInfo
 * DER, or empty when a step refuses. */
Bytes Decrypt(const Bytes& der, const char* password)
{
    DerNode* tree = nullptr;
    if (DerParse(der.data(), (uint32_t)der.size(), &tree) != CL_OK)
        return {};
    Bytes plain;
    // The outer SEQUENCE holds the algorithm identifier first and the encrypted octets next to it.
    DerNode* alg = tree->firstChild;
    DerNode* data = alg ? alg->next : nullptr;
    CipherId cipher = 0;
    uint32_t cbc = 0;
    uint8_t key[64], iv[64];
    uint32_t ks = sizeof key, is = sizeof iv;
    // The PKCS#12 reader goes first. CL_ERR_BAD_DATA from it is taken to mean another kind of
    // scheme, and only then is PBES2 tried; any other error stands.
    ClErrorCode rc = Pkcs12PbeToKey(alg, password, &cipher, &cbc, key, &ks, iv, &is);
    if (rc == CL_ERR_BAD_DATA) {
        // The sizes go in as buffer capacities and may come back changed, so they are set again
        // before the second try.
        ks = sizeof key;
        is = sizeof iv;
        rc = Pbes2ToKey(alg, password, &cipher, &cbc, key, &ks, iv, &is);
    }
    // Deriving a key does not show whether the password is right, so this must succeed for a wrong
    // password too. The difference shows only in the padding or the decrypted content.
    EXPECT_EQ(CL_OK, rc);
    if (rc == CL_OK && data && data->length) {
        // CBC output before the padding is removed is as long as the ciphertext, so this buffer is
        // large enough.
        Bytes out(data->length);
        uint32_t n = (uint32_t)out.size();
        uint32_t block = 0;
        CipherGetSizes(cipher, &block, nullptr);
        if (CipherCrypt(cipher, cbc, CIPHER_DECRYPT, key, iv, data->data, data->length, out.data(), &n) == CL_OK) {
            uint32_t len = n;
            // Padding is removed in place, and its check needs the cipher's own block size: 16 for
            // AES, 8 for DES and RC2. If it fails, plain stays empty.
            if (PadRemove(out.data(), n, PAD_PKCS5, block, out.data(), &len) == CL_OK)
                plain.assign(out.begin(), out.begin() + len);
        }
    }
    DerFree(&tree);
    return plain;
}

TEST_F(Pkcs8ReadKey, EcKeysMatchOpenSsl)
{
    for (const char* name : kEcKeys) {
        Bytes der = Fixture(name);
        ASSERT_FALSE(der.empty()) << name;
        KeyBlob k;
        ASSERT_EQ(CL_OK, ::Pkcs8ReadKey(der.data(), (uint32_t)der.size(), &k)) << name;
        // d2i_AutoPrivateKey moves the pointer it is given past the key, so it gets a copy.
        const uint8_t* p = der.data();
        EVP_PKEY* pkey = d2i_AutoPrivateKey(nullptr, &p, (long)der.size());
        ASSERT_NE(nullptr, pkey);
        // A null pointer makes OpenSSL allocate the number, which is then freed below.
        BIGNUM* d = nullptr;
        ASSERT_EQ(1, EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_PRIV_KEY, &d));
        uint8_t pub[200];
        size_t pubLen = 0;
        ASSERT_EQ(1, EVP_PKEY_get_octet_string_param(pkey, OSSL_PKEY_PARAM_PUB_KEY, pub, sizeof pub, &pubLen));
        uint32_t kb = k.keyLength;
        // The public key is an uncompressed point: a 0x04 byte, then x and y. With 32-byte
        // coordinates that is 65 bytes, x at offset 1 and y at 33.
        ASSERT_EQ(1 + 2 * kb, pubLen) << name;
        Bytes want(kb);
        // Pads on the left to the full width, so a private key with leading zero bytes still
        // compares equal.
        BN_bn2binpad(d, want.data(), (int)kb);
        // SM2 keys lie in their own member of the record, the other curves in ecc.
        const uint8_t* kd = k.keyType == KEY_TYPE_SM2 ? k.sm2.d : k.ecc.d;
        const uint8_t* kx = k.keyType == KEY_TYPE_SM2 ? k.sm2.x : k.ecc.x;
        const uint8_t* ky = k.keyType == KEY_TYPE_SM2 ? k.sm2.y : k.ecc.y;
        EXPECT_EQ(Hex(want), Hex(kd, kb)) << name;
        EXPECT_EQ(Hex(pub + 1, kb), Hex(kx, kb)) << name;
        EXPECT_EQ(Hex(pub + 1 + kb, kb), Hex(ky, kb)) << name;
        BN_free(d);
        EVP_PKEY_free(pkey);
    }
    // P-256, SM2 and secp256k1 all have 32-byte keys, so the length cannot tell them apart; the
    // type has to.
    KeyBlob k;
    Bytes p256 = Fixture("p256"), sm2 = Fixture("sm2"), k256 = Fixture("k256");
    ASSERT_EQ(CL_OK, ::Pkcs8ReadKey(p256.data(), (uint32_t)p256.size(), &k));
    EXPECT_EQ(KEY_TYPE_ECC_P256, k.keyType);
    ASSERT_EQ(CL_OK, ::Pkcs8ReadKey(sm2.data(), (uint32_t)sm2.size(), &k));
    EXPECT_EQ(KEY_TYPE_SM2, k.keyType);
    ASSERT_EQ(CL_OK, ::Pkcs8ReadKey(k256.data(), (uint32_t)k256.size(), &k));
    EXPECT_EQ(KEY_TYPE_ECC_SECP256K1, k.keyType);
}

const char* const kCurves[] = { "prime192v1", "secp224r1", "prime256v1", "secp384r1", "secp521r1",
                                "secp192k1",  "secp224k1", "secp256k1",  "SM2" };

TEST_F(Pkcs8ReadKey, ExplicitCurvesReadAsTheBuiltInOnes)
{
    for (const char* c : kCurves) {
        SCOPED_TRACE(c);
        Bytes named = Fixture(std::string("ec_") + c), expl = Fixture(std::string("ec_") + c + "_explicit");
        ASSERT_FALSE(named.empty());
        // Explicit parameters spell out the prime, coefficients, base point and order instead of
        // one OID. A fixture that still named the curve would be too short to pass here.
        ASSERT_GT(expl.size(), named.size() + 100);  // really the explicit form
        KeyBlob want, got;
        ASSERT_EQ(CL_OK, ::Pkcs8ReadKey(named.data(), (uint32_t)named.size(), &want));
        ASSERT_EQ(CL_OK, ::Pkcs8ReadKey(expl.data(), (uint32_t)expl.size(), &got));
        // Compares the whole records, so bytes the key does not use must agree as well.
        EXPECT_EQ(0, memcmp(&want, &got, sizeof want));
    }
}

/* The offset of the first `pattern` in `der`, or 0. */
size_t Find(const Bytes& der, const Bytes& pattern)
{
    // Starts at 1 so that 0 is free to mean "not found". Adding the pattern's size on the left
    // avoids unsigned wraparound when the pattern is longer than the data.
    for (size_t i = 1; i + pattern.size() <= der.size(); ++i)
        if (memcmp(der.data() + i, pattern.data(), pattern.size()) == 0)
            return i;
    return 0;
}

TEST_F(Pkcs8ReadKey, ExplicitCurveRefusals)
{
    Bytes der = Fixture("ec_prime256v1_explicit");
    ASSERT_FALSE(der.empty());
    // The bytes after the INTEGER 1 belong to the field description. They are part of the pattern
    // because 02 01 01 alone could match another small integer in the key.
    const size_t version = Find(der, { 0x02, 0x01, 0x01, 0x30, 0x2C, 0x06, 0x07 });
    const size_t field = Find(der, { 0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x01, 0x01 });
    const size_t b = Find(der, { 0x04, 0x20, 0x5A, 0xC6, 0x35, 0xD8 });
    const size_t base = Find(der, { 0x04, 0x41, 0x04, 0x6B, 0x17 });
    const size_t order = Find(der, { 0x02, 0x21, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00 });
    ASSERT_TRUE(version && field && b && base && order);
    // Skips the order's tag and length (2), its 33 content bytes (0x21) and the cofactor's own tag
    // and length (2), landing on its value byte.
    const size_t cofactor = order + 2 + 0x21 + 2;
    ASSERT_EQ(1, der[cofactor]);
    // Each case changes one content byte and no length, so the DER nesting stays intact. Malformed
    // values expect CL_ERR_BAD_DATA; well-formed parameters that fit no built-in curve expect
    // CL_ERR_NOT_SUPPORTED. In "order padded" the content starts 00 7F, where the zero is no
    // longer needed for the sign, which DER forbids.
    struct {
        const char* what;
        size_t at;
        uint8_t value;
        ClErrorCode rc;
    } const cases[] = {
        { "version 4", version + 2, 4, CL_ERR_BAD_DATA },
        { "characteristic-two field", field + 8, 2, CL_ERR_NOT_SUPPORTED },
        { "another b: no such curve", b + 5, 0xD9, CL_ERR_NOT_SUPPORTED },
        { "base not a point form", base + 2, 0x05, CL_ERR_BAD_DATA },
        { "order negative", order + 2, 0x80, CL_ERR_BAD_DATA },
        { "order padded", order + 3, 0x7F, CL_ERR_BAD_DATA },
        { "cofactor 2", cofactor, 2, CL_ERR_NOT_SUPPORTED },
        { "cofactor 0", cofactor, 0, CL_ERR_BAD_DATA },
    };
    KeyBlob zero, k;
    memset(&zero, 0, sizeof zero);
    for (const auto& c : cases) {
        Bytes bad = der;
        bad[c.at] = c.value;
        // Filled with a non-zero pattern so that the zero check below proves the call itself
        // cleared the record.
        memset(&k, 0x5A, sizeof k);
        EXPECT_EQ(c.rc, ::Pkcs8ReadKey(bad.data(), (uint32_t)bad.size(), &k)) << c.what;
        EXPECT_EQ(0, memcmp(&zero, &k, sizeof k)) << c.what;
    }
}

TEST_F(Pkcs8ReadKey, RsaKeyMatchesOpenSsl)
{
    Bytes der = Fixture("rsa");
    ASSERT_FALSE(der.empty());
    KeyBlob k;
    ASSERT_EQ(CL_OK, ::Pkcs8ReadKey(der.data(), (uint32_t)der.size(), &k));
    ASSERT_EQ(KEY_TYPE_RSA, k.keyType);
    ASSERT_EQ(128u, k.keyLength);
    const uint8_t* p = der.data();
    EVP_PKEY* pkey = d2i_AutoPrivateKey(nullptr, &p, (long)der.size());
    ASSERT_NE(nullptr, pkey);
    // For this 1024-bit key the modulus and private exponent take 128 bytes, the primes and CRT
    // values half that. Offsets count from the start of k.rsa.
    static const struct { const char* param; size_t offset; uint32_t len; } fields[] = {
        { OSSL_PKEY_PARAM_RSA_N, offsetof(KeyBlobRsa, n), 128 },
        { OSSL_PKEY_PARAM_RSA_D, offsetof(KeyBlobRsa, d), 128 },
        { OSSL_PKEY_PARAM_RSA_FACTOR1, offsetof(KeyBlobRsa, p), 64 },
        { OSSL_PKEY_PARAM_RSA_FACTOR2, offsetof(KeyBlobRsa, q), 64 },
        { OSSL_PKEY_PARAM_RSA_EXPONENT1, offsetof(KeyBlobRsa, dP), 64 },
        { OSSL_PKEY_PARAM_RSA_EXPONENT2, offsetof(KeyBlobRsa, dQ), 64 },
        { OSSL_PKEY_PARAM_RSA_COEFFICIENT1, offsetof(KeyBlobRsa, qInv), 64 },
    };
    for (const auto& f : fields) {
        BIGNUM* v = nullptr;
        ASSERT_EQ(1, EVP_PKEY_get_bn_param(pkey, f.param, &v)) << f.param;
        Bytes want(f.len);
        BN_bn2binpad(v, want.data(), (int)f.len);
        EXPECT_EQ(Hex(want), Hex(reinterpret_cast<const uint8_t*>(&k.rsa) + f.offset, f.len)) << f.param;
        BN_free(v);
    }
    // The public exponent is stored with its own length: 65537 is the three bytes 01 00 01.
    EXPECT_EQ(3u, k.rsa.exponentLength);
    EXPECT_EQ(Hex(FromHex("010001")), Hex(k.rsa.e, 3));
    EVP_PKEY_free(pkey);
}

TEST_F(Pkcs8ReadKey, EncryptedKeysDecryptToTheSameKey)
{
    for (const char* name : { "rsa", "p256", "p384", "sm2", "k256" }) {
        KeyBlob plain;
        Bytes der = Fixture(name);
        ASSERT_EQ(CL_OK, ::Pkcs8ReadKey(der.data(), (uint32_t)der.size(), &plain));
        for (const char* scheme : kSchemes) {
            Bytes enc = Fixture(std::string(name) + "_" + scheme);
            ASSERT_FALSE(enc.empty()) << name << " " << scheme;
            Bytes p8 = Decrypt(enc, "pkcs8 pass");
            // The decrypted DER must equal the plain file byte for byte, which is stricter than
            // reading to the same record.
            EXPECT_EQ(der, p8) << name << " " << scheme;
            KeyBlob k;
            ASSERT_EQ(CL_OK, ::Pkcs8ReadKey(p8.data(), (uint32_t)p8.size(), &k)) << name << " " << scheme;
            EXPECT_EQ(0, memcmp(&plain, &k, sizeof k)) << name << " " << scheme;
            Bytes wrong = Decrypt(enc, "pkcs8 pas");
            KeyBlob w;
            // Wrong-key output can end in valid padding by chance, so a non-empty result is
            // allowed as long as it does not read as the same key. The order of the tests matters:
            // w is compared only after a successful read has filled it.
            EXPECT_TRUE(wrong.empty() || ::Pkcs8ReadKey(wrong.data(), (uint32_t)wrong.size(), &w) != CL_OK ||
                        memcmp(&plain, &w, sizeof w) != 0)
                << name << " " << scheme;
        }
    }
}

TEST_F(Pkcs8ReadKey, Refusals)
{
    Bytes der = Fixture("p256");
    ASSERT_FALSE(der.empty());
    KeyBlob k;
    memset(&k, 0x5A, sizeof k);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, ::Pkcs8ReadKey(nullptr, 10, &k));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, ::Pkcs8ReadKey(der.data(), 0, &k));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, ::Pkcs8ReadKey(der.data(), (uint32_t)der.size(), nullptr));
    // Every cut fails and leaves the record empty.
    KeyBlob zero;
    memset(&zero, 0, sizeof zero);
    // Starts at 1 because a zero length is a parameter error, checked above.
    for (uint32_t n = 1; n < der.size(); ++n) {
        memset(&k, 0x5A, sizeof k);
        ASSERT_NE(CL_OK, ::Pkcs8ReadKey(der.data(), n, &k)) << n;
        ASSERT_EQ(0, memcmp(&zero, &k, sizeof k)) << n;
    }
    // d of zero, d of the order's length minus one, an unknown curve OID.
    Bytes bad = der;
    size_t at = 0;
    // Looks for the 32-byte octet string (04 20) that holds d, passing over the outer headers and
    // algorithm identifier at the front; at is then the first byte of d.
    for (size_t i = 0; i + 2 < bad.size(); ++i)
        if (bad[i] == 0x04 && bad[i + 1] == 0x20 && i > 30) {
            at = i + 2;
            break;
        }
    ASSERT_NE(0u, at);
    // A private key must lie between 1 and the order minus one, so both ends are tried: zero here,
    // and all 0xFF bytes next.
    memset(bad.data() + at, 0, 32);
    EXPECT_EQ(CL_ERR_BAD_DATA, ::Pkcs8ReadKey(bad.data(), (uint32_t)bad.size(), &k));
    bad = der;
    memset(bad.data() + at, 0xFF, 32);  // above the order
    EXPECT_EQ(CL_ERR_BAD_DATA, ::Pkcs8ReadKey(bad.data(), (uint32_t)bad.size(), &k));
    bad = der;
    // Changes only the last byte of the curve OID, so the key stays well-formed and the refusal is
    // CL_ERR_NOT_SUPPORTED, not CL_ERR_BAD_DATA.
    for (size_t i = 0; i + 9 < bad.size(); ++i)
        if (memcmp(bad.data() + i, "\x06\x08\x2A\x86\x48\xCE\x3D\x03\x01\x07", 10) == 0)
            bad[i + 9] = 0x06;  // 1.2.840.10045.3.1.6: no such built-in curve
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, ::Pkcs8ReadKey(bad.data(), (uint32_t)bad.size(), &k));
    EXPECT_EQ(0, memcmp(&zero, &k, sizeof k));
}

}  // namespace
