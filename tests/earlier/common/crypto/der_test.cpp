// The earlier library's DER reading and writing, OID texts, algorithm map,
// signature OIDs, names and Base64, against openssl-made fixtures.
// test-depends: earlier_der_key_fixtures
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/base/base64.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/der_value.h"
#include "common/crypto/dist_name.h"
#include "common/crypto/oid.h"
#include "common/crypto/oid_table.h"
#include "common/crypto/public_key_der.h"
#include "der_bytes.h"
#include "der_key_fixture.h"

using namespace earlier_test;

namespace {

// The tests pin down return codes, sizes and exact bytes of the DER, OID, name and Base64
// functions. Input comes as hex, as bytes built with Tlv and Cat, or from a fixture; DER input
// usually goes through Parse into a Tree, the function under test runs on its node, and the result
// is compared with a table row or with the tree encoded again. The tests share no state. A Tree
// frees its node at scope end, also when a failed ASSERT leaves the test early, so loops make a
// fresh one for each case.
ClErrorCode Parse(const Bytes& b, Tree& t)
{
    return DerParse(b.data(), (uint32_t)b.size(), &t.node);
}

}  // namespace

// Length forms of the tree: short, 0x81 to 0x83 in their shortest form.
TEST(EarlierDer, LengthForms)
{
    // Lengths up to 127 must use the single byte. In 048101ff the 81 announces one length byte
    // with the value 1, which the short form could carry, so the tree refuses it; 0400 shows that
    // empty content is valid.
    const struct {
        const char* hex;
        ClErrorCode rc;
    } cases[] = {
        { "0400", CL_OK },
        { "04050102030405", CL_OK },
        { "0480", CL_ERR_BAD_DATA },                // indefinite
        { "048101ff", CL_ERR_BAD_DATA },            // long form of a short length
        { "0482007f" , CL_ERR_BAD_DATA },
        { "04820080", CL_ERR_BAD_DATA },            // padded length field
        { "0483000100", CL_ERR_BAD_DATA },
        { "048400000001ff", CL_ERR_BAD_DATA },      // four length bytes: not read by the tree
        { "0485000000000100", CL_ERR_BAD_DATA },
        { "0481", CL_ERR_BAD_DATA },                // length bytes missing
        { "048180", CL_ERR_BAD_DATA },              // content missing
        { "3003020100ff", CL_ERR_BAD_DATA },        // trailing byte
        { "3004020100", CL_ERR_BAD_DATA },          // child short of its parent
    };
    for (const auto& c : cases) {
        Tree t;
        Bytes b = Hex(c.hex);
        EXPECT_EQ(c.rc, Parse(b, t)) << c.hex;
    }
    // 128 is the first length that needs the 81 form: 04 81 80 and then 128 bytes. The same header
    // without its content is refused in the table above.
    Bytes b = Cat(Hex("048180"), Bytes(128, 7));
    Tree t;
    ASSERT_EQ(CL_OK, Parse(b, t));
    EXPECT_EQ(128u, t.node->length);
    // Encoding must give back the input bytes, which holds only if the writer picks the same
    // shortest length form that the reader demands.
    EXPECT_EQ(b, Encode(t.node));

    // 70,000 bytes: 04 83 01 11 70, made by openssl.
    Bytes big = Fixture("len83.der");
    // One tag byte, the 83, three length bytes and 70,000 of content: 70,005. In hex 70,000 is
    // 011170.
    ASSERT_EQ(70005u, big.size());
    EXPECT_EQ("04830111", ToHex(big.data(), 4).substr(0, 8));
    Tree bt;
    ASSERT_EQ(CL_OK, Parse(big, bt));
    EXPECT_EQ(70000u, bt.node->length);
    EXPECT_EQ(5u, bt.node->headerSize);
    EXPECT_EQ(big, Encode(bt.node));
}

TEST(EarlierDer, NestingLimitKept)
{
    // The expected result follows DER_MAX_DEPTH, so a changed limit moves the expectation too; a
    // limit of 64 puts the two depths on either side of it.
    for (uint32_t depth : { 64u, 65u }) {
        // Starting from nothing, the first pass gives 3000 and the second 30023000. After 64
        // passes there are 128 bytes, so the 65th is the first to need the 81 length form.
        Bytes b;
        for (uint32_t i = 0; i < depth; i++)
            b = Tlv(0x30, b);
        Tree t;
        EXPECT_EQ(depth <= DER_MAX_DEPTH ? CL_OK : CL_ERR_BAD_DATA, Parse(b, t)) << depth;
    }
}

// Every prefix of real DER is refused by the tree and by DerGetTlvSize.
TEST(EarlierDer, TruncationAtEveryOffset)
{
    for (const char* name : { "usage_cert.der", "rsa2048_spki.der", "rsa1024_priv.der", "sm2_sig.der" }) {
        Bytes b = Fixture(name);
        ASSERT_FALSE(b.empty()) << name;
        Tree whole;
        ASSERT_EQ(CL_OK, Parse(b, whole)) << name;
        EXPECT_EQ(b, Encode(whole.node));
        // For a complete element the size function and the tree agree that the whole input is one
        // TLV with nothing after it.
        EXPECT_EQ(b.size(), DerGetTlvSize(b.data(), (uint32_t)b.size(), nullptr));
        for (size_t n = 0; n < b.size(); n++) {
            Tree t;
            // The prefix gets a buffer of its own, so a parser reading beyond n would leave the
            // vector instead of finding the real next bytes.
            Bytes cut(b.begin(), b.begin() + n);
            // Size 0 is a parameter error, not bad data. An empty vector may return a null
            // pointer, so b.data() is passed for n = 0 to make the size the only thing wrong.
            EXPECT_EQ(n ? CL_ERR_BAD_DATA : CL_ERR_INVALID_PARAM,
                      DerParse(n ? cut.data() : b.data(), (uint32_t)n, &t.node)) << name << " " << n;
            // A refused parse must leave the node null, so the Tree has nothing to free.
            EXPECT_EQ(nullptr, t.node);
            // Here the buffer really goes on after n; only the size argument tells the function
            // where to stop.
            EXPECT_EQ(0u, DerGetTlvSize(b.data(), (uint32_t)n, nullptr)) << name << " " << n;
        }
    }
}

// DerGetTlvSize: at most four length bytes, the element within its input.
TEST(EarlierDer, TlvSize)
{
    // The size counts tag, length field and content; the last column is the length field alone.
    // 04820003aabbcc has the field 82 00 03, so 1 + 3 + 3 = 7. Padding is accepted here though the
    // tree refuses it, and 0480 counts as an empty element of two bytes. With 84ffffffff a 32-bit
    // sum would wrap: 1 + 5 + 0xffffffff leaves 5, which would seem to fit.
    const struct {
        const char* hex;
        uint32_t size;
        uint32_t field;
    } cases[] = {
        { "020100", 3, 1 },
        { "04820003aabbcc", 7, 3 },
        { "0484000000020102", 8, 5 },            // padded, four bytes: read
        { "0480", 2, 1 },
        { "048500000000020102", 0, 0 },          // five length bytes
        { "0489010000000000000002", 0, 0 },      // nine: would wrap in 32 bits
        { "0484ffffffff00", 0, 0 },              // past the input
        { "0482000501020304", 0, 0 },
        { "04", 0, 0 },
    };
    for (const auto& c : cases) {
        Bytes b = Hex(c.hex);
        uint32_t field = 0;
        EXPECT_EQ(c.size, DerGetTlvSize(b.data(), (uint32_t)b.size(), &field)) << c.hex;
        // The field width is compared only on success; a size of 0 means refusal, and the table
        // says nothing about the field then.
        if (c.size) {
            EXPECT_EQ(c.field, field) << c.hex;
        }
    }
    EXPECT_EQ(0u, DerGetTlvSize(nullptr, 4, nullptr));
}

TEST(EarlierDer, PeekHeaderForms)
{
    uint16_t tag = 0;
    uint32_t length = 0;
    uint8_t header = 0;
    // 82 01 00 is the length 256 in two bytes, so the header takes four bytes with the tag.
    Bytes b = Cat(Hex("30820100"), Bytes(256, 0));
    EXPECT_EQ(CL_OK, DerPeekHeader(b.data(), (uint32_t)b.size(), &tag, &length, &header));
    EXPECT_EQ(0x30, tag);
    EXPECT_EQ(256u, length);
    EXPECT_EQ(4, header);
    // One byte less and the content no longer fits: the peek checks the whole element against the
    // input, not just the header.
    EXPECT_EQ(CL_ERR_BAD_DATA, DerPeekHeader(b.data(), (uint32_t)b.size() - 1, &tag, &length, &header));
    Bytes big = Fixture("len83.der");
    // The peek refuses three length bytes although the tree parses this same fixture, so large
    // elements cannot be measured this way.
    EXPECT_EQ(CL_ERR_BAD_DATA, DerPeekHeader(big.data(), (uint32_t)big.size(), &tag, &length, &header));
    Bytes ind = Hex("30800000");
    EXPECT_EQ(CL_ERR_BAD_DATA, DerPeekHeader(ind.data(), (uint32_t)ind.size(), nullptr, nullptr, nullptr));
    // As with DerParse, size 0 is a parameter error and not bad data.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerPeekHeader(b.data(), 0, nullptr, nullptr, nullptr));
}

TEST(EarlierDer, WriteTlvAndIntegers)
{
    // Larger than any element tried here, so the refusals of 65,536 bytes come from the length
    // limit and not from lack of room: 65,536 with a five-byte header would still fit.
    uint8_t out[70000];
    Bytes content(65535, 1);
    // 65,535 is the largest content two length bytes can carry: 1 + 3 + 65,535 = 65,539.
    EXPECT_EQ(65539u, DerWriteTlv(0x04, content.data(), 65535, out, sizeof out));
    EXPECT_EQ("0482ffff", ToHex(out, 4));
    content.push_back(1);
    EXPECT_EQ(0u, DerWriteTlv(0x04, content.data(), 65536, out, sizeof out));
    // An INTEGER whose first byte has the top bit set would read as negative, so it needs a 00 in
    // front. That extra byte pushes content of the largest size over the limit.
    Bytes top(65535, 0x80);
    EXPECT_EQ(0u, DerWriteTlv(0x02, top.data(), 65535, out, sizeof out)); // 65,536 with its 00
    EXPECT_EQ(0u, DerWriteTlv(0x9F20, content.data(), 1, out, sizeof out)); // two-byte tag
    uint8_t zeros[4] = { 0, 0, 0, 0 };
    // Superfluous leading zeros of an INTEGER are dropped, but one byte must stay: four zeros
    // become 02 01 00.
    ASSERT_EQ(3u, DerWriteTlv(0x02, zeros, 4, out, sizeof out));
    EXPECT_EQ("020100", ToHex(out, 3));
    // A null output asks for the size only. The BIT STRING gains a byte in front for the count of
    // unused bits, so one content byte makes four in all.
    EXPECT_EQ(4u, DerWriteTlv(0x03, zeros, 1, nullptr, 0)); // 03 02 00 00
    EXPECT_EQ(0u, DerWriteTlv(0x02, zeros, 4, out, 2));

    Tree t;
    ASSERT_EQ(CL_OK, DerNewInteger(zeros, 4, &t.node));
    EXPECT_EQ("020100", ToHex(Encode(t.node)));
    Tree u;
    // The zero in front of 80 is not superfluous: without it the number would be negative, so it
    // stays in the encoding.
    uint8_t top2[2] = { 0x00, 0x80 };
    ASSERT_EQ(CL_OK, DerNewInteger(top2, 2, &u.node));
    EXPECT_EQ("02020080", ToHex(Encode(u.node)));
}

// OID texts take the caller's size: a 70-character OID does not fit 64 bytes.
TEST(EarlierOid, TextSize)
{
    Bytes o70 = Fixture("oid70.der"), o63 = Fixture("oid63.der");
    ASSERT_FALSE(o70.empty());
    char text[OID_TEXT_SIZE];
    // The filler shows that the refused call itself wrote the empty string.
    memset(text, 'x', sizeof text);
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, OidFromTlv(o70.data(), (uint32_t)o70.size(), text, sizeof text));
    EXPECT_EQ(0, text[0]);
    char wide[80];
    ASSERT_EQ(CL_OK, OidFromTlv(o70.data(), (uint32_t)o70.size(), wide, sizeof wide));
    EXPECT_EQ(70u, strlen(wide));
    // 63 characters and the NUL fill the 64 bytes exactly, the longest text that fits.
    ASSERT_EQ(CL_OK, OidFromTlv(o63.data(), (uint32_t)o63.size(), text, sizeof text));
    EXPECT_EQ("1.2.840.113549.1.1.1.1234567890.1234567890.1234567890.123456789", std::string(text));

    // The map and the name writer refuse or spell it without overrunning.
    Tree t;
    ASSERT_EQ(CL_OK, Parse(o70, t));
    // 77 is a marker: the key type must still hold it after the refusal. The overlong OID comes
    // back as bad data here, not as a buffer that is too small.
    KeyType kt = 77;
    HashId h = 77;
    EXPECT_EQ(CL_ERR_BAD_DATA, OidToAlgorithm(t.node, &kt, &h));
    EXPECT_EQ(77u, kt);
    Tree v;
    ASSERT_EQ(CL_OK, DerNewUtf8String((const uint8_t*)"v", 1, &v.node));
    uint32_t size = 0;
    // The first call asks for the size, the second fills. The text is 4 + 70 + 2 = 76 characters
    // and a NUL, which is why the comparison goes through c_str().
    ASSERT_EQ(CL_OK, DnAttributeToString(t.node, v.node, nullptr, &size));
    std::string s(size, 'x');
    ASSERT_EQ(CL_OK, DnAttributeToString(t.node, v.node, &s[0], &size));
    EXPECT_EQ("OID." + std::string(wide) + "=v", std::string(s.c_str()));
}

TEST(EarlierOid, DumpTable)
{
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string file = std::string(path) + "earlier_oid_dump.txt";
    ASSERT_EQ(CL_OK, OidDumpTable(file.c_str()));
    // Binary mode keeps the carriage returns; text mode on Windows would fold each CR LF into LF
    // and the check below would fail.
    FILE* f = fopen(file.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    int lines = 0, c, prev = 0;
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n') {
            EXPECT_EQ('\r', prev);
            lines++;
        }
        prev = c;
    }
    fclose(f);
    DeleteFileA(file.c_str());
    EXPECT_EQ((int)OID_NAME_COUNT, lines);
    EXPECT_EQ((ClErrorCode)-1, OidDumpTable("Z:\\no\\such\\folder\\dump.txt"));
}

TEST(EarlierMap, AllNineteenAndRefusals)
{
    // An OID sets a key type, a hash or both, and the other output becomes NONE. The key output
    // also carries ciphers. Several OIDs may share a result, such as the two for RSA with SHA-1,
    // so the map cannot simply be turned round.
    const struct {
        const char* oid;
        uint32_t key;
        HashId hash;
    } rows[] = {
        { "1.2.840.113549.1.1.1", KEY_TYPE_RSA, HASH_ALG_NONE },
        { "1.3.14.3.2.26", KEY_TYPE_NONE, HASH_ALG_SHA1 },
        { "1.2.156.10197.1.301", KEY_TYPE_SM2, HASH_ALG_NONE },
        { "1.2.156.10197.1.401", KEY_TYPE_NONE, HASH_ALG_SM3 },
        { "1.2.840.10045.2.1", KEY_TYPE_SM2, HASH_ALG_NONE },
        { "1.2.840.113549.1.1.5", KEY_TYPE_RSA, HASH_ALG_SHA1 },
        { "1.3.14.3.2.29", KEY_TYPE_RSA, HASH_ALG_SHA1 },
        { "1.2.840.113549.1.1.4", KEY_TYPE_RSA, HASH_ALG_MD5 },
        { "1.2.840.113549.1.1.11", KEY_TYPE_RSA, HASH_ALG_SHA256 },
        { "1.2.840.113549.1.1.12", KEY_TYPE_RSA, HASH_ALG_SHA384 },
        { "1.2.840.113549.1.1.13", KEY_TYPE_RSA, HASH_ALG_SHA512 },
        { "1.2.156.10197.1.501", KEY_TYPE_SM2, HASH_ALG_SM3 },
        { "1.2.156.10197.1.504", KEY_TYPE_RSA, HASH_ALG_SM3 },
        { "1.3.6.1.4.1.4929.1.7", CIPHER_3DES_3KEY, HASH_ALG_NONE },
        { "1.2.156.10197.1.301.3", CIPHER_SM4, HASH_ALG_NONE },
        { "1.2.840.113549.2.5", KEY_TYPE_NONE, HASH_ALG_MD5 },
        { "2.16.840.1.101.3.4.2.1", KEY_TYPE_NONE, HASH_ALG_SHA256 },
        { "2.16.840.1.101.3.4.2.2", KEY_TYPE_NONE, HASH_ALG_SHA384 },
        { "2.16.840.1.101.3.4.2.3", KEY_TYPE_NONE, HASH_ALG_SHA512 },
    };
    for (const auto& r : rows) {
        Tree t;
        ASSERT_EQ(CL_OK, DerNewOid(r.oid, &t.node));
        // The markers make sure that a NONE in the result was written by the call and not left
        // over.
        KeyType k = 99;
        HashId h = 99;
        ASSERT_EQ(CL_OK, OidToAlgorithm(t.node, &k, &h)) << r.oid;
        EXPECT_EQ(r.key, k) << r.oid;
        EXPECT_EQ(r.hash, h) << r.oid;
    }
    // Some of these are close neighbours of accepted OIDs: 1.2.156.10197.1.301 and its child .3
    // are in the map, the children .1 and .2 are not. A match on the beginning alone would let
    // them through.
    for (const char* oid : { "1.2.156.10197.1.301.1", "1.2.156.10197.1.301.2", "1.2.840.10045.3.1.7",
                             "1.2.840.10045.4.3.2", "1.2.840.113549.1.5.13", "2.16.840.1.101.3.4.1.2" }) {
        Tree t;
        ASSERT_EQ(CL_OK, DerNewOid(oid, &t.node));
        KeyType k = 99;
        HashId h = 99;
        EXPECT_EQ(CL_ERR_BAD_DATA, OidToAlgorithm(t.node, &k, &h)) << oid;
    }
    // The AlgorithmIdentifier's parameter is never read: ecPublicKey with
    // the P-256 curve is SM2, with rsaEncryption too.
    for (const char* param : { "1.2.840.10045.3.1.7", "1.2.840.113549.1.1.1" }) {
        Tree alg, p;
        ASSERT_EQ(CL_OK, DerNewOid(param, &p.node));
        ASSERT_EQ(CL_OK, DerNewAlgorithmId("1.2.840.10045.2.1", p.node, &alg.node));
        // After success the parameter node belongs to the tree in alg. Without letting go of it
        // here, both destructors would free it.
        p.node = nullptr;
        KeyType k = 0;
        HashId h = 0;
        ASSERT_EQ(CL_OK, DerReadAlgorithmId(alg.node, &k, &h));
        EXPECT_EQ(KEY_TYPE_SM2, k);
    }
}

TEST(EarlierMap, SigAlgOid)
{
    // RSA and SM2 look for a combined signature OID and give CL_ERR_INVALID_PARAM when there is
    // none for the hash. Other key values, 0x103 and NONE, get the OID of the plain hash; NONE
    // without a known hash gives CL_ERR_NOT_FOUND.
    const struct {
        KeyType key;
        HashId hash;
        ClErrorCode rc;
        const char* oid;
    } cases[] = {
        { KEY_TYPE_RSA, HASH_ALG_NONE, CL_OK, "1.2.840.113549.1.1.1" },
        { KEY_TYPE_RSA, HASH_ALG_MD5, CL_OK, "1.2.840.113549.1.1.4" },
        { KEY_TYPE_RSA, HASH_ALG_SHA1, CL_OK, "1.2.840.113549.1.1.5" },
        { KEY_TYPE_RSA, HASH_ALG_SHA256, CL_OK, "1.2.840.113549.1.1.11" },
        { KEY_TYPE_RSA, HASH_ALG_SHA384, CL_OK, "1.2.840.113549.1.1.12" },
        { KEY_TYPE_RSA, HASH_ALG_SHA512, CL_OK, "1.2.840.113549.1.1.13" },
        { KEY_TYPE_RSA, HASH_ALG_SM3, CL_OK, "1.2.156.10197.1.504" },
        { KEY_TYPE_RSA, HASH_ALG_MD5_SHA1, CL_ERR_INVALID_PARAM, "" },
        { KEY_TYPE_SM2, HASH_ALG_NONE, CL_OK, "1.2.156.10197.1.301" },
        { KEY_TYPE_SM2, HASH_ALG_SM3, CL_OK, "1.2.156.10197.1.501" },
        { KEY_TYPE_SM2, HASH_ALG_SHA256, CL_ERR_INVALID_PARAM, "" },
        { 0x103, HASH_ALG_SHA256, CL_OK, "2.16.840.1.101.3.4.2.1" }, // another curve's id
        { 0x103, HASH_ALG_SM3, CL_OK, "1.2.156.10197.1.401" },
        { KEY_TYPE_NONE, HASH_ALG_MD5, CL_OK, "1.2.840.113549.2.5" },
        { KEY_TYPE_NONE, HASH_ALG_SHA1, CL_OK, "1.3.14.3.2.26" },
        { KEY_TYPE_NONE, HASH_ALG_SHA384, CL_OK, "2.16.840.1.101.3.4.2.2" },
        { KEY_TYPE_NONE, HASH_ALG_SHA512, CL_OK, "2.16.840.1.101.3.4.2.3" },
        { KEY_TYPE_NONE, HASH_ALG_NONE, CL_ERR_NOT_FOUND, "" },
        { KEY_TYPE_NONE, HASH_ALG_MD5_SHA1, CL_ERR_NOT_FOUND, "" },
    };
    for (const auto& c : cases) {
        char text[OID_TEXT_SIZE] = "";
        EXPECT_EQ(c.rc, SigAlgOid(c.key, c.hash, text, sizeof text)) << c.key << " " << c.hash;
        if (c.rc == CL_OK) {
            EXPECT_EQ(std::string(c.oid), text);
        }
    }
    char small[20];
    // Unlike OidFromTlv, which empties the text, SigAlgOid leaves a buffer that is too small
    // untouched.
    memset(small, 'x', sizeof small);
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, SigAlgOid(KEY_TYPE_RSA, HASH_ALG_SHA256, small, sizeof small));
    EXPECT_EQ('x', small[0]);
    char exact[22]; // 21 characters and the NUL
    EXPECT_EQ(CL_OK, SigAlgOid(KEY_TYPE_RSA, HASH_ALG_SHA256, exact, sizeof exact));
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, SigAlgOid(KEY_TYPE_RSA, HASH_ALG_SHA256, exact, sizeof exact - 1));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, SigAlgOid(KEY_TYPE_RSA, HASH_ALG_SHA1, nullptr, 64));
}

TEST(EarlierMap, KeyAlgorithmIds)
{
    // The RSA rows end in 0500, a NULL parameter: 11 bytes of OID and 2 of NULL make 0d. A bare
    // SM2 key has the curve OID in that place instead, 9 + 10 = 19 = 0x13. For 0x103 only SHA-1 is
    // accepted here, although SigAlgOid also names SHA-256 for it.
    const struct {
        KeyType key;
        HashId hash;
        const char* hex; // empty: CL_ERR_INVALID_PARAM
    } cases[] = {
        { KEY_TYPE_RSA, HASH_ALG_NONE, "300d06092a864886f70d0101010500" },
        { KEY_TYPE_SM2, HASH_ALG_NONE, "301306072a8648ce3d020106082a811ccf5501822d" },
        { KEY_TYPE_RSA, HASH_ALG_SHA256, "300d06092a864886f70d01010b0500" },
        { KEY_TYPE_SM2, HASH_ALG_SM3, "300c06082a811ccf550183750500" },
        { 0x103, HASH_ALG_SHA1, "300906052b0e03021a0500" },
        { 0x103, HASH_ALG_NONE, "" },
        { KEY_TYPE_SM2, HASH_ALG_SHA1, "" },
        { KEY_TYPE_RSA, HASH_ALG_MD5_SHA1, "" },
        { 0x103, HASH_ALG_SHA256, "" },
    };
    for (const auto& c : cases) {
        Tree t;
        ClErrorCode rc = DerNewKeyAlgorithmId(c.key, c.hash, &t.node);
        if (!*c.hex) {
            EXPECT_EQ(CL_ERR_INVALID_PARAM, rc) << c.key << " " << c.hash;
            EXPECT_EQ(nullptr, t.node);
            continue;
        }
        ASSERT_EQ(CL_OK, rc) << c.key << " " << c.hash;
        EXPECT_EQ(c.hex, ToHex(Encode(t.node)));
    }
}

TEST(EarlierDer, KeyUsage)
{
    // The certificate's extensions: keyUsage is critical there.
    Tree cert;
    // The bytes passed in are a temporary, gone after this statement; the reads below rely on the
    // tree not pointing into them.
    ASSERT_EQ(CL_OK, Parse(Fixture("usage_cert.der"), cert));
    const DerNode* tbs = cert.node->firstChild;
    const DerNode* ext = nullptr;
    // The extensions are the field of the certificate body tagged A3. Optional fields may stand
    // before it, so it is found by tag and not by position.
    for (const DerNode* n = tbs->firstChild; n; n = n->next)
        if (n->tag == 0xA3)
            ext = n;
    ASSERT_NE(nullptr, ext);
    uint32_t usage = 0;
    ASSERT_EQ(CL_OK, DerGetKeyUsage(ext, &usage));
    EXPECT_EQ(0x121u, usage); // digitalSignature, keyCertSign, decipherOnly

    auto extensions = [](const char* bitString, bool critical) {
        Bytes e = Cat(Tlv(0x06, Hex("551d0f")), critical ? Hex("0101ff") : Bytes());
        e = Cat(e, Tlv(0x04, Hex(bitString)));
        return Tlv(0xA3, Tlv(0x30, Tlv(0x30, e)));
    };
    // BIT STRING bits count from the top of the first byte, and bit i becomes 1 << i in the mask.
    // 0303070080 has 7 unused bits and the value 00 80: the top bit of the second byte is bit 8,
    // so 0x100.
    const struct {
        const char* bits;
        ClErrorCode rc;
        uint32_t usage;
    } cases[] = {
        { "03020184", CL_OK, 0x21 },         // 00100001 reversed: bits 0 and 5
        { "0303070080", CL_OK, 0x100 },      // decipherOnly alone
        { "030307ff80", CL_OK, 0x1FF },      // nine bits only
        { "03040000ff80", CL_ERR_BAD_DATA, 0 }, // three value bytes
        { "0402ffff", CL_ERR_BAD_DATA, 0 },  // not a BIT STRING
        { "030201", CL_ERR_BAD_DATA, 0 },    // short
    };
    for (const auto& c : cases)
        for (bool critical : { false, true }) {
            Tree t;
            // Even the broken rows parse, because the OCTET STRING hides its content from the
            // tree; the error has to come from DerGetKeyUsage.
            ASSERT_EQ(CL_OK, Parse(extensions(c.bits, critical), t)) << c.bits;
            uint32_t u = 0xDEAD;
            EXPECT_EQ(c.rc, DerGetKeyUsage(t.node, &u)) << c.bits << " " << critical;
            if (c.rc == CL_OK) {
                EXPECT_EQ(c.usage, u) << c.bits;
            }
        }
    // No keyUsage: success, the mask untouched; a long OID is skipped.
    Bytes o70 = Fixture("oid70.der");
    Bytes other = Tlv(0xA3, Tlv(0x30, Tlv(0x30, Cat(o70, Tlv(0x04, Hex("0500"))))));
    Tree t;
    ASSERT_EQ(CL_OK, Parse(other, t));
    uint32_t u = 0xDEAD;
    // Success does not mean that a mask was written, so a caller must set its own default first.
    EXPECT_EQ(CL_OK, DerGetKeyUsage(t.node, &u));
    EXPECT_EQ(0xDEADu, u);
}

namespace {

// Asks for the size, then fills, and checks that the size counts the NUL and stays the same
// between the two calls. An error of the size query goes to rc, if given, and the text is then a
// marker that no name produces here.
std::string NameText(const DerNode* name, ClErrorCode* rc = nullptr)
{
    uint32_t size = 0;
    ClErrorCode r = DnToString(name, nullptr, &size);
    if (rc)
        *rc = r;
    if (r != CL_OK)
        return "<error>";
    std::string s(size, 'x');
    EXPECT_EQ(CL_OK, DnToString(name, &s[0], &size));
    EXPECT_EQ(s.size(), size);
    EXPECT_EQ(0, s.back());
    s.pop_back();
    return s;
}

}  // namespace

TEST(EarlierNames, TextBothWays)
{
    // Pairs with an unknown key are dropped without an error, so CL_OK does not mean that the
    // whole text was used; the count of RDNs shows what was kept. The value starts after the first
    // "=", hence CN=a=b. Dotted keys come back with the prefix OID. in capitals, however they were
    // given.
    const struct {
        const char* in;
        uint32_t rdns;
        const char* out;
    } cases[] = {
        { "CN=a,O=b", 2, "CN=a,O=b" },
        { "CN=a, O=b", 1, "CN=a" },                 // " O" is no key
        { "OID.2.5.4.5=123", 1, "OID.2.5.4.5=123" },
        { "2.5.4.5=123", 1, "OID.2.5.4.5=123" },
        { "oid.2.5.4.5=1", 1, "OID.2.5.4.5=1" },
        { "OID.1.2.840.113549.1.9.1=x@y", 1, "OID.1.2.840.113549.1.9.1=x@y" },
        { "E=x@y,CN=z", 1, "CN=z" },                // there is no E
        { "cn=a,ST=b,CN=c", 1, "CN=c" },            // case-sensitive keys
        { "CN=a,C=b,L=c,S=d,O=e,OU=f,T=g,G=h", 8, "CN=a,C=b,L=c,S=d,O=e,OU=f,T=g,G=h" },
        { "1.2.x=bad,CN=ok", 1, "CN=ok" },          // a dotted key that is no OID: skipped
        { "CN=a=b", 1, "CN=a=b" },
        { "CN=", 1, "CN=" },
        { "no pairs", 0, "" },
        { "", 0, "" },
    };
    for (const auto& c : cases) {
        Tree t;
        ASSERT_EQ(CL_OK, DnFromString(c.in, (uint32_t)strlen(c.in), &t.node)) << c.in;
        EXPECT_EQ(c.rdns, DerChildCount(t.node)) << c.in;
        EXPECT_EQ(std::string(c.out), NameText(t.node)) << c.in;
    }
    // A UTF8String value goes out as its bytes: the CJK text openssl made.
    Tree t;
    std::string cjk = "CN=\xe5\xbc\xa0\xe4\xb8\x89";
    ASSERT_EQ(CL_OK, DnFromString(cjk.c_str(), (uint32_t)cjk.size(), &t.node));
    EXPECT_EQ(cjk, NameText(t.node));
    // Size query.
    uint32_t size = 3;
    char buf[16];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, DnToString(t.node, buf, &size));
    EXPECT_EQ(cjk.size() + 1, size);
    EXPECT_EQ('x', buf[0]);
}

TEST(EarlierNames, MalformedNames)
{
    auto atv = [](const Bytes& extra) {
        return Tlv(0x30, Cat(Cat(Tlv(0x06, Hex("550403")), Tlv(0x0C, Text("a"))), extra));
    };
    // A name is a SEQUENCE (30) of SETs (31) of SEQUENCEs, each with an OID and then a value; a
    // wrong tag, order or count at any of these levels is refused. A third element in the
    // attribute gives CL_ERR_BUFFER_TOO_SMALL even though NameText is only asking for the size, so
    // that code does not always mean a short buffer.
    const struct {
        Bytes der;
        ClErrorCode rc;
        const char* text;
    } cases[] = {
        { Tlv(0x30, Bytes()), CL_OK, "" },
        { Tlv(0x30, Tlv(0x31, atv(Bytes()))), CL_OK, "CN=a" },
        // Only the first attribute of an RDN is read.
        { Tlv(0x30, Tlv(0x31, Cat(atv(Bytes()), Tlv(0x30, Cat(Tlv(0x06, Hex("55040a")), Tlv(0x0C, Text("b"))))))),
          CL_OK, "CN=a" },
        { Tlv(0x30, Tlv(0x31, atv(Tlv(0x05, Bytes())))), CL_ERR_BUFFER_TOO_SMALL, "" },
        { Tlv(0x30, Tlv(0x31, Tlv(0x30, Tlv(0x06, Hex("550403"))))), CL_ERR_BAD_DATA, "" },
        { Tlv(0x30, Tlv(0x31, Tlv(0x30, Cat(Tlv(0x0C, Text("a")), Tlv(0x06, Hex("550403")))))), CL_ERR_BAD_DATA, "" },
        { Tlv(0x30, Tlv(0x31, Bytes())), CL_ERR_BAD_DATA, "" },
        { Tlv(0x30, Tlv(0x30, atv(Bytes()))), CL_ERR_BAD_DATA, "" },
        { Tlv(0x31, Tlv(0x31, atv(Bytes()))), CL_ERR_BAD_DATA, "" },
        // A zero byte inside a value would cut the text short.
        { Tlv(0x30, Tlv(0x31, Tlv(0x30, Cat(Tlv(0x06, Hex("550403")), Tlv(0x0C, Hex("610062")))))),
          CL_ERR_BAD_DATA, "" },
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        Tree t;
        // Each row is well-formed DER, so a refusal below comes from the name code and not from
        // the parser.
        ASSERT_EQ(CL_OK, Parse(cases[i].der, t)) << i;
        ClErrorCode rc = CL_OK;
        std::string s = NameText(t.node, &rc);
        EXPECT_EQ(cases[i].rc, rc) << i;
        if (rc == CL_OK) {
            EXPECT_EQ(std::string(cases[i].text), s) << i;
        }
    }
}

// Base64 against openssl base64, and the decoder's strictness.
TEST(EarlierBase64, AgainstOpenssl)
{
    std::string lines = FixtureText("base64.txt");
    ASSERT_FALSE(lines.empty());
    size_t pos = 0, count = 0;
    while (pos < lines.size()) {
        size_t end = lines.find('\n', pos);
        // FixtureText has cut the line end off the last line, so no newline is found there; pos
        // then moves past the end and the loop stops.
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(pos, end - pos);
        pos = end + 1;
        size_t space = line.find(' ');
        ASSERT_NE(std::string::npos, space);
        Bytes data = Hex(line.substr(0, space));
        std::string text = line.substr(space + 1);
        char enc[128];
        // The returned length leaves out the NUL, which still needs room: with exactly text.size()
        // bytes the encoder returns 0 and an empty string.
        EXPECT_EQ(text.size(), Base64Encode(data.data(), (uint32_t)data.size(), enc, sizeof enc));
        EXPECT_EQ(text, std::string(enc));
        EXPECT_EQ(0u, Base64Encode(data.data(), (uint32_t)data.size(), enc, (uint32_t)text.size()));
        EXPECT_EQ(0, enc[0]);
        uint8_t dec[128];
        memset(dec, 0xAA, sizeof dec);
        ASSERT_EQ(data.size(), Base64Decode(text.c_str(), (uint32_t)text.size(), dec)) << text;
        EXPECT_EQ(data, Bytes(dec, dec + data.size()));
        // The decoder puts a zero byte after the data, so its output buffer must be one byte
        // larger than the decoded size.
        EXPECT_EQ(0, dec[data.size()]);
        count++;
    }
    // A fixed count, so that a fixture cut short cannot pass with fewer lines.
    EXPECT_EQ(48u, count);
}

TEST(EarlierBase64, StrictDecoder)
{
    // Four characters carry 24 bits. QUI= has the values 16, 20 and 8, that is 010000 010100
    // 001000: the bytes 41 and 42, with two bits left over.
    const struct {
        const char* text;
        const char* hex; // null: refused
    } cases[] = {
        { "QQ==", "41" },
        { "QUI=", "4142" },
        { "QUJD", "414243" },
        { "QUJDRA==", "41424344" },
        { "QQ", nullptr },          // shorter than four
        { "QUJDR", nullptr },       // not a multiple of four
        { "QQ=A", nullptr },        // "=" before the end
        { "Q===", nullptr },
        { "====", nullptr },
        { "QQ==QUJD", nullptr },    // "=" in the middle
        { "=QUJ", nullptr },
        { "QUJ*", nullptr },        // outside the alphabet
        { "QU-_", nullptr },        // the URL-safe alphabet is not taken
        { "QU\nJ", nullptr },
        { "QUJD ", nullptr },
    };
    for (const auto& c : cases) {
        uint8_t out[16];
        memset(out, 0xAA, sizeof out);
        uint32_t n = Base64Decode(c.text, (uint32_t)strlen(c.text), out);
        if (!c.hex) {
            EXPECT_EQ(0u, n) << c.text;
            // The first output byte must survive a refusal. QQ==QUJD begins with a valid group, so
            // the whole text has to be judged before anything is stored.
            EXPECT_EQ(0xAA, out[0]) << c.text;
            continue;
        }
        Bytes want = Hex(c.hex);
        ASSERT_EQ(want.size(), n) << c.text;
        EXPECT_EQ(want, Bytes(out, out + n));
        EXPECT_EQ(0, out[n]);
    }
    // Null text and null output give 0 just as malformed text does, so the return value alone does
    // not tell them apart.
    uint8_t out[8];
    EXPECT_EQ(0u, Base64Decode(nullptr, 4, out));
    EXPECT_EQ(0u, Base64Decode("QUJD", 4, nullptr));
    // A zero byte inside the text is foreign too.
    EXPECT_EQ(0u, Base64Decode("QU\0D", 4, out));
}
