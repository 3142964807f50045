// The earlier library against the host openssl tool: random inputs made at
// configure time (openssl_vectors.cmake) with their digests, HMACs, enc
// -nopad ciphertexts and retail MACs.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <sstream>

#include "common/crypto/cipher.h"
#include "common/crypto/cipher_mac.h"
#include "common/crypto/hash.h"
#include "common/crypto/hmac.h"
#include "earlier_crypto_support.h"

using namespace earlier_test;

namespace {

// Known answers produced by the openssl tool are read from a text file, one case per line, and
// replayed through the earlier library. The first word of a line selects the operation and the
// last holds the expected hex. A missing file yields no cases rather than an error here, so the
// totals checked at the end of the test are what turn absent vectors into a failure.
std::vector<std::vector<std::string>> ReadCases()
{
    const char* root = getenv("QV_BUILD_DIR");
    std::string path = std::string(root && *root ? root : "T:\\") + "\\tests\\earlier\\common\\crypto\\openssl_vectors.txt";
    std::vector<std::vector<std::string>> cases;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return cases;
    std::istringstream lines(ReadAll(f));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> w = RequestWords(line);
        // Blank lines are dropped, so the test can rely on c[0] existing.
        if (!w.empty())
            cases.push_back(w);
    }
    return cases;
}

HashId HashOf(const std::string& name)
{
    static const std::map<std::string, HashId> kIds = {
        {"md5", HASH_ALG_MD5},       {"sha1", HASH_ALG_SHA1},     {"sha256", HASH_ALG_SHA256},
        {"sha384", HASH_ALG_SHA384}, {"sha512", HASH_ALG_SHA512}, {"sm3", HASH_ALG_SM3}};
    // An unknown name throws from at(), which fails the test instead of running a wrong algorithm.
    return kIds.at(name);
}

struct CipherName {
    CipherId id;
    // 0 is ECB and 1 is CBC; RC4, which has no chaining, is listed with 0.
    uint32_t mode;
};

// Splits an openssl cipher name into algorithm and mode: "des-ede-cbc" gives two-key triple DES
// with mode 1, while "ede3" means three keys. Unknown names throw, as in HashOf.
CipherName CipherOf(const std::string& name)
{
    static const std::map<std::string, CipherName> kIds = {
        {"des-ecb", {CIPHER_DES, 0}},           {"des-cbc", {CIPHER_DES, 1}},
        {"des-ede-ecb", {CIPHER_3DES_2KEY, 0}}, {"des-ede-cbc", {CIPHER_3DES_2KEY, 1}},
        {"des-ede3-ecb", {CIPHER_3DES_3KEY, 0}}, {"des-ede3-cbc", {CIPHER_3DES_3KEY, 1}},
        {"aes-128-ecb", {CIPHER_AES_128, 0}},   {"aes-128-cbc", {CIPHER_AES_128, 1}},
        {"aes-192-ecb", {CIPHER_AES_192, 0}},   {"aes-192-cbc", {CIPHER_AES_192, 1}},
        {"aes-256-ecb", {CIPHER_AES_256, 0}},   {"aes-256-cbc", {CIPHER_AES_256, 1}},
        {"sm4-ecb", {CIPHER_SM4, 0}},           {"sm4-cbc", {CIPHER_SM4, 1}},
        {"rc4", {CIPHER_RC4, 0}}};
    return kIds.at(name);
}

TEST(EarlierAgainstOpenssl, EveryCase)
{
    auto cases = ReadCases();
    std::map<std::string, int> ran;
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0] + " " + c[1]);
        if (c[0] == "D") {
            Bytes m = Hex(c[2]);
            uint8_t out[64];
            uint8_t n = HashData(HashOf(c[1]), m.empty() ? nullptr : m.data(), (uint32_t)m.size(), out);
            EXPECT_EQ(ToHex(out, n), c[3]);
        } else if (c[0] == "H") {
            Bytes k = Hex(c[2]), m = Hex(c[3]);
            uint8_t out[64];
            uint32_t n = 0;
            ASSERT_EQ(HmacCompute(HashOf(c[1]), k.data(), (uint32_t)k.size(), m.data(), (uint32_t)m.size(), out, &n), 0u);
            EXPECT_EQ(ToHex(out, n), c[4]);
        } else if (c[0] == "E") {
            CipherName cn = CipherOf(c[1]);
            Bytes k = Hex(c[2]), iv = Hex(c[3]), p = Hex(c[4]);
            // Without padding the ciphertext is as long as the plaintext, so one size serves both
            // directions.
            Bytes out(p.size());
            uint32_t n = (uint32_t)out.size();
            const uint8_t* ivp = iv.empty() ? nullptr : iv.data();
            ASSERT_EQ(CipherCrypt(cn.id, cn.mode, CIPHER_ENCRYPT, k.data(), ivp, p.data(), (uint32_t)p.size(),
                                  out.data(), &n), 0u);
            EXPECT_EQ(ToHex(out), c[5]);
            // The library's own ciphertext is decrypted again, which checks the reverse direction
            // against the original plaintext.
            Bytes back(p.size());
            // The encrypt call received n by pointer, so the capacity is set afresh before
            // decrypting.
            n = (uint32_t)back.size();
            ASSERT_EQ(CipherCrypt(cn.id, cn.mode, CIPHER_DECRYPT, k.data(), ivp, out.data(), (uint32_t)out.size(),
                                  back.data(), &n), 0u);
            EXPECT_EQ(back, p);
        } else if (c[0] == "M") {
            // These lines carry no algorithm name, so the key is already at c[1], and the cipher
            // is fixed to three-key triple DES.
            Bytes k = Hex(c[1]), iv = Hex(c[2]), d = Hex(c[3]);
            uint8_t mac[4];
            uint32_t n = 0;
            ASSERT_EQ(CipherMac(CIPHER_3DES_3KEY, k.data(), iv.data(), d.data(), (uint32_t)d.size(), mac, &n), 0u);
            EXPECT_EQ(ToHex(mac, 4), c[4]);
        }
        // A failed ASSERT leaves the test before this point, whereas a mismatch under EXPECT is
        // reported and the case still counts.
        ran[c[0]]++;
    }
    // The generator's counts: 48 digests, 30 HMACs, 45 ciphers, 6 MACs.
    EXPECT_EQ(ran["D"], 48);
    // Indexing the map gives 0 for a kind that never appeared, so a missing group fails its
    // comparison.
    EXPECT_EQ(ran["H"], 30);
    EXPECT_EQ(ran["E"], 45);
    EXPECT_EQ(ran["M"], 6);
}

}  // namespace
