// test-locales: zh_CN.UTF-8
// test-depends: pfx_fixtures
// PFX files written by the host openssl tool import through the library's
// own parser to the key and certificate they were made from: default,
// -legacy, unencrypted bags, one iteration, the empty password, a leaf
// with its CA (also with the CA's bag first, and the kept robustness
// input of that order), a CJK password given in the ANSI code page;
// RSA, P-256 and SM2 keys. A wrong password, a file without
// MAC, every cut and bags of a key and a foreign certificate fail. The
// system's import: an RSA leaf of a CA gives the same key and leaves no
// key container behind; EC files fall through to the own parser.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <set>

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "common/base/lifecycle.h"
#include "common/crypto/pfx_import.h"
#include "common/crypto/pkcs8_key.h"
#include "tests/common/crypto/hash_support.h"
#include "tests/common/crypto/key_containers.h"

using namespace hashtest;

namespace {

class PfxImport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(CL_OK, LibInit()); }
};

Bytes Fixture(const std::string& name) { return ReadBuildFile("tests\\data\\pfx\\" + name); }

struct Imported {
    ClErrorCode rc;
    KeyBlob key;
    Bytes cert;
};

Imported Import(const Bytes& pfx, const char* password)
{
    Imported r{};
    uint8_t cert[4096];
    uint32_t size = sizeof cert;
    r.rc = PfxImportData(pfx.data(), (uint32_t)pfx.size(), password, &r.key, cert, &size);
    if (r.rc == CL_OK)
        r.cert.assign(cert, cert + size);
    return r;
}

void ExpectKey(const Imported& got, const std::string& keyFile, const std::string& certFile)
{
    ASSERT_EQ(CL_OK, got.rc) << keyFile;
    Bytes p8 = Fixture(keyFile);
    KeyBlob want;
    ASSERT_EQ(CL_OK, Pkcs8ReadKey(p8.data(), (uint32_t)p8.size(), &want));
    EXPECT_EQ(0, memcmp(&want, &got.key, sizeof want)) << keyFile;
    EXPECT_EQ(Fixture(certFile), got.cert) << certFile;
}

TEST_F(PfxImport, OpenSslForms)
{
    for (const char* k : { "rsa", "p256", "sm2" })
        for (const char* form : { "default", "legacy", "plain", "iter1" }) {
            std::string base = std::string(k) + "_";
            SCOPED_TRACE(base + form);
            ExpectKey(Import(Fixture(base + form + ".pfx"), "pfx pass"), base + "key.der", base + "cert.der");
        }
}

TEST_F(PfxImport, EmptyPasswordAndChain)
{
    for (const char* k : { "rsa", "p256", "sm2" }) {
        std::string base = std::string(k) + "_";
        ExpectKey(Import(Fixture(base + "empty.pfx"), ""), base + "key.der", base + "cert.der");
    }
    ExpectKey(Import(Fixture("chain.pfx"), "pfx pass"), "chain_key.der", "chain_leaf.der");
}

/* Offset of a byte string in another, npos when absent. */
size_t Find(const Bytes& in, const Bytes& what)
{
    auto at = std::search(in.begin(), in.end(), what.begin(), what.end());
    return at == in.end() ? std::string::npos : (size_t)(at - in.begin());
}

TEST_F(PfxImport, CaCertificateFirst)
{
    // The tool's file and the same with its certificate bags swapped.
    Bytes leaf = Fixture("chain_leaf.der");
    ASSERT_FALSE(leaf.empty());
    size_t leafFirst = Find(Fixture("chain_certs_plain.pfx"), leaf), caFirst = Find(Fixture("chain_ca_first.pfx"), leaf);
    ASSERT_NE(std::string::npos, leafFirst);
    ASSERT_NE(std::string::npos, caFirst);
    EXPECT_GT(caFirst, leafFirst + 300);  // a whole certificate bag before it
    ExpectKey(Import(Fixture("chain_certs_plain.pfx"), "pfx pass"), "chain_key.der", "chain_leaf.der");
    ExpectKey(Import(Fixture("chain_ca_first.pfx"), "pfx pass"), "chain_key.der", "chain_leaf.der");
    // The kept robustness input: what the tool reads from it.
    ExpectKey(Import(Fixture("kept_ca_first.pfx"), "pfx pass"), "kept_ca_first_key.der", "kept_ca_first_leaf.der");
}

TEST_F(PfxImport, CjkPasswordInTheAnsiCodePage)
{
    // U+4F60 U+597D in code page 936; the tool was given them in UTF-8.
    const char gbk[] = "\xC4\xE3\xBA\xC3";
    for (const char* form : { "cjk_default.pfx", "cjk_legacy.pfx" }) {
        SCOPED_TRACE(form);
        Imported got = Import(Fixture(form), gbk);
        if (GetACP() == 936) {
            ExpectKey(got, "rsa_key.der", "rsa_cert.der");
            KeyBlob k;
            uint8_t cert[4096];
            uint32_t size = sizeof cert;
            ASSERT_EQ(CL_OK, PfxImportFile((std::string("T:\\tests\\data\\pfx\\") + form).c_str(), gbk, &k, cert, &size));
            EXPECT_EQ(0, memcmp(&k, &got.key, sizeof k));
        } else {
            EXPECT_EQ(CL_ERR_BAD_DATA, got.rc);  // other characters in this code page
        }
        EXPECT_NE(CL_OK, Import(Fixture(form), "\xC4\xE3\xBA").rc);
    }
}

TEST_F(PfxImport, Refusals)
{
    Bytes pfx = Fixture("rsa_default.pfx");
    ASSERT_FALSE(pfx.empty());
    EXPECT_EQ(CL_ERR_BAD_DATA, Import(pfx, "pfx pas").rc);
    EXPECT_EQ(CL_ERR_BAD_DATA, Import(pfx, "").rc);
    EXPECT_EQ(CL_ERR_BAD_DATA, Import(Fixture("rsa_nomac.pfx"), "pfx pass").rc);
    EXPECT_EQ(CL_ERR_BAD_DATA, Import(Fixture("rsa_empty.pfx"), "x").rc);
    Bytes plain = Fixture("p256_plain.pfx");
    for (uint32_t n = 1; n < plain.size(); n += 7) {
        KeyBlob k;
        uint32_t size = 0;
        ASSERT_NE(CL_OK, PfxImportData(plain.data(), n, "pfx pass", &k, nullptr, &size)) << n;
    }
    KeyBlob k;
    uint32_t size = 0;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, PfxImportData(nullptr, 10, "p", &k, nullptr, &size));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, PfxImportData(pfx.data(), (uint32_t)pfx.size(), nullptr, &k, nullptr, &size));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, PfxImportData(pfx.data(), (uint32_t)pfx.size(), "p", nullptr, nullptr, &size));
    EXPECT_EQ(CL_ERR_BAD_DATA, PfxImportData(pfx.data(), 0, "p", &k, nullptr, &size));
    // Size query, then a short buffer.
    ASSERT_EQ(CL_OK, PfxImportData(pfx.data(), (uint32_t)pfx.size(), "pfx pass", &k, nullptr, &size));
    EXPECT_EQ(Fixture("rsa_cert.der").size(), size);
    uint8_t small[16];
    uint32_t smallSize = sizeof small;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL,
              PfxImportData(pfx.data(), (uint32_t)pfx.size(), "pfx pass", &k, small, &smallSize));
    EXPECT_EQ(size, smallSize);
}

/* A PFX of unencrypted bags made by OpenSSL in this process: each entry a
 * certificate or key fixture with its localKeyId (empty: none). */
struct BagSpec {
    const char* file;
    bool key;
    const char* id;
};

Bytes BuildPfx(const std::vector<BagSpec>& specs)
{
    STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
    for (const BagSpec& b : specs) {
        Bytes der = Fixture(b.file);
        const uint8_t* p = der.data();
        PKCS12_SAFEBAG* bag = nullptr;
        if (b.key) {
            EVP_PKEY* k = d2i_AutoPrivateKey(nullptr, &p, (long)der.size());
            bag = PKCS12_add_key(&bags, k, 0, 1, -1, nullptr);
            EVP_PKEY_free(k);
        } else {
            X509* x = d2i_X509(nullptr, &p, (long)der.size());
            bag = PKCS12_add_cert(&bags, x);
            X509_free(x);
        }
        EXPECT_NE(nullptr, bag) << b.file;
        if (bag && b.id[0])
            PKCS12_add_localkeyid(bag, (unsigned char*)b.id, (int)strlen(b.id));
    }
    STACK_OF(PKCS7)* safes = nullptr;
    EXPECT_EQ(1, PKCS12_add_safe(&safes, bags, -1, 1, nullptr));
    PKCS12* p12 = PKCS12_add_safes(safes, 0);
    EXPECT_EQ(1, PKCS12_set_mac(p12, "pfx pass", -1, nullptr, 0, 1, EVP_sha256()));
    uint8_t* out = nullptr;
    int n = i2d_PKCS12(p12, &out);
    Bytes pfx(out, out + (n > 0 ? n : 0));
    OPENSSL_free(out);
    PKCS12_free(p12);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    return pfx;
}

TEST_F(PfxImport, BagsPairedByIdAndKey)
{
    // A CA certificate first, then the leaf, then its key: every bag read.
    ExpectKey(Import(BuildPfx({ { "p256_cert.der", false, "" }, { "chain_leaf.der", false, "leaf" },
                                { "chain_key.der", true, "leaf" } }),
                     "pfx pass"),
              "chain_key.der", "chain_leaf.der");
    // Bags without attributes: the certificate of the key's public key.
    ExpectKey(Import(BuildPfx({ { "rsa_cert.der", false, "" }, { "sm2_cert.der", false, "" },
                                { "sm2_key.der", true, "" } }),
                     "pfx pass"),
              "sm2_key.der", "sm2_cert.der");
    // Two keys: the one whose id names a certificate.
    ExpectKey(Import(BuildPfx({ { "p256_key.der", true, "a" }, { "rsa_key.der", true, "b" },
                                { "rsa_cert.der", false, "b" } }),
                     "pfx pass"),
              "rsa_key.der", "rsa_cert.der");
    // A key and a foreign certificate under the same id; no pair at all.
    EXPECT_EQ(CL_ERR_BAD_DATA,
              Import(BuildPfx({ { "p256_key.der", true, "x" }, { "rsa_cert.der", false, "x" } }), "pfx pass").rc);
    EXPECT_EQ(CL_ERR_BAD_DATA,
              Import(BuildPfx({ { "p256_key.der", true, "" }, { "rsa_cert.der", false, "" } }), "pfx pass").rc);
    EXPECT_EQ(CL_ERR_BAD_DATA, Import(BuildPfx({ { "rsa_cert.der", false, "x" } }), "pfx pass").rc);
}

std::string Path(const char* name) { return std::string("T:\\tests\\data\\pfx\\") + name; }

TEST_F(PfxImport, SystemPathAndFiles)
{
    std::set<std::string> before = KeyContainers();
    Bytes pfx = Fixture("chain.pfx");
    KeyBlob k;
    uint8_t cert[4096];
    uint32_t size = sizeof cert;
    ClErrorCode rc = PfxImportCapi(pfx.data(), (uint32_t)pfx.size(), "pfx pass", &k, cert, &size);
    EXPECT_EQ(CL_OK, rc);
    if (rc == CL_OK) {
        Imported own = Import(pfx, "pfx pass");
        ASSERT_EQ(CL_OK, own.rc);
        EXPECT_EQ(0, memcmp(&own.key, &k, sizeof k));
        EXPECT_EQ(own.cert, Bytes(cert, cert + size));
    }
    EXPECT_EQ(before, KeyContainers());
    // Self-signed and EC files give nothing there, never a success.
    for (const char* f : { "p256_default.pfx", "rsa_default.pfx" }) {
        Bytes b = Fixture(f);
        size = sizeof cert;
        EXPECT_NE(CL_OK, PfxImportCapi(b.data(), (uint32_t)b.size(), "pfx pass", &k, cert, &size)) << f;
    }
    Bytes ec = Fixture("p256_default.pfx");
    size = sizeof cert;
    EXPECT_NE(CL_OK, PfxImportCapi(ec.data(), (uint32_t)ec.size(), "wrong", &k, cert, &size));
    EXPECT_EQ(before, KeyContainers());
    // The file path, with the system path and without it.
    for (int capi : { 1, 0 }) {
        PfxSetCapiEnabled(capi);
        for (const char* f : { "chain.pfx", "p256_default.pfx", "sm2_legacy.pfx" }) {
            size = sizeof cert;
            EXPECT_EQ(CL_OK, PfxImportFile(Path(f).c_str(), "pfx pass", &k, cert, &size)) << f << capi;
        }
        size = sizeof cert;
        EXPECT_EQ(CL_ERR_BAD_DATA, PfxImportFile(Path("chain.pfx").c_str(), "wrong", &k, cert, &size));
        EXPECT_NE(CL_OK, PfxImportFile(Path("missing.pfx").c_str(), "pfx pass", &k, cert, &size));
    }
    PfxSetCapiEnabled(1);
    EXPECT_EQ(before, KeyContainers());
}

// A leaf whose d or a CRT part is shorter than its field: the system's
// export is either that key or refused (Wine gives zeros for some parts),
// and the file path still gives the key the file holds.
TEST_F(PfxImport, SystemExportOfShortPartsNeverWrong)
{
    Bytes pfx = Fixture("chain_short.pfx");
    Imported own = Import(pfx, "pfx pass");
    ASSERT_EQ(CL_OK, own.rc);
    ExpectKey(own, "chain_short_key.der", "chain_short_leaf.der");
    KeyBlob k;
    uint8_t cert[4096];
    uint32_t size = sizeof cert;
    if (PfxImportCapi(pfx.data(), (uint32_t)pfx.size(), "pfx pass", &k, cert, &size) == CL_OK) {
        EXPECT_EQ(0, memcmp(&own.key, &k, sizeof k));
    }
    size = sizeof cert;
    ASSERT_EQ(CL_OK, PfxImportFile(Path("chain_short.pfx").c_str(), "pfx pass", &k, cert, &size));
    EXPECT_EQ(0, memcmp(&own.key, &k, sizeof k));
    EXPECT_EQ(own.cert, Bytes(cert, cert + size));
}

}  // namespace
