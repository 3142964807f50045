// The earlier library's SM2 against the newer library (newer_sm2_oracle.exe,
// a child process) and the host openssl tool: signatures and ciphertexts
// made by one are verified and decrypted by the other, and a key exchange
// with one side in each library gives one key. The host tool's files come
// from make_sm2_openssl_fixtures.sh; this test writes its own signature and
// ciphertext back for the host check that runs after it.
// test-depends: newer_sm2_oracle earlier_sm2_fixtures
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <sstream>

#include "common/base/lifecycle.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/sm2_encryption.h"
#include "common/crypto/sm2_key_exchange.h"
#include "common/crypto/sm2_raw.h"
#include "earlier_crypto_support.h"
#include "newer_oracle_client.h"
#include "sm2_support.h"
#include "tests/file_bytes.h"

using namespace earlier_test;

namespace {

// Sends all requests in one go and returns exactly one answer per request. Missing answers are
// reported, then filled up with empty strings, so callers can index by request number without
// running off the end.
std::vector<std::string> Sm2Oracle(const std::vector<std::string>& requests)
{
    auto answers = AskOracle(L"newer_sm2_oracle.exe", requests);
    EXPECT_EQ(answers.size(), requests.size());
    answers.resize(requests.size());
    return answers;
}

std::vector<std::string> Words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x)
        w.push_back(x);
    return w;
}

std::string DataFile(const char* name)
{
    return test_files::BuildRoot() + "tests\\data\\earlier_sm2\\" + name;
}

Bytes ReadFile(const std::string& path) { return test_files::ReadBytes(path); }

// Success needs the close to succeed too, since buffered bytes may reach the disk only then.
// fclose stands first in the condition so that the file is closed even after a short write.
bool WriteFile(const std::string& path, const Bytes& b)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

// A fresh SM2 key in a cleared record; d, x and y are 32 bytes each.
KeyBlob NewKey()
{
    KeyBlob k;
    memset(&k, 0, sizeof k);
    k.keyType = KEY_TYPE_SM2;
    k.keyLength = 32;
    EXPECT_EQ(Sm2NewKeyPair(k.sm2.d, k.sm2.x, k.sm2.y), 0u);
    return k;
}

std::string H(const uint8_t* p) { return ToHex(p, 32); }

class EarlierSm2Agreement : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(LibInit(), 0u); }
    void TearDown() override { LibCleanup(); }
};

// Each message adds four requests in a fixed order: V and D hand our signature and ciphertext to
// the newer library, S and E ask for its own. The answers of message i are therefore at 4i to 4i +
// 3, and the changed signature comes last. The order of the pushes and the indexes below must
// change together.
TEST_F(EarlierSm2Agreement, SignaturesAndCiphertextsWithTheNewerLibrary)
{
    KeyBlob k = NewKey();
    const std::string d = H(k.sm2.d), x = H(k.sm2.x), y = H(k.sm2.y);
    std::vector<Bytes> messages = {Text("x"), Text("a message of some length for both libraries"),
                                   Bytes(300, 0x5A)};
    std::vector<std::string> req;
    std::vector<Bytes> ourSigs, ourCts;
    for (const Bytes& m : messages) {
        uint8_t e[32], sig[64];
        // The digest call returns the digest's length, so success is 32 here and not 0.
        ASSERT_EQ(Sm2DigestForKey(1, &k, m.data(), (uint32_t)m.size(), e), 32u);
        ASSERT_EQ(Sm2SignDigest(k.sm2.d, e, sig, sig + 32), 0u);
        ourSigs.emplace_back(sig, sig + 64);
        // A ciphertext is 96 bytes longer than its message: 64 for the point's x and y and 32 for
        // the hash C3. The one-byte message gives 97.
        Bytes c(m.size() + 96);
        uint32_t n = (uint32_t)c.size();
        ASSERT_EQ(Sm2PublicEncrypt(k.sm2.x, k.sm2.y, m.data(), (uint32_t)m.size(), c.data(), &n), 0u);
        ourCts.push_back(c);
        req.push_back("V " + x + " " + y + " " + ToHex(m) + " " + ToHex(sig, 64));
        req.push_back("D " + d + " " + ToHex(c));
        req.push_back("S " + d + " " + x + " " + y + " " + ToHex(m));
        req.push_back("E " + x + " " + y + " " + ToHex(m));
    }
    // A changed signature is refused by the newer library as well.
    Bytes bad = ourSigs[0];
    // Byte 40 lies in s, which takes bytes 32 to 63; r stays as it was.
    bad[40] ^= 1;
    req.push_back("V " + x + " " + y + " " + ToHex(messages[0]) + " " + ToHex(bad));
    auto ans = Sm2Oracle(req);
    for (size_t i = 0; i < messages.size(); ++i) {
        const Bytes& m = messages[i];
        EXPECT_EQ(ans[4 * i], "OK") << i;
        EXPECT_EQ(ans[4 * i + 1], ToHex(m)) << i;
        // The newer library's signature and ciphertext here.
        Bytes sig = Hex(ans[4 * i + 2]);
        // Checked before use because the verify call is told to read 64 bytes, and an error answer
        // would not give that many.
        ASSERT_EQ(sig.size(), 64u) << ans[4 * i + 2];
        uint8_t e[32];
        ASSERT_EQ(Sm2DigestForKey(1, &k, m.data(), (uint32_t)m.size(), e), 32u);
        EXPECT_EQ(Sm2VerifyRecordDigest(&k, HASH_ALG_SM3, e, sig.data(), 64), 0u) << i;
        Bytes c = Hex(ans[4 * i + 3]), p(m.size());
        ASSERT_EQ(c.size(), m.size() + 96);
        uint32_t n = (uint32_t)p.size();
        // The part order is named explicitly: point, hash, then encrypted text, as the newer
        // library's ciphertext has it.
        EXPECT_EQ(Sm2DecryptEx(k.sm2.d, c.data(), (uint32_t)c.size(), p.data(), &n, SM2_DECRYPT_C1C3C2), 0u);
        EXPECT_EQ(p, m);
    }
    EXPECT_NE(ans.back(), "OK");
}

// Plays the exchange twice with the same long-term keys, a always starting and b responding, and
// swaps which library holds which side. Both sides must reach the same 32-byte key.
TEST_F(EarlierSm2Agreement, KeyExchangeOneSideInEachLibrary)
{
    KeyBlob a = NewKey(), b = NewKey();
    // This library starts and finishes, the newer one responds.
    KeyBlob ra;
    // Start creates this record and Finish needs it together with the peer's answer, so it is
    // freed only after Finish.
    Sm2ExchangeRecord* rec = nullptr;
    ASSERT_EQ(Sm2KeyExchangeStart(nullptr, &a, &ra, &rec), 0u);
    // An R request carries the starter's id, its public key and one-time point, then the
    // responder's public and private key. "-" stands for the default id, matching the nullptr id
    // on this side. The second request differs only in the id.
    auto ans = Sm2Oracle({"R - " + H(a.sm2.x) + " " + H(a.sm2.y) + " " + H(ra.sm2.x) + " " + H(ra.sm2.y) +
                          " " + H(b.sm2.x) + " " + H(b.sm2.y) + " " + H(b.sm2.d),
                          "R " + ToHex(Text("initiator@example")) + " " + H(a.sm2.x) + " " + H(a.sm2.y) +
                              " " + H(ra.sm2.x) + " " + H(ra.sm2.y) + " " + H(b.sm2.x) + " " +
                              H(b.sm2.y) + " " + H(b.sm2.d)});
    auto w = Words(ans[0]);
    // The answer is the responder's one-time point x and y, then the key it derived.
    ASSERT_EQ(w.size(), 3u) << ans[0];
    KeyBlob rb;
    memset(&rb, 0, sizeof rb);
    rb.keyType = KEY_TYPE_SM2;
    rb.keyLength = 32;
    memcpy(rb.sm2.x, Hex(w[0]).data(), 32);
    memcpy(rb.sm2.y, Hex(w[1]).data(), 32);
    uint8_t key[32];
    ASSERT_EQ(Sm2KeyExchangeFinish(rec, nullptr, &b, &rb, key), 0u);
    EXPECT_EQ(H(key), w[2]);
    // Ids other than the default on the other side give another key.
    EXPECT_NE(Words(ans[1]).back(), w[2]);
    Sm2KeyExchangeFree(&rec);

    // The newer library starts and finishes, this one responds.
    ans = Sm2Oracle({"A " + H(a.sm2.x) + " " + H(a.sm2.y) + " " + H(a.sm2.d)});
    w = Words(ans[0]);
    // The first two words are the newer library's one-time point. The third is handed back
    // unchanged in the F request, which lets it finish the exchange in a separate call.
    ASSERT_EQ(w.size(), 3u) << ans[0];
    KeyBlob nra;
    memset(&nra, 0, sizeof nra);
    nra.keyType = KEY_TYPE_SM2;
    nra.keyLength = 32;
    memcpy(nra.sm2.x, Hex(w[0]).data(), 32);
    memcpy(nra.sm2.y, Hex(w[1]).data(), 32);
    KeyBlob ownR;
    uint8_t keyB[32];
    // Must come before the F request, which carries the one-time point made here.
    ASSERT_EQ(Sm2KeyExchangeRespond(nullptr, &a, &nra, nullptr, &b, &ownR, keyB), 0u);
    ans = Sm2Oracle({"F " + w[2] + " " + H(b.sm2.x) + " " + H(b.sm2.y) + " " + H(ownR.sm2.x) + " " +
                     H(ownR.sm2.y)});
    EXPECT_EQ(ans[0], H(keyB));
}

TEST_F(EarlierSm2Agreement, HostOpensslFilesBothWays)
{
    auto key = Words(std::string((const char*)ReadFile(DataFile("key.txt")).data(),
                                 ReadFile(DataFile("key.txt")).size()));
    // The file holds d, x and y as hex words, in that order.
    ASSERT_EQ(key.size(), 3u);
    KeyBlob k;
    memset(&k, 0, sizeof k);
    k.keyType = KEY_TYPE_SM2;
    k.keyLength = 32;
    memcpy(k.sm2.d, Hex(key[0]).data(), 32);
    memcpy(k.sm2.x, Hex(key[1]).data(), 32);
    memcpy(k.sm2.y, Hex(key[2]).data(), 32);
    const Bytes m = ReadFile(DataFile("msg.bin"));
    ASSERT_FALSE(m.empty());
    // openssl's signature and ciphertext here.
    uint8_t e[32];
    ASSERT_EQ(Sm2DigestForKey(1, &k, m.data(), (uint32_t)m.size(), e), 32u);
    Bytes sig = SigFromDer(ReadFile(DataFile("sig.der")));
    // SigFromDer returns an empty value for DER it cannot read, so this check also catches a
    // damaged file.
    ASSERT_EQ(sig.size(), 64u);
    EXPECT_EQ(Sm2VerifyRecordDigest(&k, HASH_ALG_SM3, e, sig.data(), 64), 0u);
    // After the conversion the ciphertext has the raw layout the library decrypts, again 96 bytes
    // longer than the message.
    Bytes c = CipherFromDer(ReadFile(DataFile("ct.der")));
    ASSERT_EQ(c.size(), m.size() + 96);
    Bytes p(m.size());
    uint32_t n = (uint32_t)p.size();
    ASSERT_EQ(Sm2PrivateDecrypt(k.sm2.d, c.data(), (uint32_t)c.size(), p.data(), &n), 0u);
    EXPECT_EQ(p, m);
    // Ours for the host check after this test.
    uint8_t rs[64];
    // Signs the digest already verified above, so the host can check it against the same message
    // and key.
    ASSERT_EQ(Sm2SignDigest(k.sm2.d, e, rs, rs + 32), 0u);
    Bytes mine(m.size() + 96);
    n = (uint32_t)mine.size();
    ASSERT_EQ(Sm2PublicEncrypt(k.sm2.x, k.sm2.y, m.data(), (uint32_t)m.size(), mine.data(), &n), 0u);
    // Written in the DER forms openssl reads, under names of their own so that the host's input
    // files stay as they are.
    EXPECT_TRUE(WriteFile(DataFile("earlier_sig.der"), SigToDer(rs)));
    EXPECT_TRUE(WriteFile(DataFile("earlier_ct.der"), CipherToDer(mine)));
}

}  // namespace
