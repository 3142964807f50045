// test-prefixes: win64
// test-depends: pkcs8_fixtures pfx_fixtures
// Robustness of the PFX import (the library's own parser, in memory), the
// PKCS#8 key reader (curves named and given by explicit parameters) and of
// the password-based encryption parameters (PKCS#12, PKCS#5 v1.5 and PBES2
// identifiers, keys derived),
// with iteration counts of 2^31-1 and just above the bound among the
// mutants: they must be refused at once, never run.
#include "tests/robustness/runner.h"

#include <string.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "common/crypto/der_node.h"
#include "tests/common/crypto/pbe_support.h"
#include "common/crypto/pbe_keys.h"
#include "common/crypto/pfx_import.h"
#include "common/crypto/pkcs8_key.h"

namespace {

using robust::Bytes;

int ParsePkcs8(const uint8_t* data, size_t size)
{
    // The record is static, so it keeps whatever an earlier input wrote; the return value alone
    // tells whether this input was read.
    static KeyBlob key;
    int accepted = ::Pkcs8ReadKey(size ? data : nullptr, static_cast<uint32_t>(size), &key) == CL_OK;
    // OpenSSL queues errors per thread, and refused mutants would otherwise leave theirs for the
    // next call to find.
    ERR_clear_error();
    return accepted;
}

int ParsePbe(const uint8_t* data, size_t size)
{
    DerNode* tree = nullptr;
    if (DerParse(size ? data : nullptr, static_cast<uint32_t>(size), &tree) != CL_OK)
        return 0;
    CipherId cipher = 0;
    uint32_t cbc = 0;
    uint8_t key[64], iv[300];
    uint32_t ks = sizeof key, is = sizeof iv;
    ClErrorCode rc = Pkcs12PbeToKey(tree, "pass", &cipher, &cbc, key, &ks, iv, &is);
    // CL_ERR_BAD_DATA is the one result that passes the tree on to the PBES2 reader; a different
    // error counts as a refusal at once. Both sizes are capacity on entry and length on return, so
    // they are set back to 64 and 300 before the second attempt.
    if (rc == CL_ERR_BAD_DATA) {
        ks = sizeof key;
        is = sizeof iv;
        rc = Pbes2ToKey(tree, "pass", &cipher, &cbc, key, &ks, iv, &is);
    }
    if (rc == CL_OK) {
        EXPECT_LE(ks, sizeof key);
        EXPECT_LE(is, sizeof iv);
    }
    DerFree(&tree);
    return rc == CL_OK;
}

int ParsePfx(const uint8_t* data, size_t size)
{
    static KeyBlob key;
    static uint8_t cert[4096];
    uint32_t certSize = sizeof cert;
    int accepted = PfxImportData(size ? data : nullptr, static_cast<uint32_t>(size), "pfx pass", &key, cert,
                                 &certSize) == CL_OK;
    if (accepted) {
        EXPECT_LE(certSize, sizeof cert);
    }
    ERR_clear_error();
    return accepted;
}

// Every INTEGER of 1 or 2 content bytes (the counts and key lengths these
// identifiers hold) set to 2^31-1 and to 10,000,001, lengths adjusted in
// the DER tree.
void HugeCounts(const Bytes& valid, robust::Rng&, const robust::Visit& visit)
{
    // Both values fill four bytes, high byte first. The leading 00 of the second keeps 10,000,001
    // positive, since 98 has its top bit set.
    for (const char* hex : { "7FFFFFFF", "00989681" }) {
        for (size_t i = 0; i + 2 < valid.size(); ++i) {
            // The match is on raw bytes, not on parsed elements: a 02 followed by 01 or 02 inside
            // other content is rewritten too. The last test keeps the old value within the input,
            // so the tail copied below starts no later than its end.
            if (valid[i] != 0x02 || valid[i + 1] < 1 || valid[i + 1] > 2 || i + 2 + valid[i + 1] > valid.size())
                continue;
            Bytes out(valid.begin(), valid.begin() + (long)i);
            const uint8_t value[4] = { (uint8_t)strtoul(std::string(hex, 2).c_str(), nullptr, 16),
                                       (uint8_t)strtoul(std::string(hex + 2, 2).c_str(), nullptr, 16),
                                       (uint8_t)strtoul(std::string(hex + 4, 2).c_str(), nullptr, 16),
                                       (uint8_t)strtoul(std::string(hex + 6, 2).c_str(), nullptr, 16) };
            // The header stays at two bytes, so the growth is in content alone. For 30 03 02 01
            // 01, i is 2 and grow is 3; the INTEGER becomes 02 04 7F FF FF FF, and the SEQUENCE
            // length, reaching past i (0 + 2 + 3 > 2), goes from 03 to 06.
            uint32_t grow = 4 - valid[i + 1];
            out.push_back(0x02);
            out.push_back(4);
            out.insert(out.end(), value, value + 4);
            out.insert(out.end(), valid.begin() + (long)(i + 2 + valid[i + 1]), valid.end());
            // Every enclosing short-form length before i grows by the same
            // amount (the identifiers are small: short forms only).
            for (size_t j = 0; j < i; ++j)
                if ((out[j] == 0x30) && j + 1 < i && out[j + 1] < 0x80 && j + 2 + out[j + 1] > i)
                    out[j + 1] = (uint8_t)(out[j + 1] + grow);
            visit("huge-count", out.data(), out.size());
        }
    }
}

TEST(Robustness, PfxFiles)
{
    std::vector<Bytes> valid;
    for (const wchar_t* name : { L"p256_plain.pfx", L"rsa_legacy.pfx", L"sm2_iter1.pfx" })
        valid.push_back(robust::ReadFile(robust::BuildDir() + L"tests\\data\\pfx\\" + name));
    // The unmutated files have to import first; otherwise their mutants would fail for the same
    // reason and show nothing about the parser.
    for (const Bytes& v : valid)
        ASSERT_EQ(1, ParsePfx(v.data(), v.size()));
    robust::Runner runner("pfx-import", ParsePfx);
    robust::TargetOptions options;
    options.der = true;
    options.extra = HugeCounts;
    runner.Run(valid, options);
}

TEST(Robustness, Pkcs8Keys)
{
    std::vector<Bytes> valid;
    for (const wchar_t* name : { L"rsa.der", L"p256.der", L"p384.der", L"sm2.der", L"k256.der",
                                 L"ec_prime256v1_explicit.der", L"ec_secp521r1_explicit.der", L"ec_SM2_explicit.der" })
        valid.push_back(robust::ReadFile(robust::BuildDir() + L"tests\\data\\pkcs8\\" + name));
    // An empty sample would leave nothing to mutate.
    for (const Bytes& v : valid)
        ASSERT_FALSE(v.empty());
    for (const Bytes& v : valid)
        ParsePkcs8(v.data(), v.size());
    robust::Runner runner("pkcs8-key", ParsePkcs8);
    robust::TargetOptions options;
    options.der = true;
    runner.Run(valid, options);
}

TEST(Robustness, PbeParameters)
{
    static const uint8_t salt[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    static const uint8_t iv[16] = { 9 };
    std::vector<Bytes> valid;
    // An iteration count of 1 keeps the derivation cheap for each mutant and is a one-byte INTEGER
    // that HugeCounts can find.
    for (int nid : { NID_pbe_WithSHA1And3_Key_TripleDES_CBC, NID_pbe_WithSHA1And40BitRC2_CBC, NID_pbeWithMD5AndDES_CBC,
                     NID_pbeWithSHA1AndRC2_CBC })
        valid.push_back(pbetest::EncodeAlgorithm(PKCS5_pbe_set(nid, 1, salt, 8)));
    // HMAC-SHA1 is the default PRF and is left out of the encoding, so the two samples cover
    // parameters without and with a PRF field.
    for (int prf : { NID_hmacWithSHA1, NID_hmacWithSHA256 }) {
        EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
        valid.push_back(pbetest::EncodeAlgorithm(PKCS5_pbe2_set_iv_ex(c, 1, (uint8_t*)salt, 8, (uint8_t*)iv, prf, nullptr)));
        EVP_CIPHER_free(c);
    }
    for (const Bytes& v : valid)
        ASSERT_EQ(1, ParsePbe(v.data(), v.size()));
    robust::Runner runner("pbe-params", ParsePbe);
    robust::TargetOptions options;
    options.der = true;
    options.extra = HugeCounts;
    runner.Run(valid, options);
}

}  // namespace
