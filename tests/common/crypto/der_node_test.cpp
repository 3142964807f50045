// DER tree, header and TLV helpers against DER the host openssl tool made.
// test-depends: der_fixtures
#include <gtest/gtest.h>
#include <string.h>
#include <vector>

#include "common/base/memory.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"
#include "tests/common/crypto/der_fixture.h"

// Exercises the DER code from both ends: bytes parsed into trees and encoded back, and trees built
// node by node and encoded. The parser is held to strict DER, while the header peek functions
// accept looser lengths. The build tests also pin down who owns a node after each call and when a
// tree's recorded lengths stop matching its content. Most tests go through Parse for input and
// EncodeDer for output, and free the root alone, which takes its children with it.
typedef std::vector<uint8_t> Bytes;

// An empty vector may have a null data(), so a non-null pointer stands in for it and the size
// alone describes the input.
static ClErrorCode Parse(const Bytes& b, DerNode** out)
{
    return DerParse(b.empty() ? (const uint8_t*)"" : b.data(), (uint32_t)b.size(), out);
}

static const char* const kFixtures[] = { "der_cert.der", "der_names.der", "der_tag2.der", "real_cert.der",
                                         "pkcs8.der", "req_cjk.der", "spki_rsa.der", "spki_sm2.der" };

// Equality with the input shows that the tree keeps every tag, length and content byte of these
// fixtures.
TEST(DerParse, FixturesEncodeBackByteForByte)
{
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        Bytes in = ReadDerFixture(name);
        ASSERT_FALSE(in.empty());
        DerNode* tree = NULL;
        ASSERT_EQ(CL_OK, Parse(in, &tree));
        EXPECT_EQ(in, EncodeDer(tree));
        DerFree(&tree);
        // DerFree takes the address of the pointer and clears it, so the variable can be used
        // again at once.
        EXPECT_EQ(NULL, tree);
    }
}

// Cuts start at 1 because a size of 0 gives CL_ERR_INVALID_PARAM, not CL_ERR_BAD_DATA.
TEST(DerParse, EveryTruncationAndOneMoreByteFail)
{
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        Bytes in = ReadDerFixture(name);
        ASSERT_FALSE(in.empty());
        for (size_t cut = 1; cut < in.size(); cut++) {
            // A marker that is never dereferenced: if it is still there after the call, a failed
            // parse did not write its output.
            DerNode* tree = (DerNode*)1;
            ASSERT_EQ(CL_ERR_BAD_DATA, DerParse(in.data(), (uint32_t)cut, &tree)) << cut;
            ASSERT_EQ((DerNode*)1, tree);
        }
        Bytes longer = in;
        // A byte after the outermost element is an error too; the element must fill the input
        // exactly.
        longer.push_back(0);
        DerNode* tree = NULL;
        EXPECT_EQ(CL_ERR_BAD_DATA, Parse(longer, &tree));
    }
}

TEST(DerParse, CertificateShape)
{
    DerNode* cert = NULL;
    ASSERT_EQ(CL_OK, Parse(ReadDerFixture("der_cert.der"), &cert));
    EXPECT_EQ(0x30, cert->tag);
    EXPECT_EQ(3u, DerChildCount(cert));
    DerNode* tbs = DerChildAt(cert, 0);
    // The explicit version comes first and the extensions last, so the serial number is child 1
    // and the public key child 6.
    EXPECT_EQ(8u, DerChildCount(tbs));
    DerNode* version = DerChildAt(tbs, 0);
    EXPECT_EQ(0xA0, version->tag);
    EXPECT_EQ(1u, version->constructed);
    // A constructed node has no data of its own; its content is held in its children.
    EXPECT_EQ(NULL, version->data);
    EXPECT_EQ(tbs, version->parent);
    DerNode* serial = DerChildAt(tbs, 1);
    // The leading 00 belongs to the content: F1 has its high bit set and would read as negative
    // without it.
    EXPECT_EQ(Bytes({ 0x00, 0xF1, 0xE2, 0xD3, 0xC4, 0xB5, 0xA6, 0x97, 0x88 }),
              Bytes(serial->data, serial->data + serial->length));
    DerNode* spki = DerChildAt(tbs, 6);
    EXPECT_EQ(2u, spki->headerSize);
    // 89 is below 128, so one length byte is enough and the header is 2 bytes. The BIT STRING
    // takes 68 of the 89 with its own header, which leaves 21 for the algorithm before it.
    EXPECT_EQ(89u, spki->length);
    EXPECT_EQ(66u, DerChildAt(spki, 1)->length);
    DerFree(&cert);
}

TEST(DerParse, TwoOctetTags)
{
    DerNode* t = NULL;
    ASSERT_EQ(CL_OK, Parse(ReadDerFixture("der_tag2.der"), &t));
    DerNode* a = DerChildAt(t, 0);
    // A two-octet tag is kept as one 16-bit value with the first octet on top. The header is then
    // 3 bytes: two for the tag and one for the length.
    EXPECT_EQ(0x9F21, a->tag);
    EXPECT_EQ(3u, a->headerSize);
    EXPECT_EQ(0u, a->constructed);
    DerNode* b = DerChildAt(t, 1);
    EXPECT_EQ(0xBF64, b->tag);
    // Bit 0x20 of the first octet marks a constructed element: it is set in BF and clear in 9F.
    EXPECT_EQ(1u, b->constructed);
    EXPECT_EQ(0x5F1F, DerChildAt(t, 2)->tag);
    DerFree(&t);

    uint8_t buf[8];
    EXPECT_EQ(4u, DerWriteTlv(0x9F21, (const uint8_t*)"\x05", 1, buf, sizeof buf));
    EXPECT_EQ(0, memcmp(buf, "\x9F\x21\x01\x05", 4));
}

TEST(DerParse, SmallExamples)
{
    DerNode* n = NULL;
    Bytes seq = { 0x30, 0x03, 0x02, 0x01, 0x05 };
    ASSERT_EQ(CL_OK, Parse(seq, &n));
    EXPECT_EQ(2u, n->headerSize);
    EXPECT_EQ(3u, n->length);
    EXPECT_EQ(NULL, n->data);
    // A fatal check, because the lines below read through firstChild.
    ASSERT_NE((DerNode*)NULL, n->firstChild);
    EXPECT_EQ(0x02, n->firstChild->tag);
    EXPECT_EQ(0x05, n->firstChild->data[0]);
    DerFree(&n);

    Bytes empty = { 0x30, 0x00 };
    ASSERT_EQ(CL_OK, Parse(empty, &n));
    // An empty SEQUENCE is valid and simply has no children.
    EXPECT_EQ(NULL, n->firstChild);
    DerFree(&n);
}

TEST(DerParse, MalformedInputIsRefused)
{
    // The long-form cases hold lengths that a shorter form could carry, which DER forbids. With
    // length FFFFFFFF, adding the 6 header bytes in 32 bits would wrap to 5 and seem to fit the
    // 7-byte buffer, so the bound has to hold without that sum. In 1F 81 the high bit of the
    // second octet announces a third, and tags stop at two.
    static const struct { const char* hex; const char* why; } cases[] = {
        { "30 80 02 01 05 00 00", "indefinite length" },
        { "04 80", "indefinite length, empty" },
        { "04 81 05 0102030405", "long form for a short length" },
        { "04 82 0005 0102030405", "padded length" },
        { "04 84 FFFFFFFF 00", "length beyond the buffer" },
        { "04 85 0100000000 00", "five length bytes" },
        { "30 03 02 02 05", "child past its parent" },
        { "30 04 02 01 05 00", "child leaves a byte over" },
        { "30 05 02 01 05 04", "header of a child cut" },
        { "1F 81 01 00", "third tag octet" },
        { "1F", "tag cut" },
        { "02", "no length" },
        { "30 02 30 80", "indefinite child" },
        { "A0 03 81 01", "constructed child cut" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DerNode* n = (DerNode*)1;
        EXPECT_EQ(CL_ERR_BAD_DATA, Parse(HexBytes(c.hex), &n));
        EXPECT_EQ((DerNode*)1, n);
    }
    DerNode* n = NULL;
    // Bad arguments get a different code from bad bytes: a null buffer, or a size of 0 even when
    // the pointer is good.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerParse(NULL, 3, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerParse((const uint8_t*)"\x05\x00", 0, &n));
}

// Wraps a NULL element in the given number of SEQUENCEs, from the inside out. The content reaches
// 128 bytes after 63 wraps, so the 64th needs a long-form length and the result is 131 bytes.
static Bytes Nested(int depth)
{
    Bytes b = { 0x05, 0x00 };
    for (int i = 0; i < depth; i++) {
        Bytes h = { 0x30 };
        // Room for the longest length field of a 32-bit size: one count byte and four length
        // bytes.
        uint8_t len[5];
        uint32_t n = DerEncodeLength((uint32_t)b.size(), len);
        h.insert(h.end(), len, len + n);
        b.insert(b.begin(), h.begin(), h.end());
    }
    return b;
}

TEST(DerParse, NestingLimit)
{
    DerNode* n = NULL;
    // 64 SEQUENCEs around the NULL are accepted and 65 are refused, which fixes the limit exactly.
    Bytes ok = Nested(64);
    ASSERT_EQ(CL_OK, Parse(ok, &n));
    EXPECT_EQ(ok, EncodeDer(n));
    DerFree(&n);
    EXPECT_EQ(CL_ERR_BAD_DATA, Parse(Nested(65), &n));
    // DerFree cleared n above, and the failed parse left it that way.
    EXPECT_EQ(NULL, n);
    EXPECT_EQ(CL_ERR_BAD_DATA, Parse(Nested(5000), &n));
}

// Peeking reads one header and does not apply the strict rules of DerParse. The padded length and
// the indefinite form that DerParse refuses are accepted here, but a length must still fit the
// buffer.
TEST(DerHeader, PeekAndTlvSizeReadLeniently)
{
    uint16_t tag = 0;
    uint32_t length = 99, field = 0;
    uint8_t hs = 0;
    Bytes padded = HexBytes("04 82 0005 0102030405");
    EXPECT_EQ(CL_OK, DerPeekHeader(padded.data(), (uint32_t)padded.size(), &tag, &length, &hs));
    EXPECT_EQ(4u, tag);
    EXPECT_EQ(5u, length);
    EXPECT_EQ(4u, hs);
    // 4 header bytes and 5 of content make 9. The field size of 3 counts 82 00 05, the length
    // bytes without the tag.
    EXPECT_EQ(9u, DerGetTlvSize(padded.data(), (uint32_t)padded.size(), &field));
    EXPECT_EQ(3u, field);
    EXPECT_EQ(0u, DerGetTlvSize(padded.data(), 8, NULL)); // content past the buffer

    Bytes indefinite = HexBytes("30 80");
    EXPECT_EQ(CL_OK, DerPeekHeader(indefinite.data(), 2, &tag, &length, NULL));
    // The indefinite form is reported as length 0, so the TLV size is the 2 header bytes alone. A
    // caller cannot tell it from an empty element by the length.
    EXPECT_EQ(0u, length);
    EXPECT_EQ(2u, DerGetTlvSize(indefinite.data(), 2, &field));
    EXPECT_EQ(1u, field);

    Bytes five = HexBytes("04 85 0100000000");
    // Each output pointer may be NULL when the caller wants just the verdict.
    EXPECT_EQ(CL_ERR_BAD_DATA, DerPeekHeader(five.data(), (uint32_t)five.size(), NULL, NULL, NULL));
    Bytes huge = HexBytes("04 84 FFFFFFFF 00");
    EXPECT_EQ(CL_ERR_BAD_DATA, DerPeekHeader(huge.data(), (uint32_t)huge.size(), NULL, NULL, NULL));
    EXPECT_EQ(0u, DerGetTlvSize(huge.data(), (uint32_t)huge.size(), NULL));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerPeekHeader(huge.data(), 0, NULL, NULL, NULL));
    // DerGetTlvSize has no error code; 0 means failure, which no real element can have as its
    // size.
    EXPECT_EQ(0u, DerGetTlvSize(NULL, 5, NULL));
    // The length bytes themselves cut off.
    EXPECT_EQ(CL_ERR_BAD_DATA, DerPeekHeader(huge.data(), 4, NULL, NULL, NULL));
}

TEST(DerWriteTlv, Table)
{
    // The form of src depends on the tag. An OID comes as dotted text with size 0, an INTEGER
    // loses needless leading zeros but keeps one before a high bit, and a BIT STRING gains a 00
    // count of unused bits. For 2.100.3 the first two arcs join as 2 * 40 + 100 = 180, which is 81
    // 34 in base 128.
    static const struct { uint16_t tag; const char* src; uint32_t size; const char* hex; } cases[] = {
        { 0x06, "1.2.840.113549.1.1.1", 0, "06 09 2A864886F70D010101" },
        { 0x06, "2.100.3", 0, "06 03 813403" },
        { 0x02, "\x00\x00\xFF", 3, "02 02 00FF" },
        { 0x02, "\x00\x00", 2, "02 01 00" },
        { 0x02, "\x7F", 1, "02 01 7F" },
        { 0x03, "\xAB", 1, "03 02 00AB" },
        { 0x04, "xyz", 3, "04 03 78797A" },
        { 0x05, NULL, 0, "05 00" },
        { 0x02, NULL, 0, "02 01 00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        Bytes want = HexBytes(c.hex);
        uint8_t out[64];
        memset(out, 0xEE, sizeof out);
        // A NULL buffer asks for the size needed.
        EXPECT_EQ(want.size(), DerWriteTlv(c.tag, (const uint8_t*)c.src, c.size, NULL, 0));
        // One byte too few gives 0, and the 0xEE fill shows that nothing was written before the
        // size was checked.
        EXPECT_EQ(0u, DerWriteTlv(c.tag, (const uint8_t*)c.src, c.size, out, (uint32_t)want.size() - 1));
        EXPECT_EQ(0xEE, out[0]);
        ASSERT_EQ(want.size(), DerWriteTlv(c.tag, (const uint8_t*)c.src, c.size, out, sizeof out));
        EXPECT_EQ(want, Bytes(out, out + want.size()));
    }
    uint8_t out[512];
    // Tags that do not form one or two whole octets: 12 does not announce a second octet, 1F does
    // but has none, and the 81 in 9F81 asks for a third.
    EXPECT_EQ(0u, DerWriteTlv(0x1234, (const uint8_t*)"a", 1, out, sizeof out));
    EXPECT_EQ(0u, DerWriteTlv(0x1F, (const uint8_t*)"a", 1, out, sizeof out));
    EXPECT_EQ(0u, DerWriteTlv(0x9F81, (const uint8_t*)"a", 1, out, sizeof out));
    // Size 0 with a non-null source is refused for an OCTET STRING, though an OID needs exactly
    // that.
    EXPECT_EQ(0u, DerWriteTlv(0x04, (const uint8_t*)"a", 0, out, sizeof out));
    EXPECT_EQ(0u, DerWriteTlv(0x04, NULL, 3, out, sizeof out));
    EXPECT_EQ(0u, DerWriteTlv(0x06, (const uint8_t*)"1", 0, out, sizeof out));
    // 4294967296 is 2^32, one more than a 32-bit arc can hold.
    EXPECT_EQ(0u, DerWriteTlv(0x06, (const uint8_t*)"1.2.4294967296", 0, out, sizeof out));

    // Content of 300 bytes takes a two-byte length; 200 bytes a one-byte long form.
    Bytes big(300, 0x41);
    // 300 is 0x012C, so the header is 04 82 01 2C and the total 304. 200 is 0xC8, so the header is
    // 3 bytes and the total 203.
    ASSERT_EQ(304u, DerWriteTlv(0x04, big.data(), 300, out, sizeof out));
    EXPECT_EQ(0, memcmp(out, "\x04\x82\x01\x2C", 4));
    ASSERT_EQ(203u, DerWriteTlv(0x04, big.data(), 200, out, sizeof out));
    EXPECT_EQ(0, memcmp(out, "\x04\x81\xC8", 3));

    // A long OID text is not cut: 2.999 followed by 80 arcs.
    std::string text = "2.999";
    for (int i = 0; i < 40; i++)
        text += ".1";
    // The loop adds 40 arcs of one byte each. 2.999 joins as 80 + 999 = 1079, which is 88 37, so
    // the content is 42 bytes (2A) and the whole 44.
    ASSERT_EQ(44u, DerWriteTlv(0x06, (const uint8_t*)text.c_str(), 0, out, sizeof out));
    EXPECT_EQ(0, memcmp(out, "\x06\x2A\x88\x37\x01", 5));
}

// The input is an unsigned big-endian number. FF FF therefore becomes 00 FF FF and not a negative
// value, and an empty input becomes a single 00.
TEST(DerBuild, Integers)
{
    static const struct { const char* in; uint32_t size; const char* content; } cases[] = {
        { "\x00\x00\x80", 3, "0080" }, { "\x00\x00", 2, "00" }, { "\x01\x00", 2, "0100" },
        { "", 0, "00" }, { "\xFF\xFF", 2, "00FFFF" },
    };
    for (const auto& c : cases) {
        DerNode* n = NULL;
        ASSERT_EQ(CL_OK, DerNewInteger((const uint8_t*)c.in, c.size, &n));
        EXPECT_EQ(HexBytes(c.content), Bytes(n->data, n->data + n->length)) << c.content;
        EXPECT_EQ(2u, n->headerSize);
        DerFree(&n);
    }
    DerNode* n = NULL;
    ASSERT_EQ(CL_OK, DerNewIntegerU32(0xFFFFFFFFu, &n));
    EXPECT_EQ(HexBytes("00FFFFFFFF"), Bytes(n->data, n->data + n->length));
    DerFree(&n);
    ASSERT_EQ(CL_OK, DerNewIntegerU32(0, &n));
    EXPECT_EQ(HexBytes("020100"), EncodeDer(n));
    DerFree(&n);
    // NULL goes with size 0 at most; here it claims two bytes.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerNewInteger(NULL, 2, &n));
}

// Each part is finished before it is appended to seq, because an append does not correct lengths
// further up. From then on seq owns the part, so i, s, nb and alg stay usable as pointers but are
// not freed here.
TEST(DerBuild, TreeEncodesAndCompares)
{
    DerNode *seq = NULL, *i = NULL, *s = NULL, *nb = NULL, *na = NULL;
    ASSERT_EQ(CL_OK, DerNewSequence(&seq));
    ASSERT_EQ(CL_OK, DerNewIntegerU32(5, &i));
    ASSERT_EQ(CL_OK, DerAppendChild(seq, i));
    ASSERT_EQ(CL_OK, DerNewPrintableString("CN", &s));
    ASSERT_EQ(CL_OK, DerAppendChild(seq, s));
    ASSERT_EQ(CL_OK, DerNewUtcTime("250101000000Z", &nb));
    ASSERT_EQ(CL_OK, DerNewGeneralizedTime("20991231235959Z", &na));
    // The last argument is both input and result: nb goes in as the first child and comes back as
    // the new SEQUENCE. na becomes the second child and its pointer is cleared, so the UTCTime is
    // encoded before the GeneralizedTime.
    ASSERT_EQ(CL_OK, DerNewPair(0x30, &na, &nb));
    EXPECT_EQ(NULL, na);
    ASSERT_EQ(CL_OK, DerAppendChild(seq, nb));
    DerNode* alg = NULL;
    ASSERT_EQ(CL_OK, DerNewAlgorithmId("1.2.840.113549.1.1.11", NULL, &alg));
    // DerWrap puts the new [0] node in alg, with the old node as its child.
    ASSERT_EQ(CL_OK, DerWrap(0xA0, &alg));
    ASSERT_EQ(CL_OK, DerAppendChild(seq, alg));
    Bytes enc = EncodeDer(seq);
    // The outer 3A is 58: 3 for the INTEGER, 4 for the string, 34 for the two times and 17 for the
    // wrapped algorithm. The NULL parameters given above come out as 05 00.
    Bytes want = HexBytes("30 3A 020105 1302434E"
                          "30 20 170D3235303130313030303030305A 180F32303939313233313233353935395A"
                          "A0 0F 300D 06092A864886F70D01010B 0500");
    EXPECT_EQ(want, enc);

    DerNode* back = NULL;
    ASSERT_EQ(CL_OK, Parse(enc, &back));
    EXPECT_EQ(1, DerEqual(seq, back));
    // Changes the value but no length, so the comparison has to look at content bytes as well.
    back->firstChild->data[0] = 6;
    EXPECT_EQ(0, DerEqual(seq, back));
    DerFree(&back);

    // Short buffer: refused, size untouched.
    uint32_t size = (uint32_t)enc.size() - 1;
    Bytes out(enc.size());
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, DerEncode(seq, out.data(), &size));
    EXPECT_EQ(enc.size() - 1, size);

    // Children.
    DerNode* kids[2];
    uint32_t count = 2;
    // count goes in as the capacity and comes back as the full number of children. The slots that
    // exist are filled even when the call reports too little room.
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, DerGetChildren(seq, kids, &count));
    EXPECT_EQ(4u, count);
    EXPECT_EQ(i, kids[0]);
    EXPECT_EQ(s, kids[1]);
    DerNode** list = NULL;
    ASSERT_EQ(CL_OK, DerListChildren(seq, &list, &count));
    EXPECT_EQ(4u, count);
    EXPECT_EQ(alg, list[3]);
    // Just the array belongs to the caller; the nodes in it are still owned by seq.
    MemFree(&list);
    DerFree(&seq);
}

TEST(DerBuild, StaleTreeIsRefused)
{
    DerNode *outer = NULL, *inner = NULL, *late = NULL;
    ASSERT_EQ(CL_OK, DerNewSequence(&outer));
    ASSERT_EQ(CL_OK, DerNewSequence(&inner));
    ASSERT_EQ(CL_OK, DerAppendChild(outer, inner));
    ASSERT_EQ(CL_OK, DerNewNull(&late));
    // Appending inside a finished tree leaves the outer length stale.
    ASSERT_EQ(CL_OK, DerAppendChild(inner, late));
    // The recorded 2 covers inner while it was empty (30 00). With the NULL added inner takes 4
    // bytes, and DerEncode refuses the mismatch even when it is asked for the size alone.
    EXPECT_EQ(2u, outer->length);
    uint32_t size = 0;
    EXPECT_EQ(CL_ERR_BAD_DATA, DerEncode(outer, NULL, &size));
    // The inner tree alone is sound.
    EXPECT_EQ(CL_OK, DerEncode(inner, NULL, &size));
    EXPECT_EQ(4u, size);
    DerFree(&outer);

    DerNode* p = NULL;
    ASSERT_EQ(CL_OK, DerNewOctetString((const uint8_t*)"ab", 2, &p));
    // A length of 200 needs a 3-byte header, while headerSize still says 2.
    p->length = 200; // a length that no longer matches the header size recorded
    EXPECT_EQ(CL_ERR_BAD_DATA, DerEncode(p, NULL, &size));
    p->length = 2;
    p->firstChild = p; // a primitive with children
    EXPECT_EQ(CL_ERR_BAD_DATA, DerEncode(p, NULL, &size));
    // The node must stop being its own child before DerFree walks the tree.
    p->firstChild = NULL;
    DerFree(&p);
}

// A refused call leaves its nodes with the caller, which is why child can still be appended to seq
// after the failures above it.
TEST(DerBuild, ArgumentsAndOwnership)
{
    DerNode *prim = NULL, *child = NULL, *seq = NULL, *n = NULL;
    ASSERT_EQ(CL_OK, DerNewOctetString((const uint8_t*)"a", 1, &prim));
    ASSERT_EQ(CL_OK, DerNewNull(&child));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerAppendChild(prim, child));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerAppendChild(NULL, child));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerWrap(0x04, &child));
    // Parents need a constructed tag, and 0x04 is primitive.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerNewNodeOfTwo(0x04, prim, child, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerNewNode(0x1234, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerSetContent(prim, (const uint8_t*)"b", 1)); // has content
    ASSERT_EQ(CL_OK, DerNewSequence(&seq));
    ASSERT_EQ(CL_OK, DerAppendChild(seq, child));
    // A child already in a tree cannot be appended again.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerAppendChild(seq, child));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerAppendChild(seq, seq));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DerSetContent(seq, (const uint8_t*)"b", 1));
    // Unusable OID text counts as bad data, unlike the malformed tag above, which is a bad
    // argument.
    EXPECT_EQ(CL_ERR_BAD_DATA, DerNewOid("1", &n));
    EXPECT_EQ(CL_ERR_BAD_DATA, DerNewOid("1.2.4294967296", &n));
    DerFree(&prim);
    // Frees child as well, since seq took it over.
    DerFree(&seq);

    // A constructed node made from content gets it as children.
    ASSERT_EQ(CL_OK, DerCreateNode(0x31, 3, (const uint8_t*)"\x02\x01\x07", &n));
    EXPECT_EQ(1u, DerChildCount(n));
    EXPECT_EQ(HexBytes("3103020107"), EncodeDer(n));
    DerFree(&n);
    // The content is parsed while the node is made, so an INTEGER that lacks its content byte
    // fails here and not at encoding.
    EXPECT_EQ(CL_ERR_BAD_DATA, DerCreateNode(0x31, 2, (const uint8_t*)"\x02\x01", &n));
}
