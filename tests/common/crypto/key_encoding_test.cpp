// Keys between KeyBlob records and DER: host openssl fixtures read right
// (SubjectPublicKeyInfo of RSA, SM2, P-256, secp224k1; PKCS#1 private
// keys), what the library writes parses with OpenSSL in the same process,
// truncated input and inflated lengths refused.
// test-depends: der_fixtures key_fixtures
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/rsa.h>

#include "common/base/bytes.h"
#include "common/base/lifecycle.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_value.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/key_encoding.h"
#include "common/crypto/public_key_der.h"
#include "tests/common/crypto/der_fixture.h"

namespace {

// Pushes keys through the encoders and readers in both directions and compares the result with a
// second opinion: the tree-based reader, OpenSSL's own parser, or the original DER bytes. The
// small helpers turn BIGNUMs, record fields and encoded keys into byte vectors, so that a mismatch
// prints as a plain vector comparison. The failure half of the tests fills a record with junk
// first, feeds damaged input, and then requires an all-zero record. The fixture starts the library
// before a test body and shuts it down afterwards, so key generation and signing must stay inside
// TEST_F.
typedef std::vector<uint8_t> Bytes;

class KeyEncoding : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a library
    // that did not start.
    void SetUp() override { ASSERT_EQ(CL_OK, LibInit()); }
    void TearDown() override { LibCleanup(); }
};

// Climbs out of the DER fixture directory into its sibling for keys. The joined string is a
// temporary that lives until the call returns, which is long enough for c_str().
Bytes KeyFixture(const std::string& name) { return ReadDerFixture(("..\\keys\\" + name).c_str()); }

// Gives the shortest big-endian form, without leading zeros. It suits values that fill their
// field, such as a modulus, or that are stored with their own length, such as e.
Bytes Bn(const BIGNUM* b)
{
    Bytes out(BN_num_bytes(b));
    BN_bn2bin(b, out.data());
    return out;
}

Bytes Field(const uint8_t* f, uint32_t n) { return Bytes(f, f + n); }

// Left-pads with zeros to n bytes. A private exponent or CRT value can be shorter than its
// fixed-width field: a 127-byte d in a 128-byte key must compare as 00 followed by the 127 bytes.
Bytes Padded(const BIGNUM* b, uint32_t n)
{
    Bytes out(n);
    BN_bn2binpad(b, out.data(), (int)n);
    return out;
}

// Asks for the size with a null buffer, then encodes into exactly that many bytes, so a size query
// that answers too low fails the second call. EXPECT is used because gtest's ASSERT macros need a
// function returning void.
Bytes PublicDer(const KeyBlob& kb)
{
    uint32_t n = 0;
    EXPECT_EQ(CL_OK, KeyBlobToPublicDer(&kb, nullptr, &n));
    Bytes out(n);
    EXPECT_EQ(CL_OK, KeyBlobToPublicDer(&kb, out.data(), &n));
    return out;
}

// Same two-step protocol as PublicDer, for the private encoding.
Bytes PrivateDer(const KeyBlob& kb)
{
    uint32_t n = 0;
    EXPECT_EQ(CL_OK, KeyBlobToPrivateDer(&kb, nullptr, &n));
    Bytes out(n);
    EXPECT_EQ(CL_OK, KeyBlobToPrivateDer(&kb, out.data(), &n));
    return out;
}

TEST_F(KeyEncoding, SpkiFixturesReadAsTheTreeReaderReadsThem)
{
    struct {
        const char* file;
        KeyType type;
        uint32_t keyLength;
        // 0 skips the size check, for RSA, whose key is a DER structure and not a point. Otherwise
        // it is 1 + 2 * coordinate size: 65 for 32 bytes, 97 for 48. secp224k1 is the odd one:
        // keyLength is 29, yet the point is 1 + 2 * 28 = 57.
        uint32_t pointLength;
    } cases[] = {{"spki_rsa.der", KEY_TYPE_RSA, 128, 0},
                 {"spki_sm2.der", KEY_TYPE_SM2, 32, 65},
                 {"spki_p256.der", KEY_TYPE_ECC_P256, 32, 65},
                 {"spki_p384.der", KEY_TYPE_ECC_P384, 48, 97},
                 {"spki_k224.der", KEY_TYPE_ECC_SECP224K1, 29, 57},
                 {"spki_k256.der", KEY_TYPE_ECC_SECP256K1, 32, 65}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes der = ReadDerFixture(c.file);
        ASSERT_FALSE(der.empty());
        KeyBlob flat, tree;
        // The junk matters for the memcmp below: a byte the flat reader forgot to set would stay
        // 0xCC and differ from the tree reader's record.
        memset(&flat, 0xCC, sizeof flat);
        ASSERT_EQ(CL_OK, SpkiDerToKeyBlob(der.data(), (uint32_t)der.size(), &flat));
        EXPECT_EQ(c.type, flat.keyType);
        EXPECT_EQ(c.keyLength, flat.keyLength);
        DerNode* node = nullptr;
        ASSERT_EQ(CL_OK, DerParse(der.data(), (uint32_t)der.size(), &node));
        ASSERT_EQ(CL_OK, SpkiToKeyBlob(node, &tree));
        EXPECT_EQ(0, memcmp(&flat, &tree, sizeof flat));
        KeyType t = 0;
        EXPECT_EQ(CL_OK, AlgorithmIdToKeyType(DerChildAt(node, 0), &t));
        EXPECT_EQ(c.type, t);
        // The key written back is the BIT STRING's content.
        Bytes key(2048);
        // Goes in as the capacity and comes back as the number of key bytes, to which the vector
        // is then cut.
        uint32_t keyLength = (uint32_t)key.size();
        ASSERT_EQ(CL_OK, DerGetBitString(DerChildAt(node, 1), key.data(), &keyLength));
        key.resize(keyLength);
        EXPECT_EQ(key, PublicDer(flat));
        if (c.pointLength) {
            EXPECT_EQ(c.pointLength, key.size());
        }
        DerFree(&node);

        // Every truncation is refused and leaves the record clear.
        KeyBlob zero;
        memset(&zero, 0, sizeof zero);
        // Any error code is accepted here, since only the refusal is the rule. The cut of 0 bytes
        // is left out.
        for (size_t cut = 1; cut < der.size(); ++cut) {
            // Refilled on each pass, otherwise the zeros left by the previous refusal would hide a
            // reader that returns early without clearing.
            memset(&flat, 0xCC, sizeof flat);
            ASSERT_NE(CL_OK, SpkiDerToKeyBlob(der.data(), (uint32_t)cut, &flat)) << cut;
            ASSERT_EQ(0, memcmp(&flat, &zero, sizeof flat)) << cut;
        }
    }
}

TEST_F(KeyEncoding, Secp224k1PointsHaveFieldLengthCoordinates)
{
    KeyBlob kb;
    memset(&kb, 0, sizeof kb);
    kb.keyType = KEY_TYPE_ECC_SECP224K1;
    ASSERT_EQ(CL_OK, AsymKeyGen(&kb));
    // The record was zeroed and only the type set, so the 29 comes from key generation. The order
    // of secp224k1 has 225 bits and needs 29 bytes, while a coordinate needs 28.
    ASSERT_EQ(29u, kb.keyLength);
    Bytes point = PublicDer(kb);
    ASSERT_EQ(57u, point.size());
    // OpenSSL reads it as a point of the curve.
    EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_secp224k1);
    EC_POINT* p = EC_POINT_new(g);
    EXPECT_EQ(1, EC_POINT_oct2point(g, p, point.data(), point.size(), nullptr));
    EC_POINT_free(p);
    EC_GROUP_free(g);
    // Read back from 57 bytes and from 59 whose extra bytes are zero.
    KeyBlob back;
    // A bare point does not name its curve, so the typed reader is told the key type.
    ASSERT_EQ(CL_OK, PublicDerToKeyBlobTyped(point.data(), 57, kb.keyType, &back));
    // Compares 256 bytes, well past the 29 in use. The record was not initialised, so the reader
    // itself must have cleared the tail.
    EXPECT_EQ(0, memcmp(back.ecc.x, kb.ecc.x, 256));
    EXPECT_EQ(0, memcmp(back.ecc.y, kb.ecc.y, 256));
    // Layout of the 59 bytes: 04 at index 0, X at 1 to 29, Y at 30 to 58. Both coordinates are
    // right-aligned, so index 1 and index 30 hold their zero padding bytes.
    Bytes wide = {4};
    wide.insert(wide.end(), kb.ecc.x, kb.ecc.x + 29);
    wide.insert(wide.end(), kb.ecc.y, kb.ecc.y + 29);
    ASSERT_EQ(CL_OK, PublicDerToKeyBlobTyped(wide.data(), 59, kb.keyType, &back));
    EXPECT_EQ(0, memcmp(back.ecc.x, kb.ecc.x, 256));
    wide[30] = 1;  // the extra byte of Y
    EXPECT_EQ(CL_ERR_BAD_DATA, PublicDerToKeyBlobTyped(wide.data(), 59, kb.keyType, &back));
    // A record whose extra byte is not zero is not written.
    kb.ecc.x[0] = 1;
    // More than the 57 bytes needed, so the refusal cannot come from a short buffer.
    uint32_t n = 100;
    EXPECT_EQ(CL_ERR_BAD_DATA, KeyBlobToPublicDer(&kb, point.data(), &n));
}

TEST_F(KeyEncoding, PublicKeysRoundTripThroughOpenssl)
{
    KeyBlob kb;
    memset(&kb, 0, sizeof kb);
    kb.keyType = KEY_TYPE_RSA;
    kb.keyLength = 256;
    ASSERT_EQ(CL_OK, AsymKeyGen(&kb));
    Bytes der = PublicDer(kb);
    const unsigned char* p = der.data();
    RSA* rsa = d2i_RSAPublicKey(nullptr, &p, (long)der.size());
    ASSERT_NE(nullptr, rsa);
    // d2i moves p past what it consumed. Ending exactly at the end of the vector shows there are
    // no trailing bytes.
    EXPECT_EQ(p, der.data() + der.size());
    // Bn drops leading zeros, so equality also proves that the modulus uses its full 256 bytes.
    EXPECT_EQ(Field(kb.rsa.n, 256), Bn(RSA_get0_n(rsa)));
    EXPECT_EQ(65537u, BN_get_word(RSA_get0_e(rsa)));
    RSA_free(rsa);
    KeyBlob back;
    ASSERT_EQ(CL_OK, PublicDerToKeyBlob(der.data(), (uint32_t)der.size(), &back));
    EXPECT_EQ(256u, back.keyLength);
    // 65537 is 01 00 01. The exponent is stored from the start of its field with its own length,
    // not right-aligned.
    EXPECT_EQ(3u, back.rsa.exponentLength);
    EXPECT_EQ(Bytes({1, 0, 1}), Field(back.rsa.e, 3));
    EXPECT_EQ(Field(kb.rsa.n, 256), Field(back.rsa.n, 256));

    // SM2: 65 bytes that OpenSSL reads as a point.
    KeyBlob sm2;
    memset(&sm2, 0, sizeof sm2);
    sm2.keyType = KEY_TYPE_SM2;
    sm2.keyLength = 32;
    ASSERT_EQ(CL_OK, AsymKeyGen(&sm2));
    Bytes point = PublicDer(sm2);
    ASSERT_EQ(65u, point.size());
    EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_sm2);
    EC_POINT* pt = EC_POINT_new(g);
    EXPECT_EQ(1, EC_POINT_oct2point(g, pt, point.data(), point.size(), nullptr));
    EC_POINT_free(pt);
    EC_GROUP_free(g);

    // Types and lengths refused.
    KeyBlob none;
    memset(&none, 0, sizeof none);
    uint32_t n = 0;
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, KeyBlobToPublicDer(&none, nullptr, &n));
    none.keyType = 5;
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, KeyBlobToPublicDer(&none, nullptr, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, KeyBlobToPublicDer(nullptr, nullptr, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, KeyBlobToPublicDer(&kb, nullptr, nullptr));
    // 513 is one byte past a 4096-bit key, and 0x10000 would turn into 0 if it were narrowed to 16
    // bits. Each value goes into a fresh copy of a good record, so only one length is wrong at a
    // time.
    for (uint32_t bad : {0u, 513u, 0x10000u}) {
        KeyBlob r = kb;
        r.keyLength = bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, KeyBlobToPublicDer(&r, nullptr, &n)) << bad;
        r = kb;
        r.rsa.exponentLength = bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, KeyBlobToPublicDer(&r, nullptr, &n)) << bad;
        r = sm2;
        r.keyLength = bad;
        EXPECT_EQ(CL_ERR_INVALID_PARAM, KeyBlobToPublicDer(&r, nullptr, &n)) << bad;
    }
    // Short buffer: the needed size back, nothing written.
    Bytes buf(64, 0xEE);
    // One byte less than the 65 of an SM2 point.
    n = 64;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, KeyBlobToPublicDer(&sm2, buf.data(), &n));
    EXPECT_EQ(65u, n);
    // MemIsFilled returns 0 when the whole range holds the given byte, in the style of memcmp.
    EXPECT_EQ(0, MemIsFilled(buf.data(), 0xEE, 64));
}

TEST_F(KeyEncoding, RsaPrivateKeyFixtures)
{
    for (const char* name : {"rsa1024.der", "rsa2048.der", "rsa_e3.der"}) {
        SCOPED_TRACE(name);
        Bytes der = KeyFixture(name);
        ASSERT_FALSE(der.empty());
        const unsigned char* p = der.data();
        RSA* rsa = d2i_RSAPrivateKey(nullptr, &p, (long)der.size());
        ASSERT_NE(nullptr, rsa);
        // The get0 calls lend pointers into rsa. They must not be freed and end with RSA_free
        // below, which therefore comes after the last comparison and the signature check.
        const BIGNUM *n, *e, *d, *pp, *q, *dp, *dq, *qi;
        RSA_get0_key(rsa, &n, &e, &d);
        RSA_get0_factors(rsa, &pp, &q);
        RSA_get0_crt_params(rsa, &dp, &dq, &qi);
        KeyBlob kb;
        memset(&kb, 0, sizeof kb);
        ASSERT_EQ(CL_OK, PrivateDerToKeyBlob(der.data(), (uint32_t)der.size(), &kb));
        // The primes and CRT values take half the modulus length: for a 1024-bit key kl is 128 and
        // h is 64.
        const uint32_t kl = (uint32_t)BN_num_bytes(n), h = kl / 2;
        EXPECT_EQ(KEY_TYPE_RSA, kb.keyType);
        EXPECT_EQ(kl, kb.keyLength);
        EXPECT_EQ(Bn(e), Field(kb.rsa.e, kb.rsa.exponentLength));
        EXPECT_EQ(Bn(n), Field(kb.rsa.n, kl));
        EXPECT_EQ(Padded(d, kl), Field(kb.rsa.d, kl));
        EXPECT_EQ(Padded(pp, h), Field(kb.rsa.p, h));
        EXPECT_EQ(Padded(q, h), Field(kb.rsa.q, h));
        EXPECT_EQ(Padded(dp, h), Field(kb.rsa.dP, h));
        EXPECT_EQ(Padded(dq, h), Field(kb.rsa.dQ, h));
        EXPECT_EQ(Padded(qi, h), Field(kb.rsa.qInv, h));
        // Written back: the same DER as the tool's.
        EXPECT_EQ(der, PrivateDer(kb));
        // The key works: a signature OpenSSL checks.
        const uint8_t msg[] = "signed with a fixture key";
        Bytes sig(kl);
        uint32_t sl = kl;
        ASSERT_EQ(CL_OK, AsymSign(&kb, HASH_ALG_SHA256, msg, sizeof msg, sig.data(), &sl));
        uint8_t digest[32];
        // RSA_verify takes the digest and not the message, while AsymSign is given the message
        // itself.
        HashData(HASH_ALG_SHA256, msg, sizeof msg, digest);
        EXPECT_EQ(1, RSA_verify(NID_sha256, digest, 32, sig.data(), kl, rsa));
        RSA_free(rsa);

        // Truncations and inflated lengths refused, the record wiped.
        for (size_t cut = 1; cut < der.size(); cut += (cut < 40 ? 1 : 37)) {
            memset(&kb, 0xCC, sizeof kb);
            ASSERT_EQ(CL_ERR_BAD_DATA, PrivateDerToKeyBlob(der.data(), (uint32_t)cut, &kb)) << cut;
            ASSERT_EQ(0, MemIsFilled(&kb, 0, sizeof kb)) << cut;
        }
        Bytes inflated = der;
        // The length of n (at offset 7: 30 82 LL LL 02 01 00 02 ..).
        ASSERT_EQ(0x02, inflated[7]);
        // 0x84 announces four length bytes, so the bytes behind it become the length. For a
        // 2048-bit n they are 01 01 00 and the top modulus byte, which makes more than 16 million,
        // far past the end of the input.
        inflated[8] = 0x84;
        memset(&kb, 0xCC, sizeof kb);
        EXPECT_EQ(CL_ERR_BAD_DATA, PrivateDerToKeyBlob(inflated.data(), (uint32_t)inflated.size(), &kb));
        EXPECT_EQ(0, MemIsFilled(&kb, 0, sizeof kb));
    }
}

TEST_F(KeyEncoding, MultiPrimeKeysAreRefused)
{
    Bytes der = KeyFixture("rsa3p.der");
    ASSERT_FALSE(der.empty());
    // The version byte sits at offset 6, after 30 82 LL LL 02 01. Checking it first ties the
    // refusal below to a multi-prime key and not to some other damage in the fixture.
    ASSERT_EQ(0x01, der[6]) << "version 1";
    KeyBlob kb;
    memset(&kb, 0, sizeof kb);
    EXPECT_EQ(CL_ERR_BAD_DATA, PrivateDerToKeyBlob(der.data(), (uint32_t)der.size(), &kb));
    EXPECT_EQ(0, MemIsFilled(&kb, 0, sizeof kb));
}

TEST_F(KeyEncoding, GeneratedRsaPrivateKeyRoundTrips)
{
    KeyBlob kb;
    memset(&kb, 0, sizeof kb);
    kb.keyType = KEY_TYPE_RSA;
    kb.keyLength = 128;
    ASSERT_EQ(CL_OK, AsymKeyGen(&kb));
    Bytes der = PrivateDer(kb);
    const unsigned char* p = der.data();
    RSA* rsa = d2i_RSAPrivateKey(nullptr, &p, (long)der.size());
    ASSERT_NE(nullptr, rsa);
    // Goes beyond parsing: OpenSSL tests the primes, their product and the exponent relation.
    EXPECT_EQ(1, RSA_check_key(rsa));
    RSA_free(rsa);
    KeyBlob back;
    memset(&back, 0, sizeof back);
    ASSERT_EQ(CL_OK, PrivateDerToKeyBlob(der.data(), (uint32_t)der.size(), &back));
    EXPECT_EQ(3u, back.rsa.exponentLength);
    // The key uses 128 bytes of d, but 512 are compared, so unused bytes must agree as well.
    EXPECT_EQ(0, memcmp(back.rsa.d, kb.rsa.d, 512));
    // Reads 1280 bytes from p onwards and so runs into the fields behind it. This depends on the
    // member layout of the record; moving members changes what is compared.
    EXPECT_EQ(0, memcmp(back.rsa.p, kb.rsa.p, 256 * 5));
}

TEST_F(KeyEncoding, Sm2PrivateInteger)
{
    KeyBlob kb;
    memset(&kb, 0, sizeof kb);
    kb.keyType = KEY_TYPE_SM2;
    kb.keyLength = 32;
    ASSERT_EQ(CL_OK, AsymKeyGen(&kb));
    // Without the extra 00 the INTEGER would be negative. The total is 2 header bytes + 1 + 32 =
    // 35. The changed d no longer belongs to the generated point, which does not matter for
    // encoding.
    kb.sm2.d[0] = 0x80;  // top bit set: 02 21 00 ..
    Bytes der = PrivateDer(kb);
    ASSERT_EQ(35u, der.size());
    EXPECT_EQ(Bytes({0x02, 0x21, 0x00, 0x80}), Bytes(der.begin(), der.begin() + 4));
    KeyBlob back;
    memset(&back, 0, sizeof back);
    ASSERT_EQ(CL_OK, PrivateDerToKeyBlob(der.data(), (uint32_t)der.size(), &back));
    EXPECT_EQ(0, memcmp(back.sm2.d, kb.sm2.d, 32));
    // A short d in a record that held another: no stale bytes before it.
    KeyBlob stale = kb;
    const uint8_t shortD[] = {0x02, 0x02, 0x12, 0x34};
    ASSERT_EQ(CL_OK, PrivateDerToKeyBlob(shortD, sizeof shortD, &stale));
    EXPECT_EQ(0, MemIsFilled(stale.sm2.d, 0, 30));
    EXPECT_EQ(0x12, stale.sm2.d[30]);
    EXPECT_EQ(0, memcmp(stale.sm2.x, kb.sm2.x, 64)) << "the point stays";
    // 33 bytes without a leading zero, other tags, nothing.
    Bytes tooLong = {0x02, 0x21, 0x01};
    tooLong.resize(35, 0x11);
    EXPECT_EQ(CL_ERR_BAD_DATA, PrivateDerToKeyBlob(tooLong.data(), 35, &back));
    EXPECT_EQ(0, MemIsFilled(&back, 0, sizeof back));
    const uint8_t octets[] = {0x04, 0x01, 0x01};
    EXPECT_EQ(CL_ERR_BAD_DATA, PrivateDerToKeyBlob(octets, 3, &back));
    // Zero length counts as a wrong argument, not as bad data.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, PrivateDerToKeyBlob(octets, 0, &back));
    // Other types write no private key.
    KeyBlob p256;
    memset(&p256, 0, sizeof p256);
    p256.keyType = KEY_TYPE_ECC_P256;
    ASSERT_EQ(CL_OK, AsymKeyGen(&p256));
    uint32_t n = 0;
    // The size query already refuses, so a caller learns it before allocating.
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, KeyBlobToPrivateDer(&p256, nullptr, &n));
}

TEST_F(KeyEncoding, FlatReadersStayInsideTheInput)
{
    // An INTEGER whose length runs past what remains.
    const uint8_t over[] = {0x02, 0x05, 0x01, 0x02};
    // pos and rest form a cursor that both readers move together. After a failed read neither may
    // have changed.
    const uint8_t* pos = over;
    uint32_t rest = sizeof over;
    uint8_t out[8];
    uint32_t cap = sizeof out;
    EXPECT_EQ(CL_ERR_BAD_DATA, DerReadUInteger(&pos, &rest, out, &cap));
    EXPECT_EQ(over, pos);
    EXPECT_EQ(sizeof over, rest);
    EXPECT_EQ(CL_ERR_BAD_DATA, DerSkipTlv(&pos, &rest, 0x02));
    // The declared length is 0xFFFFFFF0 with a single content byte present. It lies just below
    // 2^32, where a bounds check that adds to the length could wrap around.
    const uint8_t big[] = {0x02, 0x84, 0xFF, 0xFF, 0xFF, 0xF0, 0x00};
    pos = big;
    rest = sizeof big;
    EXPECT_EQ(CL_ERR_BAD_DATA, DerReadUInteger(&pos, &rest, out, &cap));
    EXPECT_EQ(CL_ERR_BAD_DATA, DerSkipTlv(&pos, &rest, 0x02));
    // Leading zeros dropped, the capacity word gets the length.
    const uint8_t two[] = {0x02, 0x04, 0x00, 0x00, 0x12, 0x34, 0x30, 0x00};
    pos = two;
    rest = sizeof two;
    cap = sizeof out;
    ASSERT_EQ(CL_OK, DerReadUInteger(&pos, &rest, out, &cap));
    EXPECT_EQ(2u, cap);
    EXPECT_EQ(0x12, out[0]);
    EXPECT_EQ(2u, rest);
    // A wrong tag is refused without moving, which is why the next call can still skip the
    // SEQUENCE from the same place.
    EXPECT_EQ(CL_ERR_BAD_DATA, DerSkipTlv(&pos, &rest, 0x02));
    EXPECT_EQ(CL_OK, DerSkipTlv(&pos, &rest, 0x30));
    EXPECT_EQ(0u, rest);
    // Too long for the capacity: moved past, BUFFER_TOO_SMALL.
    pos = two;
    rest = sizeof two;
    // The value needs 2 bytes once its zeros are dropped.
    cap = 1;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, DerReadUInteger(&pos, &rest, out, &cap));
    EXPECT_EQ(2u, rest);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerSkipTlv(nullptr, &rest, 0x30));
}

} // namespace
