// test-prefixes: win64
// test-depends: robustness_corpus der_fixtures key_fixtures
// Robustness of what reads key records out of outside bytes:
// SubjectPublicKeyInfo buffers, public keys (RSAPublicKey and points),
// private keys (PKCS#1 and the SM2 INTEGER) into KeyBlob records, and DER
// signatures into raw r || s (free, fixed halves, and as a key type's
// signature BIT STRING). What is accepted writes back; what is refused
// leaves the record (or output) as the function's contract says.
#include "tests/robustness/runner.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_value.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/key_encoding.h"
#include "common/crypto/sig_encoding.h"

namespace {

using robust::Bytes;

Bytes DerFixture(const wchar_t* name)
{
    return robust::ReadFile(robust::BuildDir() + L"tests\\data\\der\\" + name);
}

Bytes KeyFixture(const wchar_t* name)
{
    return robust::ReadFile(robust::BuildDir() + L"tests\\data\\keys\\" + name);
}

const wchar_t* const kSpkis[] = {L"spki_rsa.der", L"spki_p256.der", L"spki_p384.der",
                                 L"spki_k256.der", L"spki_k224.der", L"spki_sm2.der"};

bool IsZero(const KeyBlob& kb)
{
    // The comparison covers the whole record, padding included, so a refused key must leave every
    // byte zero and not just its named fields.
    static const KeyBlob zero = {};
    return memcmp(&kb, &zero, sizeof kb) == 0;
}

// Writes the record's public key back; 1 when that works.
int WritesBack(const KeyBlob& kb)
{
    uint32_t size = 0;
    // A null output asks for the size alone. The real call below must then report exactly that
    // size.
    if (KeyBlobToPublicDer(&kb, nullptr, &size) != 0 || size == 0)
        return 0;
    // The extra byte is a guard: 0xEE at out[size] must survive, or the writer went past the size
    // it announced.
    Bytes out(size + 1, 0xEE);
    uint32_t room = size;
    EXPECT_EQ(KeyBlobToPublicDer(&kb, out.data(), &room), 0u);
    EXPECT_EQ(room, size);
    EXPECT_EQ(out[size], 0xEE) << "written past the size";
    return 1;
}

TEST(Robustness, SpkiDerToKeyBlob)
{
    robust::Runner runner("spki-der", [](const uint8_t* data, size_t size) {
        KeyBlob kb;
        // The 0xCC fill tells a record that was wiped on refusal from one that was never touched;
        // a zero fill would hide the difference.
        memset(&kb, 0xCC, sizeof kb);
        if (SpkiDerToKeyBlob(data, static_cast<uint32_t>(size), &kb) != 0) {
            // Empty input is exempt from the wiping rule: it must not crash, but the record's
            // content is not checked.
            if (size > 0) {
                EXPECT_TRUE(IsZero(kb)) << "a refused key left the record filled";
            }
            return 0;
        }
        EXPECT_EQ(WritesBack(kb), 1) << "an accepted key does not write back";
        return 1;
    });
    std::vector<Bytes> corpus;
    for (const wchar_t* name : kSpkis)
        corpus.push_back(DerFixture(name));
    robust::TargetOptions options;
    options.der = true;
    runner.Run(corpus, options);
}

TEST(Robustness, PublicDerToKeyBlob)
{
    robust::Runner runner("public-der", [](const uint8_t* data, size_t size) {
        if (size < 1)
            return 0;
        // The first byte chooses the reader: the typed one for a key type,
        // or the one that finds the type.
        static const KeyType kTypes[] = {0, KEY_TYPE_RSA, KEY_TYPE_SM2, KEY_TYPE_ECC_P256,
                                         KEY_TYPE_ECC_SECP224K1, KEY_TYPE_ECC_P521};
        // The modulo makes any first byte valid: 9 % 6 = 3 picks P-256, while 0, 6 and 12 pick
        // entry 0, the reader that finds the type itself.
        const KeyType type = kTypes[data[0] % 6];
        KeyBlob kb;
        memset(&kb, 0xCC, sizeof kb);
        const uint32_t n = static_cast<uint32_t>(size - 1);
        // A one-byte input has only the selector, so the readers get a null pointer with length 0.
        ClErrorCode r = type ? PublicDerToKeyBlobTyped(size > 1 ? data + 1 : nullptr, n, type, &kb)
                             : PublicDerToKeyBlob(size > 1 ? data + 1 : nullptr, n, &kb);
        if (r != 0) {
            if (n > 0) {
                EXPECT_TRUE(IsZero(kb)) << "a refused key left the record filled";
            }
            return 0;
        }
        EXPECT_EQ(WritesBack(kb), 1) << "an accepted key does not write back";
        return 1;
    });
    // The BIT STRING contents of the fixtures, led by the type byte.
    std::vector<Bytes> corpus;
    // Each entry is an index into kTypes for the fixture at the same position: 1 is RSA, 2 SM2, 3
    // P-256 and 4 SECP224K1.
    const uint8_t lead[] = {1, 2, 3, 4, 4, 2};
    const wchar_t* names[] = {L"spki_rsa.der", L"spki_sm2.der", L"spki_p256.der", L"spki_k224.der",
                              L"spki_k224.der", L"spki_sm2.der"};
    for (size_t i = 0; i < 6; ++i) {
        Bytes spki = DerFixture(names[i]);
        DerNode* tree = nullptr;
        if (DerParse(spki.data(), static_cast<uint32_t>(spki.size()), &tree) != 0)
            continue;
        Bytes key(1100);
        uint32_t size = static_cast<uint32_t>(key.size());
        // In a SubjectPublicKeyInfo the algorithm is child 0 and the key's BIT STRING child 1. The
        // bits are copied into key, so the tree can be freed in the same pass.
        if (DerGetBitString(DerChildAt(tree, 1), key.data(), &size) == 0) {
            key.resize(size);
            key.insert(key.begin(), i == 5 ? 0 : lead[i]);  // the last one: type found
            corpus.push_back(key);
        }
        DerFree(&tree);
    }
    robust::TargetOptions options;
    options.der = true;
    runner.Run(corpus, options);
}

TEST(Robustness, PrivateDerToKeyBlob)
{
    robust::Runner runner("private-der", [](const uint8_t* data, size_t size) {
        KeyBlob kb;
        memset(&kb, 0xCC, sizeof kb);
        if (PrivateDerToKeyBlob(data, static_cast<uint32_t>(size), &kb) != 0) {
            if (size > 0) {
                EXPECT_TRUE(IsZero(kb)) << "a refused key left the record filled";
            }
            return 0;
        }
        // The SM2 input is a bare private INTEGER without a public point, so the coordinates are
        // cleared and the writer has to manage without them. The single memset spans both arrays
        // and relies on y following x directly.
        if (kb.keyType == KEY_TYPE_SM2)
            memset(kb.sm2.x, 0, sizeof kb.sm2.x + sizeof kb.sm2.y);
        uint32_t need = 0;
        EXPECT_EQ(KeyBlobToPrivateDer(&kb, nullptr, &need), 0u) << "an accepted key does not write back";
        // As in WritesBack, one byte beyond the announced size serves as a guard.
        Bytes out(need + 1, 0xEE);
        uint32_t room = need;
        EXPECT_EQ(KeyBlobToPrivateDer(&kb, out.data(), &room), 0u);
        EXPECT_EQ(out[need], 0xEE);
        return 1;
    });
    std::vector<Bytes> corpus{KeyFixture(L"rsa1024.der"), KeyFixture(L"rsa_e3.der")};
    // Tag 02 and length 0x21 = 33: a zero byte that keeps the number positive, 0x80, then 31 bytes
    // of 0x5A. With the 2 header bytes that makes 35.
    Bytes sm2 = {0x02, 0x21, 0x00, 0x80};
    sm2.resize(35, 0x5A);
    corpus.push_back(sm2);
    robust::TargetOptions options;
    options.der = true;
    runner.Run(corpus, options);
}

TEST(Robustness, SigDerToRaw)
{
    robust::Runner runner("sig-der", [](const uint8_t* data, size_t size) {
        if (size < 1)
            return 0;
        // The first byte chooses the key type of the BIT STRING reading.
        static const KeyType kTypes[] = {KEY_TYPE_SM2, KEY_TYPE_ECC_P256, KEY_TYPE_ECC_P521,
                                         KEY_TYPE_ECC_SECP224K1, KEY_TYPE_RSA, KEY_TYPE_ECC_EXPLICIT};
        // As in the public key test, the modulo maps any byte to a type: 0 is SM2, 1 P-256, 2
        // P-521. Only the BIT STRING reading uses it; the other readers ignore it.
        const KeyType type = kTypes[data[0] % 6];
        const uint8_t* der = size > 1 ? data + 1 : nullptr;
        const uint32_t n = static_cast<uint32_t>(size - 1);
        int accepted = 0;
        uint32_t need = 0;
        if (SigDerToRaw(der, n, nullptr, &need) == 0) {
            Bytes raw(need + 1, 0xEE);
            uint32_t room = need;
            EXPECT_EQ(SigDerToRaw(der, n, raw.data(), &room), 0u);
            EXPECT_EQ(raw[need], 0xEE) << "written past the size";
            // Raw form is r and s in halves of equal width, so the size is even and has at least
            // one byte for each.
            EXPECT_TRUE(need >= 2 && need % 2 == 0 && need <= SIG_RAW_MAX) << need;
            // The same pair back through the DER form.
            Bytes again(SIG_RAW_MAX + 16);
            uint32_t derSize = static_cast<uint32_t>(again.size());
            EXPECT_EQ(SigRawToDer(raw.data(), need, again.data(), &derSize), 0u);
            Bytes back(need);
            uint32_t backSize = need;
            // DER drops leading zeros, so the half width is given explicitly: short numbers are
            // padded to need / 2 again and the bytes can be compared directly.
            EXPECT_EQ(SigDerToRawFixed(again.data(), derSize, need / 2, back.data(), &backSize), 0u);
            EXPECT_TRUE(memcmp(back.data(), raw.data(), need) == 0) << "another pair back";
            // Only this free reading decides the return value; the two readings below are checked
            // but do not change it.
            accepted = 1;
        }
        Bytes fixed(64, 0xEE);
        // The buffer has 64 bytes but is announced as 63, one less than an SM2 pair needs. A
        // well-formed pair must therefore be refused, with the needed 64 reported back.
        uint32_t fixedSize = 63;
        ClErrorCode r = SigDerToSm2Raw(der, n, fixed.data(), &fixedSize);
        if (r == CL_ERR_BUFFER_TOO_SMALL) {
            EXPECT_EQ(fixedSize, 64u);
            EXPECT_EQ(MemIsFilled(fixed.data(), 0xEE, 64), 0);
        }
        DerNode* bits = nullptr;
        if (DerNewBitString(der, n, &bits) == 0) {
            Bytes out(1100, 0xEE);
            // Only 1024 of the 1100 bytes are announced, so a write past the limit lands on the
            // checked byte at 1024 and still inside the buffer.
            uint32_t outSize = 1024;
            if (SigBitStringToRaw(bits, type, out.data(), &outSize) == 0) {
                EXPECT_LE(outSize, 1024u);
                EXPECT_EQ(out[1024], 0xEE);
            }
            // The node is freed whether or not its contents could be read as a signature.
            DerFree(&bits);
        }
        return accepted;
    });
    std::vector<Bytes> corpus;
    // An SM2-sized pair with r's top bit set and a 31-byte s, a P-521
    // pair, and OpenSSL's P-384 signature whose r is 24 bytes.
    Bytes sm2 = {0x00, 0x30, 0x44, 0x02, 0x21, 0x00, 0x80};
    sm2.resize(sm2.size() + 31, 0x11);
    sm2.insert(sm2.end(), {0x02, 0x1F});
    sm2.resize(sm2.size() + 31, 0x22);
    corpus.push_back(sm2);
    // Selector 2 is P-521. Two integers of 2 + 66 bytes make 136 = 0x88, which is over 127 and so
    // needs the long length form 81 88.
    Bytes p521 = {0x02, 0x30, 0x81, 0x88, 0x02, 0x42, 0x01};
    p521.resize(p521.size() + 65, 0x33);
    p521.insert(p521.end(), {0x02, 0x42, 0x00});
    p521.resize(p521.size() + 65, 0x44);
    corpus.push_back(p521);
    // The length 0x4d = 77 is 2 + 24 for r plus 2 + 49 for s, whose first byte is the sign zero.
    // The two numbers thus differ widely in length, 24 against 48 bytes, yet must fill halves of
    // equal width.
    corpus.push_back(robust::Bytes{0x01, 0x30, 0x4d, 0x02, 0x18, 0x38, 0x9c, 0xb2, 0x7e, 0x0b, 0xc8, 0xd2, 0x1f,
                                   0xa7, 0xe5, 0xf2, 0x4c, 0xb7, 0x4f, 0x58, 0x85, 0x13, 0x13, 0xe6, 0x96, 0x33,
                                   0x3a, 0xd6, 0x8b, 0x02, 0x31, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                   0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                   0xff, 0xff, 0xff, 0xff, 0xc7, 0x63, 0x4d, 0x81, 0xf4, 0x37, 0x2d, 0xdf, 0x58,
                                   0x1a, 0x0d, 0xb2, 0x48, 0xb0, 0xa7, 0x7a, 0xec, 0xec, 0x19, 0x6a, 0xcc, 0xc5,
                                   0x29, 0x70});
    robust::TargetOptions options;
    options.der = true;
    runner.Run(corpus, options);
}

}  // namespace
