// Keys and IVs of password-based encryption: AlgorithmIdentifiers encoded
// by OpenSSL in this process (PKCS#12, PKCS#5 v1.5 and PBES2 schemes), the
// keys checked against OpenSSL's derivations and, for PBES2, a ciphertext
// OpenSSL made from the same identifier; the defaults DER leaves out, the
// key length rule, iteration bounds, size queries and malformed shapes.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "common/crypto/cipher.h"
#include "common/crypto/der_node.h"
#include "tests/common/crypto/pbe_support.h"
#include "common/crypto/pbe_keys.h"
#include "tests/common/crypto/hash_support.h"

using namespace hashtest;

namespace {

// Derives keys and IVs from a password and an encoded AlgorithmIdentifier and compares them with
// what OpenSSL derives from the same inputs. Valid identifiers mostly come from OpenSSL's encoder,
// while unusual or broken ones are assembled from hex, so that single elements can be dropped or
// changed. Either kind is parsed into a tree, handed to the function under test and returned as
// one result holding the status, cipher, key and IV. The salt and password are shared, so the
// hand-built hex has to repeat the same salt bytes.
const uint8_t kSalt[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
const char* kPass = "correct horse";

// Owns a parsed tree for one scope, so the early returns of ASSERT still free it. A parse failure
// is reported with EXPECT, since gtest's ASSERT cannot be used in a constructor.
struct Tree {
    DerNode* node = nullptr;
    explicit Tree(const Bytes& der) { EXPECT_EQ(CL_OK, DerParse(der.data(), (uint32_t)der.size(), &node)); }
    ~Tree() { DerFree(&node); }
};

/* One TLV in hex around content given in hex (short lengths only). */
std::string Tlv(const char* tag, const std::string& hex)
{
    char b[8];
    // Two hex digits make one byte, so 0500 gets length 02. The length is a single byte in short
    // form, which holds for up to 127 content bytes.
    snprintf(b, sizeof b, "%02X", (unsigned)(hex.size() / 2));
    return tag + std::string(b) + hex;
}

// Result of one derivation. key and iv are filled only when rc is CL_OK and stay empty otherwise,
// so a refusal cannot pass for an expected key.
struct Derived {
    ClErrorCode rc;
    CipherId cipher;
    uint32_t cbc;
    Bytes key, iv;
};

// Works for both derivation functions because they take the same arguments.
template <typename F>
Derived Derive(F fn, const Bytes& der, const char* pass)
{
    Tree t(der);
    Derived d{};
    uint8_t key[64], iv[300];
    // Go in as capacities and come back as the lengths in use, which then size the vectors.
    uint32_t ks = sizeof key, is = sizeof iv;
    d.rc = fn(t.node, pass, &d.cipher, &d.cbc, key, &ks, iv, &is);
    if (d.rc == CL_OK) {
        d.key.assign(key, key + ks);
        d.iv.assign(iv, iv + is);
    }
    return d;
}

TEST(Pkcs12PbeToKey, SchemesMatchOpenSsl)
{
    // pbes1 selects the reference derivation: EVP_BytesToKey for the PKCS#5 v1.5 schemes, the
    // PKCS#12 function for the others. keyLen is in bytes, so 40-bit RC2 has 5.
    static const struct { int nid; CipherId cipher; uint32_t keyLen, block; bool pbes1; const EVP_MD* (*md)(); } cases[] = {
        { NID_pbe_WithSHA1And3_Key_TripleDES_CBC, CIPHER_3DES_3KEY, 24, 8, false, EVP_sha1 },
        { NID_pbe_WithSHA1And2_Key_TripleDES_CBC, CIPHER_3DES_2KEY, 16, 8, false, EVP_sha1 },
        { NID_pbe_WithSHA1And128BitRC2_CBC, CIPHER_RC2_128, 16, 8, false, EVP_sha1 },
        { NID_pbe_WithSHA1And40BitRC2_CBC, CIPHER_RC2_40, 5, 8, false, EVP_sha1 },
        { NID_pbeWithMD5AndDES_CBC, CIPHER_DES, 8, 8, true, EVP_md5 },
        { NID_pbeWithSHA1AndDES_CBC, CIPHER_DES, 8, 8, true, EVP_sha1 },
        { NID_pbeWithMD5AndRC2_CBC, CIPHER_RC2_64, 8, 8, true, EVP_md5 },
        { NID_pbeWithSHA1AndRC2_CBC, CIPHER_RC2_64, 8, 8, true, EVP_sha1 },
    };
    for (const auto& c : cases)
        for (int iter : { 1, 2048 })
            for (const char* pass : { kPass, "" }) {
                Bytes der = pbetest::EncodeAlgorithm(PKCS5_pbe_set(c.nid, iter, kSalt, 8));
                Derived d = Derive(Pkcs12PbeToKey, der, pass);
                ASSERT_EQ(CL_OK, d.rc) << c.nid;
                EXPECT_EQ(c.cipher, d.cipher);
                EXPECT_EQ(1u, d.cbc);
                ASSERT_EQ(c.keyLen, d.key.size());
                ASSERT_EQ(c.block, d.iv.size());
                Bytes key(c.keyLen), iv(c.block);
                if (c.pbes1) {
                    Bytes k(8), v(8);
                    // DES is named only for its sizes, an 8-byte key and an 8-byte IV, which also
                    // fit the 64-bit RC2 schemes. The 16 bytes come out of one digest: the first 8
                    // are the key, the next 8 the IV.
                    ASSERT_EQ(8, EVP_BytesToKey(EVP_des_cbc(), c.md(), kSalt, (const uint8_t*)pass, (int)strlen(pass),
                                                iter, k.data(), v.data()));
                    key = k;
                    iv = v;
                } else {
                    // Key and IV come from the same password and salt; the ID argument alone
                    // separates the two derivations.
                    ASSERT_EQ(1, PKCS12_key_gen_asc(pass, (int)strlen(pass), (uint8_t*)kSalt, 8, PKCS12_KEY_ID, iter,
                                                    (int)c.keyLen, key.data(), c.md()));
                    ASSERT_EQ(1, PKCS12_key_gen_asc(pass, (int)strlen(pass), (uint8_t*)kSalt, 8, PKCS12_IV_ID, iter,
                                                    (int)c.block, iv.data(), c.md()));
                }
                EXPECT_EQ(Hex(key), Hex(d.key)) << c.nid << " " << iter;
                EXPECT_EQ(Hex(iv), Hex(d.iv)) << c.nid << " " << iter;
            }
}

TEST(Pkcs12PbeToKey, RefusalsAndQueries)
{
    // RC4 schemes cannot decrypt whole blocks.
    for (int nid : { NID_pbe_WithSHA1And128BitRC4, NID_pbe_WithSHA1And40BitRC4 })
        EXPECT_EQ(CL_ERR_NOT_SUPPORTED, Derive(Pkcs12PbeToKey, pbetest::EncodeAlgorithm(PKCS5_pbe_set(nid, 1, kSalt, 8)), kPass).rc);
    // Counts: absent -> 1, 0 and negative -> 1, above the bound refused.
    Bytes one = pbetest::EncodeAlgorithm(PKCS5_pbe_set(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, 1, kSalt, 8));
    // Builds the three-key triple DES scheme by hand with the salt of kSalt, followed by whatever
    // count element is passed, encoded as a complete INTEGER. That allows counts such as zero or a
    // negative number.
    auto withCount = [](const char* countHex) {
        return FromHex(Tlv("30", "060A2A864886F70D010C0103" + Tlv("30", std::string("04080102030405060708") + countHex)));
    };
    // 020100 is the INTEGER 0, and 0201FF on the next line is -1. Both must yield the key of count
    // 1.
    EXPECT_EQ(Derive(Pkcs12PbeToKey, one, kPass).key, Derive(Pkcs12PbeToKey, withCount("020100"), kPass).key);
    EXPECT_EQ(Derive(Pkcs12PbeToKey, one, kPass).key, Derive(Pkcs12PbeToKey, withCount("0201FF"), kPass).key);
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, Derive(Pkcs12PbeToKey, withCount("02047FFFFFFF"), kPass).rc);
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, Derive(Pkcs12PbeToKey, withCount("020400989681"), kPass).rc);  // 10,000,001
    EXPECT_EQ(CL_OK, Derive(Pkcs12PbeToKey, withCount("020101"), kPass).rc);
    // Shapes.
    EXPECT_EQ(CL_ERR_BAD_DATA, Derive(Pkcs12PbeToKey, FromHex("300C060A2A864886F70D010C0103"), kPass).rc);
    EXPECT_EQ(CL_ERR_BAD_DATA,
              Derive(Pkcs12PbeToKey, FromHex(Tlv("30", "060A2A864886F70D010C0103" "30020400")), kPass).rc);  // empty salt
    EXPECT_EQ(CL_ERR_BAD_DATA,
              Derive(Pkcs12PbeToKey, FromHex(Tlv("30", "06096086480165030401020500")), kPass).rc);  // AES: no PBE
    EXPECT_EQ(CL_ERR_BAD_DATA, Derive(Pkcs12PbeToKey, FromHex("0500"), kPass).rc);
    // The calls from here on bypass Derive, which passes valid pointers and ample buffers and so
    // cannot reach these cases.
    CipherId c;
    uint32_t cbc, ks = 24, is = 8;
    uint8_t key[24], iv[8];
    // A missing node counts as bad data, whereas a missing output pointer is a wrong argument.
    EXPECT_EQ(CL_ERR_BAD_DATA, Pkcs12PbeToKey(nullptr, kPass, &c, &cbc, key, &ks, iv, &is));
    Tree t(one);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pkcs12PbeToKey(t.node, kPass, nullptr, &cbc, key, &ks, iv, &is));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, Pkcs12PbeToKey(t.node, kPass, &c, &cbc, key, nullptr, iv, &is));
    ks = 0;
    is = 0;
    // With null buffers the call only reports the sizes: 24 key bytes and an 8-byte IV.
    EXPECT_EQ(CL_OK, Pkcs12PbeToKey(t.node, kPass, &c, &cbc, nullptr, &ks, nullptr, &is));
    EXPECT_EQ(24u, ks);
    EXPECT_EQ(8u, is);
    // One byte short. The needed size must come back and the key buffer must keep its fill. The IV
    // size is still the 8 from the query, so only the key is too small.
    ks = 23;
    memset(key, 0xAA, sizeof key);
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, Pkcs12PbeToKey(t.node, kPass, &c, &cbc, key, &ks, iv, &is));
    EXPECT_EQ(24u, ks);
    EXPECT_EQ(0xAA, key[0]);
}

// The IV is passed in rather than left to OpenSSL's random choice, so the test can compare it. The
// casts are there because OpenSSL's parameters are not const.
Bytes Pbes2(const EVP_CIPHER* cipher, int iter, int prfNid, const Bytes& iv)
{
    return pbetest::EncodeAlgorithm(PKCS5_pbe2_set_iv_ex(cipher, iter, (uint8_t*)kSalt, 8, (uint8_t*)iv.data(), prfNid, nullptr));
}

TEST(Pbes2ToKey, SchemesMatchOpenSsl)
{
    static const struct { const char* cipher; CipherId id; uint32_t keyLen; } ciphers[] = {
        { "AES-128-CBC", CIPHER_AES_128, 16 }, { "AES-192-CBC", CIPHER_AES_192, 24 },
        { "AES-256-CBC", CIPHER_AES_256, 32 }, { "DES-EDE3-CBC", CIPHER_3DES_3KEY, 24 },
    };
    static const struct { int nid; HashId hash; const EVP_MD* (*md)(); } prfs[] = {
        { NID_hmacWithSHA1, HASH_ALG_SHA1, EVP_sha1 },     { NID_hmacWithSHA256, HASH_ALG_SHA256, EVP_sha256 },
        { NID_hmacWithSHA384, HASH_ALG_SHA384, EVP_sha384 }, { NID_hmacWithSHA512, HASH_ALG_SHA512, EVP_sha512 },
        { NID_hmacWithMD5, HASH_ALG_MD5, EVP_md5 },
    };
    // A fixed seed makes a failing combination repeatable.
    std::mt19937 rng(3);
    for (const auto& c : ciphers)
        for (const auto& p : prfs) {
            // A fetched cipher is a counted reference, released at the end of the round after its
            // last use.
            EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, c.cipher, nullptr);
            ASSERT_NE(nullptr, cipher) << c.cipher;
            // 16 bytes for AES, 8 for triple DES.
            Bytes iv = RandomBytes(rng, (size_t)EVP_CIPHER_get_iv_length(cipher));
            Bytes der = Pbes2(cipher, 1000, p.nid, iv);
            ASSERT_FALSE(der.empty());
            Derived d = Derive(Pbes2ToKey, der, kPass);
            ASSERT_EQ(CL_OK, d.rc) << c.cipher << " " << p.nid;
            EXPECT_EQ(c.id, d.cipher);
            EXPECT_EQ(1u, d.cbc);
            // In PBES2 the IV is stored in the identifier and must be returned unchanged; the
            // PKCS#12 schemes derive it.
            EXPECT_EQ(iv, d.iv);
            Bytes key(c.keyLen);
            ASSERT_EQ(1, PKCS5_PBKDF2_HMAC(kPass, (int)strlen(kPass), kSalt, 8, 1000, p.md(), (int)c.keyLen,
                                           key.data()));
            EXPECT_EQ(Hex(key), Hex(d.key)) << c.cipher << " " << p.nid;

            // OpenSSL encrypts under the same identifier; ours decrypts.
            X509_ALGOR* alg = nullptr;
            // d2i moves the pointer it is given, so it works on a copy.
            const uint8_t* q = der.data();
            ASSERT_NE(nullptr, alg = d2i_X509_ALGOR(nullptr, &q, (long)der.size()));
            EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
            // OpenSSL derives its own key from the identifier here, which tests the whole scheme
            // and not just the PBKDF2 call above. The final 1 means encrypt.
            ASSERT_EQ(1, EVP_PBE_CipherInit(alg->algorithm, kPass, (int)strlen(kPass), alg->parameter, ctx, 1));
            // 32 bytes are whole blocks for 8 and for 16, so without padding the ciphertext is 32
            // bytes as well and the decrypted data compares directly.
            EVP_CIPHER_CTX_set_padding(ctx, 0);
            Bytes plain = RandomBytes(rng, 32), enc(32 + 32);
            int n1 = 0, n2 = 0;
            ASSERT_EQ(1, EVP_CipherUpdate(ctx, enc.data(), &n1, plain.data(), 32));
            ASSERT_EQ(1, EVP_CipherFinal_ex(ctx, enc.data() + n1, &n2));
            enc.resize((size_t)(n1 + n2));
            EVP_CIPHER_CTX_free(ctx);
            X509_ALGOR_free(alg);
            Bytes back(32);
            // Capacity of the output buffer for the decryption.
            uint32_t bl = 32;
            ASSERT_EQ(CL_OK, CipherCrypt(d.cipher, CIPHER_MODE_CBC, CIPHER_DECRYPT, d.key.data(), d.iv.data(),
                                         enc.data(), (uint32_t)enc.size(), back.data(), &bl));
            EXPECT_EQ(plain, back);
            EVP_CIPHER_free(cipher);
        }
}

/* PBES2 { PBKDF2 { salt 0102..08, count, extra }, aes-256-cbc IV 00..0F } */
Bytes Pbes2Hex(const std::string& countAndExtra)
{
    // The argument lands right behind the salt, so it supplies the count and then the optional key
    // length and prf, in that order. The outer lengths are recomputed by Tlv.
    std::string kdf = Tlv("30", "06092A864886F70D01050C" + Tlv("30", "04080102030405060708" + countAndExtra));
    std::string enc = Tlv("30", "060960864801650304012A" "0410000102030405060708090A0B0C0D0E0F");
    return FromHex(Tlv("30", "06092A864886F70D01050D" + Tlv("30", kdf + enc)));
}

TEST(Pbes2ToKey, DefaultsAndKeyLength)
{
    // Reference for the accepted variants below: 2048 rounds of HMAC-SHA1, 32 bytes. In the hex,
    // 02020800 is the INTEGER 0x0800 = 2048.
    Bytes want(32);
    ASSERT_EQ(1, PKCS5_PBKDF2_HMAC(kPass, (int)strlen(kPass), kSalt, 8, 2048, EVP_sha1(), 32, want.data()));
    // No prf: hmacWithSHA1, and all 32 key bytes derived.
    Derived d = Derive(Pbes2ToKey, Pbes2Hex("02020800"), kPass);
    ASSERT_EQ(CL_OK, d.rc);
    EXPECT_EQ(Hex(want), Hex(d.key));
    EXPECT_EQ(CIPHER_AES_256, d.cipher);
    // The prf given explicitly, with and without its NULL; a keyLength of 32.
    EXPECT_EQ(want, Derive(Pbes2ToKey, Pbes2Hex("02020800300A" "06082A864886F70D0207"), kPass).key);
    // Two bytes longer than the form before it because of the trailing 0500, hence 300C in place
    // of 300A.
    EXPECT_EQ(want, Derive(Pbes2ToKey, Pbes2Hex("02020800300C" "06082A864886F70D02070500"), kPass).key);
    // 020120 is the INTEGER 0x20 = 32, the key size of AES-256. The value 0x14 = 20 further down
    // does not match the cipher and is refused.
    EXPECT_EQ(want, Derive(Pbes2ToKey, Pbes2Hex("02020800020120"), kPass).key);
    // A keyLength other than the cipher's, an unknown prf, a bad count.
    EXPECT_EQ(CL_ERR_BAD_DATA, Derive(Pbes2ToKey, Pbes2Hex("02020800020114"), kPass).rc);
    EXPECT_EQ(CL_ERR_BAD_DATA, Derive(Pbes2ToKey, Pbes2Hex("02020800020100"), kPass).rc);
    EXPECT_EQ(CL_ERR_BAD_DATA, Derive(Pbes2ToKey, Pbes2Hex("02020800300A" "06082A864886F70D0208"), kPass).rc);
    // A count of zero is bad data here, unlike in Pkcs12PbeToKey, where it is treated as 1.
    EXPECT_EQ(CL_ERR_BAD_DATA, Derive(Pbes2ToKey, Pbes2Hex("020100"), kPass).rc);
    // The count is mandatory; with the salt alone there is nothing to fall back on.
    EXPECT_EQ(CL_ERR_BAD_DATA, Derive(Pbes2ToKey, Pbes2Hex(""), kPass).rc);
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, Derive(Pbes2ToKey, Pbes2Hex("02047FFFFFFF"), kPass).rc);
    // 0x80000000 is one more than a signed 32-bit integer holds. It must be reported like any
    // other count that is too large, not as malformed.
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, Derive(Pbes2ToKey, Pbes2Hex("02050080000000"), kPass).rc);
    // Not PBES2 at all.
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED,
              Derive(Pbes2ToKey, pbetest::EncodeAlgorithm(PKCS5_pbe_set(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, 1, kSalt, 8)), kPass).rc);
}

TEST(Pbes2ReadPrf, Table)
{
    // size is the output length of the HMAC in bytes.
    static const struct { const char* oid; HashId hash; uint32_t size; } cases[] = {
        { "1.2.840.113549.2.6", HASH_ALG_MD5, 16 },    { "1.2.840.113549.2.7", HASH_ALG_SHA1, 20 },
        { "1.2.840.113549.2.9", HASH_ALG_SHA256, 32 }, { "1.2.840.113549.2.10", HASH_ALG_SHA384, 48 },
        { "1.2.840.113549.2.11", HASH_ALG_SHA512, 64 },
    };
    for (const auto& c : cases) {
        DerNode* n = nullptr;
        // The function takes the OID node itself, not the SEQUENCE that wraps it in an identifier.
        ASSERT_EQ(CL_OK, DerNewOid(c.oid, &n));
        HashId h = 0;
        uint32_t s = 0;
        EXPECT_EQ(CL_OK, Pbes2ReadPrf(n, &h, &s));
        EXPECT_EQ(c.hash, h);
        EXPECT_EQ(c.size, s);
        // Both outputs are optional, so a caller can merely ask whether the prf is known.
        EXPECT_EQ(CL_OK, Pbes2ReadPrf(n, nullptr, nullptr));
        DerFree(&n);
    }
    DerNode* n = nullptr;
    // HMAC with SHA-224 sits between accepted neighbours, so a check on a range of final arcs
    // would wrongly let it through.
    ASSERT_EQ(CL_OK, DerNewOid("1.2.840.113549.2.8", &n));
    EXPECT_EQ(CL_ERR_BAD_DATA, Pbes2ReadPrf(n, nullptr, nullptr));
    DerFree(&n);
    EXPECT_EQ(CL_ERR_BAD_DATA, Pbes2ReadPrf(nullptr, nullptr, nullptr));
}

}  // namespace
