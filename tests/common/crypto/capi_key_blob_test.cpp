// CryptoAPI RSA key blobs: keys made and exported by the system's RSA
// provider read back into consistent records (n = p q, e d = 1 mod
// lcm(p-1, q-1), CRT values, the public blob's n and e), every shorter
// blob refused, the header rules, and the name comparison.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>

#include <openssl/bn.h>

#include <vector>

#include "common/crypto/capi_key_blob.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An empty vector stands for a failed export: ExportFresh reports no error of its own, so a caller
// has to test each blob for emptiness before reading it.
struct Exported {
    Bytes priv, pub;
};

Exported ExportFresh(DWORD bits, ALG_ID alg)
{
    Exported out;
    HCRYPTPROV prov = 0;
    HCRYPTKEY key = 0;
    // CRYPT_VERIFYCONTEXT keeps the keys out of any stored container, so the test leaves nothing
    // on the machine once the context is released.
    if (!CryptAcquireContextW(&prov, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return out;
    // The upper 16 bits of the flags carry the key size, so 512 becomes 0x02000000. Without
    // CRYPT_EXPORTABLE the private blob could not be exported.
    if (CryptGenKey(prov, alg, (bits << 16) | CRYPT_EXPORTABLE, &key)) {
        DWORD n = 0;
        // Each export runs twice, first with a null buffer to learn the size and then to fill the
        // vector. A failure in one blob leaves the other usable.
        if (CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, nullptr, &n)) {
            out.priv.resize(n);
            if (!CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, out.priv.data(), &n))
                out.priv.clear();
        }
        n = 0;
        if (CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &n)) {
            out.pub.resize(n);
            if (!CryptExportKey(key, 0, PUBLICKEYBLOB, 0, out.pub.data(), &n))
                out.pub.clear();
        }
        // The key handle belongs to the provider context, so it is destroyed before the context is
        // released.
        CryptDestroyKey(key);
    }
    CryptReleaseContext(prov, 0);
    return out;
}

// BN_bin2bn reads big-endian bytes, so the checks below also prove that the record holds its
// numbers in that order, while the provider's blob stores them little-endian. The caller frees the
// result.
BIGNUM* Bn(const uint8_t* p, uint32_t n) { return BN_bin2bn(p, (int)n, nullptr); }

void CheckConsistent(const KeyBlob& k, uint32_t bytes)
{
    // These two stop the helper before anything is allocated. The later checks are EXPECTs, so a
    // failed one still reaches the frees at the end.
    ASSERT_EQ(KEY_TYPE_RSA, k.keyType);
    ASSERT_EQ(bytes, k.keyLength);
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* n = Bn(k.rsa.n, bytes);
    BIGNUM* e = Bn(k.rsa.e, k.rsa.exponentLength);
    BIGNUM* d = Bn(k.rsa.d, bytes);
    BIGNUM* p = Bn(k.rsa.p, bytes / 2);
    BIGNUM* q = Bn(k.rsa.q, bytes / 2);
    BIGNUM* dp = Bn(k.rsa.dP, bytes / 2);
    BIGNUM* dq = Bn(k.rsa.dQ, bytes / 2);
    BIGNUM* qi = Bn(k.rsa.qInv, bytes / 2);
    BIGNUM* t = BN_new();
    BIGNUM* p1 = BN_dup(p);
    BIGNUM* q1 = BN_dup(q);
    BN_sub_word(p1, 1);
    BN_sub_word(q1, 1);
    EXPECT_EQ(bytes * 8, (uint32_t)BN_num_bits(n));
    BN_mul(t, p, q, ctx);
    EXPECT_EQ(0, BN_cmp(t, n));
    // Being 1 modulo p-1 and modulo q-1 is the same as being 1 modulo their lcm, so the check
    // holds whichever multiple the provider reduced d by.
    BN_mod_mul(t, e, d, p1, ctx);
    EXPECT_TRUE(BN_is_one(t));
    BN_mod_mul(t, e, d, q1, ctx);
    EXPECT_TRUE(BN_is_one(t));
    BN_mod(t, d, p1, ctx);
    EXPECT_EQ(0, BN_cmp(t, dp));
    BN_mod(t, d, q1, ctx);
    EXPECT_EQ(0, BN_cmp(t, dq));
    BN_mod_mul(t, qi, q, p, ctx);
    EXPECT_TRUE(BN_is_one(t));
    EXPECT_NE(0, k.rsa.e[0]);  // no leading zero byte
    for (BIGNUM* b : { n, e, d, p, q, dp, dq, qi, t, p1, q1 })
        BN_free(b);
    BN_CTX_free(ctx);
}

TEST(KeyBlobFromCapiBlob, ProviderKeysReadBack)
{
    for (DWORD bits : { 512u, 1024u, 2048u })
        for (ALG_ID alg : { (ALG_ID)AT_KEYEXCHANGE, (ALG_ID)AT_SIGNATURE }) {
            Exported x = ExportFresh(bits, alg);
            ASSERT_FALSE(x.priv.empty()) << bits;
            ASSERT_FALSE(x.pub.empty()) << bits;
            KeyBlob k, pub;
            ASSERT_EQ(CL_OK, KeyBlobFromCapiBlob(x.priv.data(), (uint32_t)x.priv.size(), &k));
            CheckConsistent(k, bits / 8);
            ASSERT_EQ(CL_OK, KeyBlobFromCapiBlob(x.pub.data(), (uint32_t)x.pub.size(), &pub));
            EXPECT_EQ(0, memcmp(k.rsa.n, pub.rsa.n, bits / 8));
            EXPECT_EQ(k.rsa.exponentLength, pub.rsa.exponentLength);
            EXPECT_EQ(0, memcmp(k.rsa.e, pub.rsa.e, k.rsa.exponentLength));
            // A public blob carries no private exponent, so the whole field must read as zero, not
            // just its first key-length bytes.
            uint8_t zero[KEY_BLOB_RSA_MAX] = {};
            EXPECT_EQ(0, memcmp(pub.rsa.d, zero, sizeof zero));
            if (bits == 512) {  // every shorter blob fails and leaves an empty record
                for (uint32_t n = 0; n < x.priv.size(); ++n) {
                    // k still holds the good key from above when n is 0, so KEY_TYPE_NONE shows
                    // that a refused blob clears the record.
                    ASSERT_EQ((ClErrorCode)NTE_BAD_DATA, KeyBlobFromCapiBlob(x.priv.data(), n, &k)) << n;
                    ASSERT_EQ(KEY_TYPE_NONE, k.keyType);
                }
                for (uint32_t n = 0; n < x.pub.size(); ++n)
                    ASSERT_EQ((ClErrorCode)NTE_BAD_DATA, KeyBlobFromCapiBlob(x.pub.data(), n, &k)) << n;
            }
        }
}

TEST(KeyBlobFromCapiBlob, HeaderRules)
{
    Exported x = ExportFresh(512, AT_KEYEXCHANGE);
    ASSERT_FALSE(x.priv.empty());
    KeyBlob k;
    // Each case changes one byte of a good private blob, so the expected code can come from that
    // field alone.
    struct Case {
        size_t offset;
        uint8_t value;
        ClErrorCode rc;
    };
    // Multi-byte fields are little-endian: 512 is stored as 00 02 at offset 12, and writing 0x08
    // there gives 0x0208, which is 520.
    const Case cases[] = {
        { 1, 3, (ClErrorCode)NTE_BAD_VER },         // version 3
        { 0, 5, (ClErrorCode)NTE_BAD_TYPE },        // SIMPLEBLOB
        { 5, 0x66, (ClErrorCode)NTE_BAD_ALGID },    // CALG_DES instead of RSA
        { 2, 1, (ClErrorCode)NTE_BAD_DATA },        // reserved field
        { 11, '1', (ClErrorCode)NTE_BAD_DATA },     // "RSA1" in a private blob
        { 12, 0x08, (ClErrorCode)NTE_BAD_DATA },    // bit length 520: not a multiple of 16
        { 13, 0x20, (ClErrorCode)NTE_BAD_DATA },    // bit length 8192+512
    };
    for (const Case& c : cases) {
        Bytes b = x.priv;
        b[c.offset] = c.value;
        EXPECT_EQ(c.rc, KeyBlobFromCapiBlob(b.data(), (uint32_t)b.size(), &k)) << c.offset;
        EXPECT_EQ(KEY_TYPE_NONE, k.keyType);
    }
    Bytes pub = x.pub;
    pub[11] = '2';  // a public blob with "RSA2"
    EXPECT_EQ((ClErrorCode)NTE_BAD_DATA, KeyBlobFromCapiBlob(pub.data(), (uint32_t)pub.size(), &k));
    Bytes e0 = x.pub;
    // Offset 16 follows the 8-byte blob header, the 4-byte magic and the 4-byte bit length, so
    // this sets the public exponent to 0.
    memset(e0.data() + 16, 0, 4);
    EXPECT_EQ((ClErrorCode)NTE_BAD_DATA, KeyBlobFromCapiBlob(e0.data(), (uint32_t)e0.size(), &k));
    // The type as the caller knows it.
    EXPECT_EQ(CL_OK, KeyBlobFromCapiKey(x.priv.data(), (uint32_t)x.priv.size(), 1, &k));
    // The same private blob passes with 1 and fails with 0, so the blob's own type must agree with
    // the caller's flag.
    EXPECT_EQ((ClErrorCode)NTE_BAD_DATA, KeyBlobFromCapiKey(x.priv.data(), (uint32_t)x.priv.size(), 0, &k));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, KeyBlobFromCapiBlob(nullptr, 10, &k));
    // Ten bytes are also too short for a blob, yet the null output is what gets reported.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, KeyBlobFromCapiBlob(x.priv.data(), 10, nullptr));
}

TEST(CapiNameEqual, SizesAndBytes)
{
    const uint8_t a[] = { 1, 2, 3 }, b[] = { 1, 2, 4 };
    EXPECT_EQ(0, CapiNameEqual(3, a, 3, a));
    EXPECT_EQ(-1, CapiNameEqual(3, a, 3, b));
    // Equal leading bytes are not enough: the sizes must match as well.
    EXPECT_EQ(-1, CapiNameEqual(3, a, 2, a));
    EXPECT_EQ(0, CapiNameEqual(0, nullptr, 0, nullptr));
    // A null pointer with a nonzero size compares as unequal.
    EXPECT_EQ(-1, CapiNameEqual(3, nullptr, 3, a));
}

}  // namespace
