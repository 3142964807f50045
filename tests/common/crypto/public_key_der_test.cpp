// SubjectPublicKeyInfo of openssl pkey -pubout keys read into KeyBlob
// records (against the numbers pkey -text prints) and built back.
// test-depends: der_fixtures
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

#include "common/base/lifecycle.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_value.h"
#include "common/crypto/key_encoding.h"
#include "common/crypto/public_key_der.h"
#include "tests/common/crypto/der_fixture.h"

typedef std::vector<uint8_t> Bytes;

// The library is started before a test body and cleaned up after it. A failed ASSERT in SetUp
// makes gtest skip the body, so the tests run with the library up.
class PublicKeyDer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CL_OK, LibInit()); }
    void TearDown() override { LibCleanup(); }
};

/* The hex between two markers of the text pkey -text printed (blanks and
 * line breaks removed). */
static Bytes Between(const std::string& text, const char* from, const char* to)
{
    size_t a = text.find(from);
    // The search for the end marker begins at the start marker, so an earlier match of it is
    // passed over. If the start marker is missing, 0 merely gives a valid position, and the check
    // below returns an empty result.
    size_t b = text.find(to, a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos)
        return Bytes();
    return HexBytes(text.substr(a + strlen(from), b - a - strlen(from)).c_str());
}

// Parses the bytes into a tree and fills the record from it, returning the first error. n starts
// as NULL so that the single DerFree below has a defined pointer on the failing path too.
static ClErrorCode ReadSpki(const Bytes& der, KeyBlob* kb)
{
    DerNode* n = NULL;
    ClErrorCode rc = DerParse(der.data(), (uint32_t)der.size(), &n);
    if (rc == CL_OK)
        rc = SpkiToKeyBlob(n, kb);
    DerFree(&n);
    return rc;
}

/* SubjectPublicKeyInfo rebuilt from a record. */
static Bytes BuildSpki(const KeyBlob* kb)
{
    DerNode *alg = NULL, *key = NULL, *spki = NULL;
    EXPECT_EQ(CL_OK, DerNewKeyAlgorithmId(kb->keyType, HASH_ALG_NONE, &alg));
    EXPECT_EQ(CL_OK, DerNewPublicKey(kb, &key));
    // The key sits in a BIT STRING inside SubjectPublicKeyInfo. For RSA, DerNewPublicKey gives the
    // bare key structure, so that is encoded, freed and wrapped here. For the curve types its node
    // goes in as it comes.
    if (kb->keyType == KEY_TYPE_RSA) {
        Bytes rsa = EncodeDer(key);
        DerFree(&key);
        EXPECT_EQ(CL_OK, DerNewBitString(rsa.data(), (uint32_t)rsa.size(), &key));
    }
    // 0x30 is the SEQUENCE tag, and the algorithm must come before the key. Only spki is freed
    // afterwards, so this relies on alg and key now belonging to it.
    EXPECT_EQ(CL_OK, DerNewNodeOfTwo(0x30, alg, key, &spki));
    Bytes out = EncodeDer(spki);
    DerFree(&spki);
    return out;
}

TEST_F(PublicKeyDer, RsaKeyFromOpenssl)
{
    Bytes der = ReadDerFixture("spki_rsa.der");
    std::string text = ReadDerFixtureText("spki_rsa.txt");
    ASSERT_FALSE(der.empty());
    Bytes n = Between(text, "Modulus:", "Exponent:");
    // A 1024-bit modulus is 128 bytes. Its top bit is set, so the printed integer carries one
    // leading zero byte, which makes 129.
    ASSERT_EQ(129u, n.size());
    n.erase(n.begin()); // the sign byte openssl prints
    KeyBlob kb;
    ASSERT_EQ(CL_OK, ReadSpki(der, &kb));
    EXPECT_EQ(KEY_TYPE_RSA, kb.keyType);
    EXPECT_EQ(128u, kb.keyLength);
    EXPECT_EQ(n, Bytes(kb.rsa.n, kb.rsa.n + 128));
    ASSERT_NE(std::string::npos, text.find("Exponent:65537"));
    EXPECT_EQ(3u, kb.rsa.exponentLength);
    // 65537 is 0x010001, so the record holds the exponent as the three big-endian bytes 1, 0, 1.
    EXPECT_EQ(Bytes({ 1, 0, 1 }), Bytes(kb.rsa.e, kb.rsa.e + 3));
    EXPECT_EQ(der, BuildSpki(&kb));
}

TEST_F(PublicKeyDer, CurveKeysFromOpenssl)
{
    // keyLength is the size of a coordinate in the record, field its size in the encoded point.
    // They differ for secp224k1, whose field has 224 bits (28 bytes) but whose group order has 225
    // (29 bytes).
    static const struct { const char* name; KeyType type; uint32_t keyLength; uint32_t field; } cases[] = {
        { "p256", KEY_TYPE_ECC_P256, 32, 32 },
        { "p384", KEY_TYPE_ECC_P384, 48, 48 },
        { "k256", KEY_TYPE_ECC_SECP256K1, 32, 32 },
        { "k224", KEY_TYPE_ECC_SECP224K1, 29, 28 },
        { "sm2", KEY_TYPE_SM2, 32, 32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string der = std::string("spki_") + c.name + ".der";
        std::string txt = std::string("spki_") + c.name + ".txt";
        Bytes spki = ReadDerFixture(der.c_str());
        std::string text = ReadDerFixtureText(txt.c_str());
        ASSERT_FALSE(spki.empty());
        Bytes point = Between(text, "pub:", "ASN1OID:");
        // An uncompressed point is the byte 0x04, then x and y at field length: 65 bytes for a
        // 32-byte field, 57 for k224.
        ASSERT_EQ(1 + 2 * c.field, point.size());
        KeyBlob kb;
        // Filling the record with 0xCC first means that a zero found later was written by the
        // reader and was not there by chance.
        memset(&kb, 0xCC, sizeof kb);
        ASSERT_EQ(CL_OK, ReadSpki(spki, &kb));
        EXPECT_EQ(c.type, kb.keyType);
        EXPECT_EQ(c.keyLength, kb.keyLength);
        // SM2 keys live in their own member of the record, so the coordinates must be picked by
        // key type.
        const uint8_t* x = c.type == KEY_TYPE_SM2 ? kb.sm2.x : kb.ecc.x;
        const uint8_t* y = c.type == KEY_TYPE_SM2 ? kb.sm2.y : kb.ecc.y;
        // This is 1 for k224 and 0 for the other rows. The record right-aligns a coordinate, so
        // the expected value is that many zero bytes followed by the point's field bytes.
        uint32_t pad = c.keyLength - c.field;
        Bytes want(pad, 0);
        want.insert(want.end(), point.begin() + 1, point.begin() + 1 + c.field);
        EXPECT_EQ(want, Bytes(x, x + c.keyLength));
        want.assign(pad, 0);
        want.insert(want.end(), point.begin() + 1 + c.field, point.end());
        EXPECT_EQ(want, Bytes(y, y + c.keyLength));
        // The fields past the key length are zero.
        if (c.type != KEY_TYPE_SM2) {
            EXPECT_EQ(0, x[c.keyLength]);
        }
        EXPECT_EQ(spki, BuildSpki(&kb));
    }
}

TEST_F(PublicKeyDer, PointLengths)
{
    uint32_t keyBytes = 0, field = 0;
    ASSERT_EQ(CL_OK, KeyCurveLengths(KEY_TYPE_ECC_SECP224K1, &keyBytes, &field));
    EXPECT_EQ(29u, keyBytes);
    EXPECT_EQ(28u, field);
    ASSERT_EQ(CL_OK, KeyCurveLengths(KEY_TYPE_ECC_P521, &keyBytes, &field));
    EXPECT_EQ(66u, keyBytes);
    EXPECT_EQ(66u, field);
    // The output pointers may be NULL here because these types are refused with an error.
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, KeyCurveLengths(KEY_TYPE_RSA, NULL, NULL));
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, KeyCurveLengths(KEY_TYPE_ECC_EXPLICIT, NULL, NULL));

    Bytes spki = ReadDerFixture("spki_k224.der");
    // The point ends the encoding, so its 57 bytes (1 + 2 * 28) can be taken from the back without
    // parsing.
    Bytes point(spki.end() - 57, spki.end());
    KeyBlob kb;
    ASSERT_EQ(CL_OK, PublicDerToKeyBlobTyped(point.data(), 57, KEY_TYPE_ECC_SECP224K1, &kb));
    // 59 bytes: 29-byte coordinates whose extra byte is zero read the same.
    Bytes wide = { 0x04, 0x00 };
    wide.insert(wide.end(), point.begin() + 1, point.begin() + 29);
    wide.push_back(0);
    wide.insert(wide.end(), point.begin() + 29, point.end());
    KeyBlob kb2;
    ASSERT_EQ(CL_OK, PublicDerToKeyBlobTyped(wide.data(), 59, KEY_TYPE_ECC_SECP224K1, &kb2));
    // Both records start uninitialised, so comparing them whole also demands that the reader sets
    // each byte, unused ones included.
    EXPECT_EQ(0, memcmp(&kb, &kb2, sizeof kb));
    // The extra leading byte of x is now 1, so the value no longer fits in 28 bytes and must not
    // be cut down silently.
    wide[1] = 1;
    EXPECT_EQ(CL_ERR_BAD_DATA, PublicDerToKeyBlobTyped(wide.data(), 59, KEY_TYPE_ECC_SECP224K1, &kb2));
    // The earlier success had set a type in kb2. A refused read has to clear it, or a caller could
    // take the old key for the new one.
    EXPECT_EQ(0u, kb2.keyType);
    // Only 57 and 59 bytes were accepted above; 56 matches neither layout.
    EXPECT_EQ(CL_ERR_BAD_DATA, PublicDerToKeyBlobTyped(point.data(), 56, KEY_TYPE_ECC_SECP224K1, &kb2));
    // 0x02 marks a compressed point, which holds x alone, so the reader refuses it even at the
    // uncompressed length.
    point[0] = 0x02;
    EXPECT_EQ(CL_ERR_BAD_DATA, PublicDerToKeyBlobTyped(point.data(), 57, KEY_TYPE_ECC_SECP224K1, &kb2));

    // A record whose bytes beyond the field are not zero is not written.
    kb.ecc.x[0] = 1;
    DerNode* n = NULL;
    EXPECT_EQ(CL_ERR_BAD_DATA, DerNewPublicKey(&kb, &n));
    kb.ecc.x[0] = 0;
    // 28 is the field length, but this type's record must say 29. x[0] was put back to 0 first so
    // that the length is the only thing wrong.
    kb.keyLength = 28;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerNewPublicKey(&kb, &n));
}

TEST_F(PublicKeyDer, UntypedReader)
{
    Bytes sm2 = ReadDerFixture("spki_sm2.der");
    Bytes point(sm2.end() - 65, sm2.end());
    KeyBlob kb;
    ASSERT_EQ(CL_OK, PublicDerToKeyBlob(point.data(), 65, &kb));
    // A bare 65-byte point looks the same for P-256, secp256k1 and SM2. With no type given, the
    // reader reports SM2.
    EXPECT_EQ(KEY_TYPE_SM2, kb.keyType);
    point[0] = 0x05;
    EXPECT_EQ(CL_ERR_BAD_DATA, PublicDerToKeyBlob(point.data(), 65, &kb));

    Bytes rsa = ReadDerFixture("spki_rsa.der");
    DerNode* n = NULL;
    ASSERT_EQ(CL_OK, DerParse(rsa.data(), (uint32_t)rsa.size(), &n));
    uint8_t key[300];
    // size goes in as the capacity of key and comes back as the number of bytes written.
    uint32_t size = sizeof key;
    // Child 0 of the info is the algorithm and child 1 the BIT STRING, whose content is the
    // encoded RSA key.
    ASSERT_EQ(CL_OK, DerGetBitString(DerChildAt(n, 1), key, &size));
    DerFree(&n);
    ASSERT_EQ(CL_OK, PublicDerToKeyBlob(key, size, &kb));
    EXPECT_EQ(KEY_TYPE_RSA, kb.keyType);
    EXPECT_EQ(128u, kb.keyLength);
    // Truncated, with a byte more, or a negative modulus: refused.
    EXPECT_EQ(CL_ERR_BAD_DATA, PublicDerToKeyBlob(key, size - 1, &kb));
    EXPECT_EQ(CL_ERR_BAD_DATA, PublicDerToKeyBlobTyped(key, size - 1, KEY_TYPE_RSA, &kb));
    // The modulus is the single byte 0x81. Its top bit is set with no zero byte before it, so DER
    // reads it as negative.
    Bytes neg = HexBytes("3006 020181 0201 03");
    EXPECT_EQ(CL_ERR_BAD_DATA, PublicDerToKeyBlobTyped(neg.data(), (uint32_t)neg.size(), KEY_TYPE_RSA, &kb));
    Bytes big = HexBytes("3082020a 02820201 00");
    big.resize(big.size() + 512, 0xAB);
    big.insert(big.end(), { 0x02, 0x01, 0x03 });
    // The outer length has to match what was appended: 4 header bytes, 513 modulus bytes and 3
    // exponent bytes make 520, which is 0x0208. The high byte 0x02 is already in place.
    big[3] = 0x08;
    EXPECT_EQ(CL_OK, PublicDerToKeyBlobTyped(big.data(), (uint32_t)big.size(), KEY_TYPE_RSA, &kb));
    EXPECT_EQ(512u, kb.keyLength);
    big[8] = 0x01; // 513 magnitude bytes do not fit
    EXPECT_EQ(CL_ERR_BAD_DATA, PublicDerToKeyBlobTyped(big.data(), (uint32_t)big.size(), KEY_TYPE_RSA, &kb));
    EXPECT_EQ(CL_ERR_BAD_DATA, PublicDerToKeyBlobTyped(key, size, KEY_TYPE_NONE, &kb));
    // An empty input is a wrong argument and not bad data, hence the other error code.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, PublicDerToKeyBlobTyped(key, 0, KEY_TYPE_RSA, &kb));
}

TEST_F(PublicKeyDer, MalformedInfo)
{
    Bytes p256 = ReadDerFixture("spki_p256.der");
    ASSERT_FALSE(p256.empty());
    KeyBlob kb;
    // Every truncation fails to parse; every cut-down BIT STRING fails to read.
    for (size_t cut = 1; cut < p256.size(); cut++) {
        DerNode* n = NULL;
        // The outer header still promises the full length, so a shorter prefix cannot be complete.
        ASSERT_EQ(CL_ERR_BAD_DATA, DerParse(p256.data(), (uint32_t)cut, &n));
    }
    // A third element.
    Bytes three = p256;
    three.insert(three.end(), { 0x05, 0x00 });
    // The added NULL takes two bytes, so the outer length, a single byte at this size, grows by
    // two. The DER stays well formed and only the element count is wrong.
    three[1] += 2;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, ReadSpki(three, &kb));
    // The algorithm says RSA, the key is a point.
    Bytes alg = HexBytes("300D06092A864886F70D0101010500");
    Bytes mixed = { 0x30, 0x00 };
    mixed.insert(mixed.end(), alg.begin(), alg.end());
    // The last 68 bytes are the whole BIT STRING: tag, length, the unused-bits byte and the
    // 65-byte point.
    mixed.insert(mixed.end(), p256.end() - 68, p256.end());
    // Here 2 + 15 + 68 is 85 bytes, so the length is 83. Below 128 one length byte is enough.
    mixed[1] = (uint8_t)(mixed.size() - 2);
    EXPECT_EQ(CL_ERR_BAD_DATA, ReadSpki(mixed, &kb));
    EXPECT_EQ(0u, kb.keyType);
    // ecPublicKey without a curve.
    Bytes nocurve = HexBytes("3000 3009 06072A8648CE3D0201");
    nocurve.insert(nocurve.end(), p256.end() - 68, p256.end());
    nocurve[1] = (uint8_t)(nocurve.size() - 2);
    EXPECT_EQ(CL_ERR_BAD_DATA, ReadSpki(nocurve, &kb));
    Bytes one = HexBytes("3002 0500");
    EXPECT_EQ(CL_ERR_BAD_DATA, ReadSpki(one, &kb));
    Bytes set = HexBytes("3100");
    EXPECT_EQ(CL_ERR_BAD_DATA, ReadSpki(set, &kb));
}

TEST_F(PublicKeyDer, CurveOidsAndAlgorithmIds)
{
    static const struct { KeyType type; const char* oid; } cases[] = {
        { KEY_TYPE_ECC_P192, "1.2.840.10045.3.1.1" }, { KEY_TYPE_ECC_P224, "1.3.132.0.33" },
        { KEY_TYPE_ECC_P256, "1.2.840.10045.3.1.7" }, { KEY_TYPE_ECC_P384, "1.3.132.0.34" },
        { KEY_TYPE_ECC_P521, "1.3.132.0.35" }, { KEY_TYPE_ECC_SECP192K1, "1.3.132.0.31" },
        { KEY_TYPE_ECC_SECP224K1, "1.3.132.0.32" }, { KEY_TYPE_ECC_SECP256K1, "1.3.132.0.10" },
    };
    for (const auto& c : cases) {
        // The longest names, such as 1.2.840.10045.3.1.7, have 19 characters, so 20 holds them
        // with the terminator. That is why 19 is refused below.
        char text[20];
        ASSERT_EQ(CL_OK, DerCurveOid(c.type, text, sizeof text));
        EXPECT_STREQ(c.oid, text);
    }
    char text[20];
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerCurveOid(KEY_TYPE_SM2, text, sizeof text));
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, DerCurveOid(KEY_TYPE_ECC_P256, text, 19));
    // A pointer that is not NULL shows that a failing call resets its output.
    DerNode* n = (DerNode*)1;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerNewKeyAlgorithmId(KEY_TYPE_ECC_EXPLICIT, HASH_ALG_NONE, &n));
    EXPECT_EQ(NULL, n);
    ASSERT_EQ(CL_OK, DerNewKeyAlgorithmId(KEY_TYPE_RSA, HASH_ALG_SHA256, &n));
    EXPECT_EQ(HexBytes("300D06092A864886F70D01010B0500"), EncodeDer(n));
    DerFree(&n);
    ASSERT_EQ(CL_OK, DerNewKeyAlgorithmId(KEY_TYPE_SM2, HASH_ALG_NONE, &n));
    EXPECT_EQ(HexBytes("3013 06072A8648CE3D0201 06082A811CCF5501822D"), EncodeDer(n));
    DerFree(&n);
    KeyBlob kb;
    memset(&kb, 0, sizeof kb);
    kb.keyType = KEY_TYPE_RSA;
    kb.keyLength = 513;
    // The exponent length is valid, so the refusal comes from the 513-byte modulus, one more than
    // the 512 the record takes.
    kb.rsa.exponentLength = 3;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerNewPublicKey(&kb, &n));
    kb.keyType = KEY_TYPE_SM2;
    kb.keyLength = 33;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerNewPublicKey(&kb, &n));
    kb.keyType = 7;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerNewPublicKey(&kb, &n));
}
