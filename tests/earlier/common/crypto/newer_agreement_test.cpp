// The earlier library against the newer one: the same operations on the
// same inputs through newer_crypto_oracle.exe (a child process linked with
// the newer library), and states exported at a block boundary by one library
// continued in the other.
// test-depends: newer_crypto_oracle
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <sstream>

#include "common/crypto/cipher.h"
#include "common/crypto/cipher_mac.h"
#include "common/crypto/hash.h"
#include "common/crypto/hash_object.h"
#include "common/crypto/hmac.h"
#include "earlier_crypto_support.h"
#include "newer_oracle_client.h"

using namespace earlier_test;

namespace {

// Each test draws repeatable inputs from a fixed seed, computes the earlier library's answer in
// this process and writes the same operation as a text request. The whole batch then goes to the
// newer library's child process in one AskNewer call, and answers are matched to requests purely
// by position. Anything that pushes a request must therefore keep its expected value in step. The
// second test goes further and passes hash states in both directions, with two requests per hash.
Bytes Random(size_t n, uint32_t* seed)
{
    Bytes b(n);
    for (auto& x : b) {
        *seed = *seed * 1103515245u + 12345u;
        x = (uint8_t)(*seed >> 16);
    }
    return b;
}

// An empty value becomes "-", so it still occupies its place among the space-separated words of a
// request.
std::string H(const Bytes& b)
{
    return b.empty() ? "-" : ToHex(b);
}

// Hex without prefix or padding, because the oracle reads ids, modes and counts with strtoul in
// base 16.
std::string X(uint32_t v)
{
    char s[16];
    snprintf(s, sizeof s, "%x", (unsigned)v);
    return s;
}

struct Hash {
    HashId id;
    // Both are in bytes. The state is the exported chaining state, not the digest: SHA-384 exports
    // 64 bytes although its digest has 48.
    uint32_t block, state;
};
const Hash kHashes[] = {{HASH_ALG_MD5, 64, 16},     {HASH_ALG_SHA1, 64, 20},    {HASH_ALG_SHA256, 64, 32},
                        {HASH_ALG_SHA384, 128, 64}, {HASH_ALG_SHA512, 128, 64}, {HASH_ALG_SM3, 64, 32}};

std::string EarlierDigest(HashId id, const Bytes& m)
{
    // 64 bytes hold the longest digest, SHA-512; the returned length decides how many are printed.
    uint8_t out[64];
    uint8_t n = HashData(id, m.empty() ? nullptr : m.data(), (uint32_t)m.size(), out);
    return ToHex(out, n);
}

TEST(EarlierAgainstNewer, SameOperationsSameAnswers)
{
    uint32_t seed = 0x1234567;
    std::vector<std::string> req, mine;
    for (const Hash& h : kHashes) {
        // 63, 64 and 65 straddle the 64-byte block, 129 is one past the 128-byte block of SHA-384
        // and SHA-512, and 300 spans several blocks of either size.
        for (size_t len : {1u, 63u, 64u, 65u, 129u, 300u}) {
            Bytes m = Random(len, &seed);
            req.push_back("D " + X(h.id) + " " + H(m));
            mine.push_back(EarlierDigest(h.id, m));
        }
        // 200 exceeds both block sizes, so HMAC must hash the key first; 5 and 64 fit within a
        // block and are only zero-padded.
        for (size_t klen : {5u, 64u, 200u}) {
            Bytes k = Random(klen, &seed), m = Random(90, &seed);
            uint8_t out[64];
            uint32_t n = 0;
            ASSERT_EQ(HmacCompute(h.id, k.data(), (uint32_t)k.size(), m.data(), 90, out, &n), 0u);
            req.push_back("H " + X(h.id) + " " + H(k) + " " + H(m));
            mine.push_back(ToHex(out, n));
        }
    }
    for (CipherId id : {CIPHER_DES, CIPHER_3DES_2KEY, CIPHER_3DES_3KEY, CIPHER_AES_128, CIPHER_AES_192,
                        CIPHER_AES_256, CIPHER_SM4, CIPHER_RC4}) {
        // RC4 skips CipherGetSizes and uses these values: a unit of 1 byte and a 16-byte key.
        uint32_t block = id == CIPHER_RC4 ? 1 : 0, key = 16;
        if (id != CIPHER_RC4) {
            ASSERT_EQ(CipherGetSizes(id, &block, &key), 0u);
        }
        for (uint32_t mode : {0u, 1u}) {
            for (uint32_t dir : {0u, 1u}) {
                if (id == CIPHER_RC4 && mode == 1)
                    continue;
                // Mode 0 takes no IV, so the vector stays empty: the call gets null and the
                // request gets "-".
                Bytes k = Random(key, &seed), iv = mode ? Random(block, &seed) : Bytes();
                // Five whole units need no padding, so random bytes are valid input for decryption
                // too: 40 bytes for DES, 80 for AES, 5 for RC4.
                Bytes in = Random(block * 5, &seed);
                Bytes out(in.size());
                uint32_t n = (uint32_t)out.size();
                ASSERT_EQ(CipherCrypt(id, mode, dir, k.data(), iv.empty() ? nullptr : iv.data(), in.data(),
                                      (uint32_t)in.size(), out.data(), &n), 0u);
                req.push_back("C " + X(id) + " " + X(mode) + " " + X(dir) + " " + H(k) + " " + H(iv) + " " + H(in));
                mine.push_back(ToHex(out));
            }
        }
        if (id == CIPHER_RC4)
            continue;
        // 3 is shorter than any block here, 16 is a whole number of blocks (two for DES, one for
        // AES), and 37 ends in a partial block.
        for (uint32_t len : {3u, 16u, 37u}) {
            Bytes k = Random(key, &seed), iv = Random(block, &seed), d = Random(len, &seed);
            uint8_t mac[4];
            uint32_t n = 0;
            ASSERT_EQ(CipherMac(id, k.data(), iv.data(), d.data(), len, mac, &n), 0u);
            req.push_back("M " + X(id) + " " + H(k) + " " + H(iv) + " " + H(d));
            mine.push_back(ToHex(mac, 4));
        }
    }
    std::vector<std::string> theirs = AskNewer(req);
    // Must stop the test on a mismatch, since the loop indexes both lists; AskNewer returns an
    // empty list if the child can't be started.
    ASSERT_EQ(theirs.size(), req.size());
    for (size_t i = 0; i < req.size(); i++)
        EXPECT_EQ(mine[i], theirs[i]) << req[i];
    // Six hashes with 6 digests and 3 HMACs give 54, seven block ciphers with 4 runs and 3 MACs
    // give 49, and RC4 adds 2, so 105. A changed loop must change this sum.
    EXPECT_EQ(req.size(), 6u * 9 + 7u * (4 + 3) + 2);
}

TEST(EarlierAgainstNewer, StatesCrossBetweenTheLibraries)
{
    uint32_t seed = 0x89abcdef;
    std::vector<std::string> req;
    std::vector<std::string> wantEarlierToNewer;
    std::vector<Bytes> messages;
    for (const Hash& h : kHashes) {
        Bytes m = Random(3 * h.block + 11, &seed);
        messages.push_back(m);
        // The split falls after two full blocks, so no partial block is pending at export. With a
        // 64-byte block, m has 203 bytes: 128 in head and 75 in rest.
        Bytes head(m.begin(), m.begin() + 2 * h.block), rest(m.begin() + 2 * h.block, m.end());
        // The earlier library exports, the newer one continues.
        HashContext* e = nullptr;
        ASSERT_EQ(HashCreate(&e, nullptr, h.id), 0u);
        ASSERT_EQ(HashUpdate(e, head.data(), (uint32_t)head.size()), 0u);
        uint8_t state[64];
        uint32_t count = 0;
        ASSERT_EQ(HashExportState(e, state, &count), 0u);
        HashFree(e);
        req.push_back("I " + X(h.id) + " " + ToHex(state, h.state) + " " + X(count) + " " + H(rest));
        wantEarlierToNewer.push_back(EarlierDigest(h.id, m));
        // The newer library exports.
        req.push_back("X " + X(h.id) + " " + H(head));
    }
    std::vector<std::string> theirs = AskNewer(req);
    ASSERT_EQ(theirs.size(), req.size());
    for (size_t i = 0; i < sizeof kHashes / sizeof kHashes[0]; i++) {
        const Hash& h = kHashes[i];
        SCOPED_TRACE(h.id);
        EXPECT_EQ(theirs[2 * i], wantEarlierToNewer[i]);
        // ...and the earlier library continues from the newer one's state.
        std::istringstream words(theirs[2 * i + 1]);
        std::string stateHex, countHex;
        words >> stateHex >> countHex;
        Bytes state = Hex(stateHex);
        // HashImportState takes no length, so a short state has to be caught before the call.
        ASSERT_EQ(state.size(), h.state);
        const Bytes& m = messages[i];
        HashContext* e = nullptr;
        ASSERT_EQ(HashCreate(&e, nullptr, h.id), 0u);
        ASSERT_EQ(HashImportState(e, state.data(), (uint32_t)strtoul(countHex.c_str(), nullptr, 16)), 0u);
        ASSERT_EQ(HashUpdate(e, m.data() + 2 * h.block, (uint32_t)m.size() - 2 * h.block), 0u);
        uint8_t out[64];
        ASSERT_EQ(HashFinal(e, out), 0u);
        HashFree(e);
        // HashFinal reports no length here, so it comes from the expected hex: 96 digits for
        // SHA-384 mean 48 bytes.
        EXPECT_EQ(ToHex(out, EarlierDigest(h.id, m).size() / 2), EarlierDigest(h.id, m));
    }
}

}  // namespace
