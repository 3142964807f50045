// The earlier library's key and signature encodings: openssl's RSA and SM2
// keys read into the 1420-byte KeyBlob and written back byte for byte, a
// P-256 key read as SM2, and the refusals of over-long values.
// test-depends: earlier_der_key_fixtures
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/der_value.h"
#include "common/crypto/dist_name.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/key_encoding.h"
#include "common/crypto/public_key_der.h"
#include "common/crypto/sig_encoding.h"
#include "der_bytes.h"
#include "der_key_fixture.h"

using namespace earlier_test;

namespace {

// An output under the size-query rule, checked: the size, a short buffer.
template <typename F>
Bytes Out(F call)
{
    // A null output asks only for the length, so the call succeeds with zero capacity and leaves
    // the needed size here.
    uint32_t size = 0;
    EXPECT_EQ(CL_OK, call(nullptr, &size));
    // One byte beyond the need keeps data() usable even for an empty result and gives the last
    // call spare room. The 0xAA filler shows whether a refused call wrote something.
    Bytes out(size + 1, 0xAA);
    if (size) {
        // One byte short must be refused with the full size reported and the first byte untouched.
        // A size of 0 skips this step, since size - 1 would wrap to 0xFFFFFFFF and claim a huge
        // buffer.
        uint32_t shortSize = size - 1;
        EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, call(out.data(), &shortSize));
        EXPECT_EQ(size, shortSize);
        EXPECT_EQ(0xAA, out[0]);
    }
    // With a byte to spare the call must still set the length to the bytes written, not leave the
    // capacity in it.
    uint32_t have = size + 1;
    EXPECT_EQ(CL_OK, call(out.data(), &have));
    EXPECT_EQ(size, have);
    out.resize(have);
    return out;
}

// Builds a SubjectPublicKeyInfo from a blob through the node constructors: an algorithm node and a
// key node are joined under one SEQUENCE and encoded. The tests compare the result with the DER
// the blob was read from, which checks the writers against the readers.
Bytes Spki(const KeyBlob& kb)
{
    Tree alg, key;
    EXPECT_EQ(CL_OK, DerNewKeyAlgorithmId(kb.keyType, HASH_ALG_NONE, &alg.node));
    EXPECT_EQ(CL_OK, DerNewPublicKey(&kb, &key.node));
    if (kb.keyType == KEY_TYPE_RSA) { // the RSAPublicKey goes into the BIT STRING
        Bytes rsa = Encode(key.node);
        // The RSAPublicKey node is freed once its bytes are copied out, because the next call
        // stores a new node in the same pointer. An SM2 key skips this branch, as its node already
        // goes in as it is.
        DerFree(&key.node);
        EXPECT_EQ(CL_OK, DerNewBitString(rsa.data(), (uint32_t)rsa.size(), &key.node));
    }
    Tree spki;
    EXPECT_EQ(CL_OK, DerNewNodeOfTwo(0x30, alg.node, key.node, &spki.node));
    // The SEQUENCE now holds both nodes. Clearing the two pointers leaves spki as the one owner,
    // so the nodes are not freed a second time when alg and key go out of scope.
    alg.node = key.node = nullptr;
    return Encode(spki.node);
}

// Used for unused tails of fields and for blobs that a refusal must have wiped. A length of 0
// counts as all zero, so a value that fills its field passes the tail check.
bool AllZero(const void* p, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (((const uint8_t*)p)[i])
            return false;
    return true;
}

}  // namespace

// Takes each key from private DER into a blob and out again in three forms, then reads the public
// forms back. The three public routes (bare key, SPKI bytes, parsed SPKI tree) must give the same
// blob.
TEST(EarlierKeys, RsaReadAndWrittenBack)
{
    // Lengths are in bytes: 128 is a 1024-bit modulus and 256 a 2048-bit one.
    const struct {
        const char* name;
        uint32_t keyLength;
        uint32_t exponentLength;
    } keys[] = { { "rsa1024", 128, 3 }, { "rsa2048", 256, 3 }, { "rsa_bige", 128, 4 } };
    for (const auto& k : keys) {
        std::string n = k.name;
        Bytes priv = Fixture((n + "_priv.der").c_str()), pub = Fixture((n + "_pub.der").c_str()),
              spki = Fixture((n + "_spki.der").c_str());
        ASSERT_FALSE(priv.empty() || pub.empty() || spki.empty()) << n;
        KeyBlob kb;
        // The 0x5A fill stands for leftover memory. The zero check on the tail of n passes only if
        // the reader clears the bytes it does not fill.
        memset(&kb, 0x5A, sizeof kb);
        ASSERT_EQ(CL_OK, PrivateDerToKeyBlob(priv.data(), (uint32_t)priv.size(), &kb)) << n;
        EXPECT_EQ(KEY_TYPE_RSA, kb.keyType);
        EXPECT_EQ(k.keyLength, kb.keyLength) << n;
        EXPECT_EQ(k.exponentLength, kb.rsa.exponentLength) << n;
        // The modulus starts at n[0], so the bytes from keyLength to the end of the field are
        // padding and must be zero.
        EXPECT_TRUE(AllZero(kb.rsa.n + kb.keyLength, KEY_BLOB_RSA_MAX - kb.keyLength));
        EXPECT_EQ(priv, Out([&](uint8_t* o, uint32_t* l) { return KeyBlobToPrivateDer(&kb, o, l); })) << n;
        EXPECT_EQ(pub, Out([&](uint8_t* o, uint32_t* l) { return KeyBlobToPublicDer(&kb, o, l); })) << n;
        EXPECT_EQ(spki, Spki(kb)) << n;

        KeyBlob p;
        ASSERT_EQ(CL_OK, PublicDerToKeyBlob(pub.data(), (uint32_t)pub.size(), &p));
        EXPECT_EQ(kb.keyLength, p.keyLength);
        EXPECT_EQ(kb.rsa.exponentLength, p.rsa.exponentLength);
        // Comparing whole fields covers the zero padding as well as the value, so both readers
        // must place the number at the same offset.
        EXPECT_EQ(0, memcmp(kb.rsa.n, p.rsa.n, KEY_BLOB_RSA_MAX));
        EXPECT_EQ(0, memcmp(kb.rsa.e, p.rsa.e, KEY_BLOB_RSA_MAX));
        EXPECT_TRUE(AllZero(p.rsa.d, sizeof p.rsa.d));
        KeyBlob s;
        ASSERT_EQ(CL_OK, SpkiDerToKeyBlob(spki.data(), (uint32_t)spki.size(), &s));
        // Both blobs start as uninitialised stack memory, so a comparison of the whole struct
        // holds only if the readers set every byte, unused fields included.
        EXPECT_EQ(0, memcmp(&p, &s, sizeof p));
        Tree t;
        ASSERT_EQ(CL_OK, DerParse(spki.data(), (uint32_t)spki.size(), &t.node));
        ASSERT_EQ(CL_OK, SpkiToKeyBlob(t.node, &s));
        EXPECT_EQ(0, memcmp(&p, &s, sizeof p));
    }
}

// e = 0x80000001 is written 02 05 00 80 00 00 01: stored without the 00.
TEST(EarlierKeys, ExponentWithTopBit)
{
    Bytes pub = Fixture("rsa_bige_pub.der");
    KeyBlob kb;
    ASSERT_EQ(CL_OK, PublicDerToKeyBlob(pub.data(), (uint32_t)pub.size(), &kb));
    EXPECT_EQ(4u, kb.rsa.exponentLength);
    EXPECT_EQ("80000001", ToHex(kb.rsa.e, 4));
    EXPECT_EQ(128u, kb.keyLength);
}

// A 1023-bit modulus still takes 128 bytes, (1023 + 7) / 8, so its byte count alone does not tell
// it from a 1024-bit one.
TEST(EarlierKeys, ModulusBelow1024BitsRefusedInSpki)
{
    Bytes spki = Fixture("rsa1023_spki.der");
    KeyBlob kb;
    memset(&kb, 0x5A, sizeof kb);
    Tree t;
    ASSERT_EQ(CL_OK, DerParse(spki.data(), (uint32_t)spki.size(), &t.node));
    EXPECT_EQ(CL_ERR_BAD_DATA, SpkiToKeyBlob(t.node, &kb));
    // A refusal wipes the whole blob, so a caller that misses the error code finds no half-read
    // key.
    EXPECT_TRUE(AllZero(&kb, sizeof kb));
    // The first child is the algorithm and the next one the BIT STRING. The reader that gets the
    // BIT STRING alone applies the same lower limit.
    EXPECT_EQ(CL_ERR_BAD_DATA, SpkiKeyToKeyBlob(t.node->firstChild->next, &kb));
}

TEST(EarlierKeys, Sm2AndP256)
{
    Bytes spki = Fixture("sm2_spki.der");
    Bytes point = Hex(FixtureText("sm2_point.hex"));
    std::string dHex = FixtureText("sm2_d.hex");
    // Keeps the last 64 hex digits, the 32-byte scalar, and drops whatever stands before them.
    // Text under 64 digits would make the subtraction wrap and substr throw.
    Bytes d = Hex(dHex.substr(dHex.size() - 64));
    // An uncompressed point is a 04 byte, 32 bytes of x and 32 of y: 65 in all.
    ASSERT_EQ(65u, point.size());
    KeyBlob kb;
    memset(&kb, 0x5A, sizeof kb);
    Tree t;
    ASSERT_EQ(CL_OK, DerParse(spki.data(), (uint32_t)spki.size(), &t.node));
    ASSERT_EQ(CL_OK, SpkiToKeyBlob(t.node, &kb));
    EXPECT_EQ(KEY_TYPE_SM2, kb.keyType);
    EXPECT_EQ(32u, kb.keyLength);
    // Skips the 04 byte and compares x and y in one run of 64 bytes, which relies on y lying
    // directly after x in the blob.
    EXPECT_EQ(ToHex(point.data() + 1, 64), ToHex(kb.sm2.x, 64));
    EXPECT_TRUE(AllZero(kb.sm2.d, 32));
    EXPECT_EQ(spki, Spki(kb));
    EXPECT_EQ(point, Out([&](uint8_t* o, uint32_t* l) { return KeyBlobToPublicDer(&kb, o, l); }));
    KeyBlob s;
    ASSERT_EQ(CL_OK, SpkiDerToKeyBlob(spki.data(), (uint32_t)spki.size(), &s));
    EXPECT_EQ(0, memcmp(&kb, &s, sizeof kb));
    ASSERT_EQ(CL_OK, PublicDerToKeyBlob(point.data(), (uint32_t)point.size(), &s));
    EXPECT_EQ(0, memcmp(&kb, &s, sizeof kb));

    // The private scalar as a bare INTEGER: the point read before stays.
    Bytes dDer = Tlv(0x02, (d[0] & 0x80) ? Cat(Bytes{ 0 }, d) : d);
    // When the top bit of d is set, dDer has 33 content bytes, because a leading 00 keeps the
    // INTEGER positive. The reader drops it again, so 32 bytes are stored either way.
    ASSERT_EQ(CL_OK, PrivateDerToKeyBlob(dDer.data(), (uint32_t)dDer.size(), &kb));
    EXPECT_EQ(KEY_TYPE_SM2, kb.keyType);
    EXPECT_EQ(ToHex(d), ToHex(kb.sm2.d, 32));
    EXPECT_EQ(ToHex(point.data() + 1, 64), ToHex(kb.sm2.x, 64));
    uint8_t out[8];
    memset(out, 0xAA, sizeof out);
    uint32_t len = sizeof out;
    // Writing an SM2 private key is refused outright, so both the buffer and the length stay as
    // they were. This differs from a short buffer, where the length is set to the size needed.
    EXPECT_EQ(CL_ERR_NOT_SUPPORTED, KeyBlobToPrivateDer(&kb, out, &len));
    EXPECT_EQ(0xAA, out[0]);
    EXPECT_EQ(sizeof out, len);

    // A P-256 key reads as SM2: the earlier map takes the elliptic-curve
    // OID as SM2 and never reads its curve.
    Bytes p256 = Fixture("p256_spki.der");
    Bytes p256Point = Hex(FixtureText("p256_point.hex"));
    Tree pt;
    ASSERT_EQ(CL_OK, DerParse(p256.data(), (uint32_t)p256.size(), &pt.node));
    ASSERT_EQ(CL_OK, SpkiToKeyBlob(pt.node, &kb));
    EXPECT_EQ(KEY_TYPE_SM2, kb.keyType);
    EXPECT_EQ(ToHex(p256Point.data() + 1, 64), ToHex(kb.sm2.x, 64));

    // The SM2 point under rsaEncryption: the BIT STRING alone reads as SM2,
    // the SubjectPublicKeyInfo is refused.
    const DerNode* bits = t.node->firstChild->next;
    // bits points into the tree held by t, which must outlive it. With no algorithm beside it, the
    // key type has to come from the BIT STRING's content.
    ASSERT_EQ(CL_OK, SpkiKeyToKeyBlob(bits, &kb));
    EXPECT_EQ(KEY_TYPE_SM2, kb.keyType);
    // The hex is a complete AlgorithmIdentifier: 30 0d, then an 11-byte OID element and a 2-byte
    // NULL, 13 bytes of content.
    Bytes mixed = Tlv(0x30, Cat(Hex("300d06092a864886f70d0101010500"), Encode(bits)));
    Tree m;
    ASSERT_EQ(CL_OK, DerParse(mixed.data(), (uint32_t)mixed.size(), &m.node));
    EXPECT_EQ(CL_ERR_BAD_DATA, SpkiToKeyBlob(m.node, &kb));
    // kb held a good SM2 key from the call above, so this shows that a refusal also wipes an
    // earlier key.
    EXPECT_TRUE(AllZero(&kb, sizeof kb));
}

// Whatever keyLength says, an SM2 point has 32-byte coordinates: d stays in.
TEST(EarlierKeys, PublicPointNeverReachesD)
{
    KeyBlob kb;
    memset(&kb, 0, sizeof kb);
    kb.keyType = KEY_TYPE_SM2;
    // 96 is three times 32. A writer that took keyLength as the coordinate length would run from x
    // through y into d.
    kb.keyLength = 96;
    memset(kb.sm2.x, 0x11, 32);
    memset(kb.sm2.y, 0x22, 32);
    memset(kb.sm2.d, 0x33, 32);
    Bytes pub = Out([&](uint8_t* o, uint32_t* l) { return KeyBlobToPublicDer(&kb, o, l); });
    ASSERT_EQ(65u, pub.size());
    EXPECT_EQ(0x04, pub[0]);
    // 0x33 fills d and nothing else in the blob, so a single such byte in the output would mean
    // that private key bytes were copied.
    for (uint8_t b : pub)
        EXPECT_NE(0x33, b);
}

// A PKCS#1 key of 1024 bits with one value longer than its place.
TEST(EarlierKeys, OverLongPrivateValuesRefused)
{
    // Makes an INTEGER of exactly n content bytes, where n must be at least 1. A lead of 0x41 has
    // its top bit clear, so no 00 is needed and the length under test stays n.
    auto integer = [](size_t n, uint8_t lead) {
        Bytes v(n, 0x42);
        v[0] = lead;
        return Tlv(0x02, v);
    };
    // Follows the PKCS#1 order: version 0, n, e, d, p, then q, dP and dQ at a fixed 64 bytes, then
    // qInv. Only d, p and qInv vary in length.
    auto key = [&](size_t dLen, size_t pLen, size_t qInvLen) {
        Bytes c = Hex("020100");
        c = Cat(c, integer(129, 0x00)); // n: 128 bytes with its 00
        c = Cat(c, Tlv(0x02, Hex("010001")));
        c = Cat(c, integer(dLen, 0x41));
        c = Cat(c, integer(pLen, 0x41));
        for (int i = 0; i < 3; i++)
            c = Cat(c, integer(64, 0x41));
        c = Cat(c, integer(qInvLen, 0x41));
        return Tlv(0x30, c);
    };
    // Two limits give two codes. A value that fits its field but is too long for this key is bad
    // data: d over 128 bytes, p or qInv over 64. One longer than the field itself, such as a d of
    // 257 bytes or a p of 129, reports a short buffer.
    const struct {
        size_t d, p, qInv;
        ClErrorCode rc;
    } cases[] = {
        { 128, 64, 64, CL_OK },
        { 127, 63, 64, CL_OK },
        { 129, 64, 64, CL_ERR_BAD_DATA },        // d past keyLength
        { 128, 65, 64, CL_ERR_BAD_DATA },        // p past keyLength / 2
        { 128, 64, 65, CL_ERR_BAD_DATA },
        { 257, 64, 64, CL_ERR_BUFFER_TOO_SMALL }, // d past its field
        { 128, 129, 64, CL_ERR_BUFFER_TOO_SMALL },
    };
    for (const auto& c : cases) {
        Bytes der = key(c.d, c.p, c.qInv);
        KeyBlob kb;
        memset(&kb, 0x5A, sizeof kb);
        EXPECT_EQ(c.rc, PrivateDerToKeyBlob(der.data(), (uint32_t)der.size(), &kb)) << c.d << " " << c.p;
        if (c.rc != CL_OK) {
            EXPECT_TRUE(AllZero(&kb, sizeof kb));
            continue;
        }
        EXPECT_EQ(128u, kb.keyLength);
        // Short values are right-aligned in the key's own size: a d of 127 bytes starts at d[128 -
        // 127] = d[1], and a p of 63 bytes at p[1].
        EXPECT_EQ(0x41, kb.rsa.d[128 - c.d]);
        EXPECT_EQ(0x41, kb.rsa.p[64 - c.p]);
        // A prime takes half of keyLength, so p[64] to p[127] lie past it and must be clear.
        EXPECT_TRUE(AllZero(kb.rsa.p + 64, 64));
    }
    // An SM2 d of 33 bytes other than a leading 00, and trailing bytes.
    Bytes d33 = Tlv(0x02, Bytes(33, 0x01));
    KeyBlob kb;
    EXPECT_EQ(CL_ERR_BAD_DATA, PrivateDerToKeyBlob(d33.data(), (uint32_t)d33.size(), &kb));
    Bytes tail = Cat(Tlv(0x02, Bytes(32, 0x01)), Hex("00"));
    EXPECT_EQ(CL_ERR_BAD_DATA, PrivateDerToKeyBlob(tail.data(), (uint32_t)tail.size(), &kb));
}

// Gives each proper prefix of each file to all three readers, whichever kind of key the file
// holds. A length that runs past the end of the prefix must end in an error.
TEST(EarlierKeys, TruncationAtEveryOffset)
{
    for (const char* name : { "rsa2048_priv.der", "rsa1024_pub.der", "rsa1024_spki.der", "sm2_spki.der" }) {
        Bytes b = Fixture(name);
        ASSERT_FALSE(b.empty());
        for (size_t n = 1; n < b.size(); n++) {
            KeyBlob kb;
            memset(&kb, 0x5A, sizeof kb);
            // The private reader's exact code is left open here, while the two public readers must
            // report bad data each time. The fill is laid down anew for each prefix, so the zero
            // check speaks for this call alone.
            EXPECT_NE(CL_OK, PrivateDerToKeyBlob(b.data(), (uint32_t)n, &kb)) << name << " " << n;
            EXPECT_TRUE(AllZero(&kb, sizeof kb));
            EXPECT_EQ(CL_ERR_BAD_DATA, PublicDerToKeyBlob(b.data(), (uint32_t)n, &kb)) << name << " " << n;
            EXPECT_EQ(CL_ERR_BAD_DATA, SpkiDerToKeyBlob(b.data(), (uint32_t)n, &kb)) << name << " " << n;
        }
    }
}

TEST(EarlierKeys, AttributeSet)
{
    Bytes spki = Fixture("sm2_spki.der");
    // Builds one attribute: a SEQUENCE of an OID and a SET whose content is the given bytes.
    auto attr = [](const char* oidHex, const Bytes& set) { return Tlv(0x30, Cat(Tlv(0x06, Hex(oidHex)), Tlv(0x31, set))); };
    const char* kKeyAttr = "2a864886f70d010907";
    // A set without the key attribute, even an empty one, is a success with KEY_TYPE_NONE, so
    // callers must look at keyType as well as the return code. Attributes with another OID are
    // passed over. Once the key's OID matches, the SET must be there and hold a key, and an extra
    // element after it is reported as a short buffer. An outer tag other than 0xA0 is refused.
    const struct {
        Bytes der;
        ClErrorCode rc;
        KeyType type;
    } cases[] = {
        { Tlv(0xA0, attr(kKeyAttr, spki)), CL_OK, KEY_TYPE_SM2 },
        { Tlv(0xA0, Cat(attr("2a864886f70d010903", Hex("0500")), attr(kKeyAttr, spki))), CL_OK, KEY_TYPE_SM2 },
        { Tlv(0xA0, attr("2a864886f70d010903", Hex("0500"))), CL_OK, KEY_TYPE_NONE },
        { Tlv(0xA0, Bytes()), CL_OK, KEY_TYPE_NONE },
        { Tlv(0xA0, attr(kKeyAttr, Bytes())), CL_ERR_BAD_DATA, KEY_TYPE_NONE },
        { Tlv(0xA0, Tlv(0x30, Cat(Cat(Tlv(0x06, Hex(kKeyAttr)), Tlv(0x31, spki)), Hex("0500")))),
          CL_ERR_BUFFER_TOO_SMALL, KEY_TYPE_NONE },
        { Tlv(0xA0, Tlv(0x30, Tlv(0x06, Hex(kKeyAttr)))), CL_ERR_BAD_DATA, KEY_TYPE_NONE },
        { Tlv(0x30, attr(kKeyAttr, spki)), CL_ERR_BAD_DATA, KEY_TYPE_NONE },
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        Tree t;
        ASSERT_EQ(CL_OK, DerParse(cases[i].der.data(), (uint32_t)cases[i].der.size(), &t.node)) << i;
        KeyBlob kb;
        memset(&kb, 0x5A, sizeof kb);
        EXPECT_EQ(cases[i].rc, AttrSetToKeyBlob(t.node, &kb)) << i;
        // The type was filled with 0x5A bytes, so KEY_TYPE_NONE here means the reader reset it, on
        // refusals too.
        EXPECT_EQ(cases[i].type, kb.keyType) << i;
    }
}

TEST(EarlierSignatures, Sm2DerBothWays)
{
    Bytes der = Fixture("sm2_sig.der");
    ASSERT_FALSE(der.empty());
    Bytes raw = Out([&](uint8_t* o, uint32_t* l) { return SigDerToSm2Raw(der.data(), (uint32_t)der.size(), o, l); });
    // The raw form is r and then s, 32 bytes each, with no lengths or tags.
    ASSERT_EQ(64u, raw.size());
    EXPECT_EQ(der, Out([&](uint8_t* o, uint32_t* l) { return SigRawToDer(raw.data(), 64, o, l); }));

    // r with its top bit set: 33 content bytes, and back.
    Bytes top(64, 0x01);
    top[0] = 0x80;
    Bytes topDer = Out([&](uint8_t* o, uint32_t* l) { return SigRawToDer(top.data(), 64, o, l); });
    // The length 0x45 is 69: 2 + 33 for r with its added 00, and 2 + 32 for s. The 00 keeps r from
    // reading as negative.
    EXPECT_EQ("3045022100", ToHex(topDer.data(), 5));
    EXPECT_EQ(top, Out([&](uint8_t* o, uint32_t* l) {
                  return SigDerToSm2Raw(topDer.data(), (uint32_t)topDer.size(), o, l);
              }));
    uint32_t len = 100;
    uint8_t out[100];
    // Raw input has to split into two 32-byte halves, which rules out 63, 66 and 0. top holds only
    // 64 bytes, so 66 has to be refused before the input is read.
    for (uint32_t n : { 63u, 66u, 0u })
        EXPECT_EQ(CL_ERR_BAD_DATA, SigRawToDer(top.data(), n, out, &len)) << n;

    // Short halves are right-aligned.
    Bytes small = Tlv(0x30, Cat(Tlv(0x02, Hex("01")), Tlv(0x02, Hex("7f"))));
    Bytes sr = Out([&](uint8_t* o, uint32_t* l) { return SigDerToSm2Raw(small.data(), (uint32_t)small.size(), o, l); });
    // r is the single byte 01 and lands at index 31, the end of the first half; s is 7f and lands
    // at index 63. The bytes before r are zero.
    EXPECT_EQ(1, sr[31]);
    EXPECT_EQ(0x7f, sr[63]);
    EXPECT_TRUE(AllZero(sr.data(), 31));

    // Each entry breaks one rule of the form, a SEQUENCE of exactly two INTEGERs with nothing
    // after it. The 34-byte case is all zeros, so it shows that the content length is limited, not
    // just the value.
    const struct {
        Bytes der;
        const char* why;
    } bad[] = {
        { Tlv(0x30, Cat(Tlv(0x02, Cat(Hex("01"), Bytes(32, 0x11))), Tlv(0x02, Hex("01")))), "33rd byte not 00" },
        { Tlv(0x30, Cat(Tlv(0x02, Bytes(34, 0)), Tlv(0x02, Hex("01")))), "34 bytes" },
        { Tlv(0x30, Tlv(0x02, Hex("01"))), "one INTEGER" },
        { Tlv(0x30, Cat(Cat(Tlv(0x02, Hex("01")), Tlv(0x02, Hex("01"))), Tlv(0x02, Hex("01")))), "three" },
        { Tlv(0x30, Cat(Tlv(0x02, Bytes()), Tlv(0x02, Hex("01")))), "empty INTEGER" },
        { Tlv(0x31, Cat(Tlv(0x02, Hex("01")), Tlv(0x02, Hex("01")))), "a SET" },
        { Cat(Tlv(0x30, Cat(Tlv(0x02, Hex("01")), Tlv(0x02, Hex("01")))), Hex("00")), "trailing byte" },
    };
    for (const auto& b : bad) {
        uint8_t o[64];
        memset(o, 0xAA, sizeof o);
        uint32_t l = sizeof o;
        EXPECT_EQ(CL_ERR_BAD_DATA, SigDerToSm2Raw(b.der.data(), (uint32_t)b.der.size(), o, &l)) << b.why;
        // On bad data the output buffer stays untouched, so no half of a signature is left behind.
        EXPECT_EQ(0xAA, o[0]) << b.why;
    }
    for (size_t n = 1; n < der.size(); n++) {
        uint8_t o[64];
        uint32_t l = sizeof o;
        EXPECT_EQ(CL_ERR_BAD_DATA, SigDerToSm2Raw(der.data(), (uint32_t)n, o, &l)) << n;
    }
}

TEST(EarlierSignatures, BitStringWithCapacity)
{
    Bytes der = Fixture("sm2_sig.der");
    Tree sm2;
    // The leading 00 is the BIT STRING's count of unused bits; the signature DER follows it.
    Bytes bs = Tlv(0x03, Cat(Hex("00"), der));
    ASSERT_EQ(CL_OK, DerParse(bs.data(), (uint32_t)bs.size(), &sm2.node));
    // For SM2 the DER inside the BIT STRING is turned into raw r and s, which is why 64 bytes come
    // out rather than the length of the DER.
    Bytes raw = Out([&](uint8_t* o, uint32_t* l) { return SigBitStringToRaw(sm2.node, KEY_TYPE_SM2, o, l); });
    EXPECT_EQ(64u, raw.size());

    // An RSA signature is its bytes; a 1,024-byte one needs 1,024 bytes of room.
    for (size_t size : { 62u, 256u, 1024u }) {
        Bytes sig(size, 0x5C);
        Bytes b = Tlv(0x03, Cat(Hex("00"), sig));
        Tree t;
        ASSERT_EQ(CL_OK, DerParse(b.data(), (uint32_t)b.size(), &t.node));
        uint8_t out[256];
        memset(out, 0xAA, sizeof out);
        // Room for 256 bytes sets the three sizes apart: 256 fits exactly, 1024 is too long, and
        // 62 would fit but is refused for its content length.
        uint32_t len = sizeof out;
        ClErrorCode rc = SigBitStringToRaw(t.node, KEY_TYPE_RSA, out, &len);
        if (size == 256) {
            EXPECT_EQ(CL_OK, rc);
            EXPECT_EQ(256u, len);
            EXPECT_EQ(0x5C, out[255]);
        } else if (size == 1024) {
            EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, rc);
            // The needed size is reported on refusal, so a caller can allocate that much and try
            // again.
            EXPECT_EQ(1024u, len);
            EXPECT_EQ(0xAA, out[0]);
        } else {
            EXPECT_EQ(CL_ERR_BAD_DATA, rc); // 63 content bytes with the unused-bits byte
        }
    }
    // Not a BIT STRING.
    Tree oct;
    // 80 bytes is longer than the content refused above as too short, which leaves the OCTET
    // STRING tag as the reason for the error.
    Bytes o = Tlv(0x04, Bytes(80, 1));
    ASSERT_EQ(CL_OK, DerParse(o.data(), (uint32_t)o.size(), &oct.node));
    uint8_t out[128];
    uint32_t len = sizeof out;
    EXPECT_EQ(CL_ERR_BAD_DATA, SigBitStringToRaw(oct.node, KEY_TYPE_RSA, out, &len));
}

// Mutants of real DER through every reader: no crash, and what the tree
// accepts encodes back to the same bytes (its lengths are the input's).
TEST(EarlierParsers, MutantsStayConsistent)
{
    // A fixed seed gives the same mutants on each run, so the name and index in a failure message
    // are enough to find the input again.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        // Unsigned arithmetic wraps at 32 bits by definition. The low bits of such a generator
        // repeat after a few steps, and the remainders taken below depend on low bits, so the
        // lowest eight are dropped.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    uint32_t parsed = 0, total = 0;
    for (const char* name : { "usage_cert.der", "rsa1024_priv.der", "rsa1024_spki.der", "sm2_spki.der",
                              "sm2_sig.der", "rsa1024_pub.der" }) {
        const Bytes base = Fixture(name);
        ASSERT_FALSE(base.empty());
        for (int i = 0; i < 1500; i++) {
            Bytes b = base;
            int edits = 1 + (int)(next() % 3);
            // Deletions can shrink the buffer, so emptiness is checked before each edit; a
            // remainder by a size of 0 would be undefined.
            for (int e = 0; e < edits && !b.empty(); e++) {
                size_t at = next() % b.size();
                // The four edits are overwriting a byte, flipping one bit, deleting a byte and
                // inserting one. The last two shift what follows, so enclosing lengths no longer
                // match the content.
                switch (next() % 4) {
                case 0: b[at] = (uint8_t)next(); break;
                case 1: b[at] ^= (uint8_t)(1u << (next() % 8)); break;
                case 2: b.erase(b.begin() + (long)at); break;
                default: b.insert(b.begin() + (long)at, (uint8_t)next()); break;
                }
            }
            if (b.empty())
                continue;
            total++;
            const uint32_t n = (uint32_t)b.size();
            KeyBlob kb;
            // Return codes are ignored in these calls, since a mutant may still be valid. They
            // check only that the readers survive the input.
            PrivateDerToKeyBlob(b.data(), n, &kb);
            PublicDerToKeyBlob(b.data(), n, &kb);
            SpkiDerToKeyBlob(b.data(), n, &kb);
            uint8_t raw[64];
            uint32_t rawLen = sizeof raw;
            SigDerToSm2Raw(b.data(), n, raw, &rawLen);
            Tree t;
            if (DerParse(b.data(), n, &t.node) != CL_OK)
                continue;
            parsed++;
            EXPECT_EQ(b, Encode(t.node)) << name << " " << i;
            SpkiToKeyBlob(t.node, &kb);
            AttrSetToKeyBlob(t.node, &kb);
            // The node readers get each child whatever its tag, so they also meet types they were
            // not written for.
            for (const DerNode* c = t.node->firstChild; c; c = c->next) {
                SpkiKeyToKeyBlob(c, &kb);
                uint8_t sig[512];
                uint32_t sigLen = sizeof sig;
                SigBitStringToRaw(c, KEY_TYPE_SM2, sig, &sigLen);
                // The length is both capacity and result, so it is set back to the full buffer
                // after the SM2 call.
                sigLen = sizeof sig;
                SigBitStringToRaw(c, KEY_TYPE_RSA, sig, &sigLen);
                // In a certificate the issuer and subject names are grandchildren of the root,
                // which is why the name reader runs at this depth.
                for (const DerNode* g = c->firstChild; g; g = g->next) {
                    uint32_t size = 0;
                    if (DnToString(g, nullptr, &size) == CL_OK) {
                        std::string s(size, 'x');
                        EXPECT_EQ(CL_OK, DnToString(g, &s[0], &size));
                        // The reported size includes the ending NUL. strlen stops at the first
                        // NUL, so this also fails if the name text holds one inside it.
                        EXPECT_EQ(s.size(), strlen(s.c_str()) + 1);
                    }
                    uint32_t usage = 0;
                    DerGetKeyUsage(g, &usage);
                    // KeyUsage defines nine bits, 0 to 8, hence the mask 0x1FF. usage starts at 0,
                    // so a node that is refused and leaves it alone passes too.
                    EXPECT_EQ(0u, usage & ~0x1FFu);
                }
            }
        }
    }
    // Guards against a run in which no mutant got past the parser and the checks above never ran.
    EXPECT_GT(parsed, 0u);
    // Six files with 1500 mutants each make 9000. The lower bound leaves room for mutants skipped
    // because they became empty.
    EXPECT_GT(total, 8000u);
}
