// Values of DER nodes: INTEGERs, BIT STRINGs, keyUsage, character strings.
// test-depends: der_fixtures
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

#include "common/crypto/der_node.h"
#include "common/crypto/der_value.h"
#include "tests/common/crypto/der_fixture.h"

// Checks how the content of DER nodes turns into C values: signed integers, bit strings, the
// keyUsage mask and text in three character widths. Most inputs are short hex elements parsed by
// Node; keyUsage and names are also read from fixtures. Variable-sized results share one
// convention: a NULL output asks for the size, and too small a buffer reports the size needed.
typedef std::vector<uint8_t> Bytes;

// The caller frees the node. A parse failure is recorded with the hex text but does not stop the
// test.
static DerNode* Node(const char* hex)
{
    Bytes b = HexBytes(hex);
    DerNode* n = NULL;
    EXPECT_EQ(CL_OK, DerParse(b.data(), (uint32_t)b.size(), &n)) << hex;
    return n;
}

TEST(DerValue, Integers)
{
    // Content is read as two's complement with sign extension: FF is -1, while 00 80 is 128
    // because of its leading zero. Empty content reads as 0. Five bytes do not fit an int32_t and
    // give the code 0xFFFFFFFF, distinct from the one for a wrong tag.
    static const struct { const char* hex; ClErrorCode rc; int32_t value; } cases[] = {
        { "02 01 FF", CL_OK, -1 }, { "02 02 0080", CL_OK, 128 }, { "02 00", CL_OK, 0 },
        { "02 04 7FFFFFFF", CL_OK, 0x7FFFFFFF }, { "02 04 80000000", CL_OK, INT32_MIN },
        { "02 05 0100000000", 0xFFFFFFFFu, 1234 }, { "04 01 01", CL_ERR_BAD_DATA, 1234 },
    };
    for (const auto& c : cases) {
        DerNode* n = Node(c.hex);
        // A value none of the good cases produces, so the error rows can show that a failure
        // leaves the output alone.
        int32_t v = 1234;
        EXPECT_EQ(c.rc, DerGetInteger(n, &v)) << c.hex;
        EXPECT_EQ(c.value, v) << c.hex;
        DerFree(&n);
    }
    int32_t v;
    EXPECT_EQ(CL_ERR_BAD_DATA, DerGetInteger(NULL, &v));
}

TEST(DerValue, BitStrings)
{
    // The first content byte says how many low bits of the last byte are unused, and those bits
    // are cleared: 03 FF FF gives FF F8, and 07 FF gives 80. A count above 7 is refused, and so is
    // a nonzero count with no byte to apply it to.
    static const struct { const char* content; ClErrorCode rc; const char* bits; } cases[] = {
        { "03FFFF", CL_OK, "FFF8" }, { "00", CL_OK, "" }, { "0800", CL_ERR_BAD_DATA, "" },
        { "01", CL_ERR_BAD_DATA, "" }, { "00ABCD", CL_OK, "ABCD" }, { "07FF", CL_OK, "80" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        Bytes content = HexBytes(c.content);
        uint8_t out[8];
        uint32_t size = sizeof out;
        ASSERT_EQ(c.rc, DerReadBitStringContent(content.data(), (uint32_t)content.size(), out, &size));
        // Output is compared on success alone.
        if (c.rc == CL_OK) {
            EXPECT_EQ(HexBytes(c.bits), Bytes(out, out + size));
        }
    }
    // Size query and short output.
    Bytes content = HexBytes("00ABCDEF");
    uint32_t size = 0;
    EXPECT_EQ(CL_OK, DerReadBitStringContent(content.data(), 4, NULL, &size));
    EXPECT_EQ(3u, size);
    uint8_t out[3] = { 0xEE, 0xEE, 0xEE };
    size = 2;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, DerReadBitStringContent(content.data(), 4, out, &size));
    // The size is raised to what is needed although nothing is copied, so the caller can retry
    // with it. DerEncode, by contrast, leaves the size as it was.
    EXPECT_EQ(3u, size);
    EXPECT_EQ(0xEE, out[0]);

    // Node and flat forms; the TLV must lie within the buffer given.
    Bytes tlv = HexBytes("03 03 00 AB CD");
    size = sizeof out;
    EXPECT_EQ(CL_OK, DerReadBitString(tlv.data(), 5, out, &size));
    EXPECT_EQ(2u, size);
    // The element takes 5 bytes, so with 4 given its last content byte lies outside.
    EXPECT_EQ(CL_ERR_BAD_DATA, DerReadBitString(tlv.data(), 4, out, &size));
    DerNode* n = Node("03 03 00 AB CD");
    size = sizeof out;
    EXPECT_EQ(CL_OK, DerGetBitString(n, out, &size));
    EXPECT_EQ(0xAB, out[0]);
    DerFree(&n);
    n = Node("04 01 00");
    EXPECT_EQ(CL_ERR_BAD_DATA, DerGetBitString(n, out, &size));
    DerFree(&n);
}

// Puts keyUsage second and marks it critical, so the lookup has to pass over another extension and
// then over the optional BOOLEAN. All lengths are written as single bytes, which works while the
// whole stays below 128.
static ClErrorCode KeyUsage(const char* bitString, uint32_t* usage)
{
    // [3] { SEQUENCE { SEQUENCE { 2.5.29.19, OCTET STRING }, SEQUENCE { 2.5.29.15, TRUE, OCTET STRING { bits } } } }
    Bytes bits = HexBytes(bitString);
    Bytes ku = HexBytes("06 03 551D0F 01 01 FF 04");
    ku.push_back((uint8_t)bits.size());
    ku.insert(ku.end(), bits.begin(), bits.end());
    Bytes bc = HexBytes("30 0C 06 03 551D13 04 05 30030101FF");
    Bytes list = bc;
    list.push_back(0x30);
    list.push_back((uint8_t)ku.size());
    list.insert(list.end(), ku.begin(), ku.end());
    // The [3] length is 2 more than the list because it also covers the tag and length of the
    // SEQUENCE.
    Bytes all = { 0xA3, (uint8_t)(list.size() + 2), 0x30, (uint8_t)list.size() };
    all.insert(all.end(), list.begin(), list.end());
    DerNode* n = NULL;
    EXPECT_EQ(CL_OK, DerParse(all.data(), (uint32_t)all.size(), &n));
    ClErrorCode rc = DerGetKeyUsage(n, usage);
    DerFree(&n);
    return rc;
}

TEST(DerValue, KeyUsage)
{
    uint32_t usage = 0x7777;
    EXPECT_EQ(CL_OK, KeyUsage("03 02 05 A0", &usage));
    // Bit n of the BIT STRING, counted from the top of the first byte, becomes 1 << n. A0 sets
    // bits 0 and 2, which gives 1 + 4 = 5.
    EXPECT_EQ(0x0005u, usage);
    EXPECT_EQ(CL_OK, KeyUsage("03 03 07 80 80", &usage));
    // The top bit of the second byte is bit 8, so 80 80 gives 0x001 + 0x100.
    EXPECT_EQ(0x0101u, usage);
    // Three bytes of usage bits are more than the mask accepts, and this is reported as a size
    // error and not as bad data.
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, KeyUsage("03 04 00 80 80 80", &usage));
    EXPECT_EQ(CL_ERR_BAD_DATA, KeyUsage("04 02 05 A0", &usage));

    // The fixture certificate: digitalSignature and keyEncipherment.
    Bytes cert = ReadDerFixture("der_cert.der");
    DerNode* c = NULL;
    ASSERT_EQ(CL_OK, DerParse(cert.data(), (uint32_t)cert.size(), &c));
    usage = 0;
    // Child 7 of the first part of the certificate is its [3] extensions node.
    EXPECT_EQ(CL_OK, DerGetKeyUsage(DerChildAt(DerChildAt(c, 0), 7), &usage));
    EXPECT_EQ(0x0005u, usage);
    DerFree(&c);

    // No keyUsage: untouched; an empty [3]: untouched.
    DerNode* n = Node("A3 10 30 0E 30 0C 06 03 551D13 04 05 30030101FF");
    usage = 0x7777;
    // A missing keyUsage is not an error, so a caller must set usage beforehand to tell absent
    // from present.
    EXPECT_EQ(CL_OK, DerGetKeyUsage(n, &usage));
    EXPECT_EQ(0x7777u, usage);
    DerFree(&n);
    n = Node("A3 00");
    EXPECT_EQ(CL_OK, DerGetKeyUsage(n, &usage));
    DerFree(&n);
    n = Node("A3 02 30 00");
    // An empty [3] passes, but a [3] that holds an empty SEQUENCE is refused.
    EXPECT_EQ(CL_ERR_BAD_DATA, DerGetKeyUsage(n, &usage));
    DerFree(&n);
}

// Converts in two calls, first for the size and then for the text. The size includes the
// terminator, which is checked and left out of the returned string. On failure the result is
// empty, so callers that expect errors pass rc.
static std::string Utf8Of(const char* hex, ClErrorCode* rc = NULL)
{
    DerNode* n = Node(hex);
    uint32_t size = 0;
    ClErrorCode r = DerGetString(n, 1, NULL, &size);
    std::string out;
    if (r == CL_OK) {
        std::vector<char> buf(size);
        r = DerGetString(n, 1, buf.data(), &size);
        EXPECT_EQ(0, buf[size - 1]);
        out.assign(buf.data(), size - 1);
    }
    DerFree(&n);
    if (rc)
        *rc = r;
    return out;
}

TEST(DerString, ConvertsEachSourceKind)
{
    // BMPString and UniversalString units are big-endian. D83D DE00 joins as 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600, the same character as the UniversalString below it.
    static const struct { const char* hex; const char* utf8; } cases[] = {
        { "1E 04 0041 0042", "AB" },
        { "1E 04 D83D DE00", "\xF0\x9F\x98\x80" },             // a surrogate pair joined
        { "1C 04 0001F600", "\xF0\x9F\x98\x80" },
        { "1C 08 00004E2D 00000061", "\xE4\xB8\xAD" "a" },
        { "0C 03 E4B8AD", "\xE4\xB8\xAD" },
        { "0C 04 F4 8F BF BF", "\xF4\x8F\xBF\xBF" },           // U+10FFFF
        { "13 02 434E", "CN" },
        { "14 01 E9", "\xC3\xA9" },                            // a byte is its code point
        { "16 00", "" },
    };
    for (const auto& c : cases) {
        ClErrorCode rc = 1;
        EXPECT_EQ(std::string(c.utf8), Utf8Of(c.hex, &rc)) << c.hex;
        EXPECT_EQ(CL_OK, rc) << c.hex;
    }
}

// Parsing accepts all of these, since tags and lengths are sound; the error has to come from the
// conversion. The last two rows have tags that are not string types.
TEST(DerString, RefusesMalformedContent)
{
    static const char* const bad[] = {
        "1E 03 004100",          // odd BMPString
        "1E 02 D83D",            // lone high surrogate
        "1E 04 DE00 D83D",       // pair in the wrong order
        "1E 04 D83D 0041",       // high surrogate without its low half
        "1C 03 000041",          // UniversalString not whole characters
        "1C 04 00110000",        // above U+10FFFF
        "1C 04 0000D800",        // a surrogate code point
        "0C 02 C080",            // overlong
        "0C 03 E08080",          // overlong three-byte
        "0C 03 EDA080",          // surrogate in UTF-8
        "0C 04 F4908080",        // above U+10FFFF
        "0C 05 F888808080",      // five-byte form
        "0C 06 FC8480808080",    // six-byte form
        "0C 02 E4B8",            // cut sequence
        "0C 01 80",              // lone continuation
        "04 02 4142",            // not a character string
        "02 01 41",
    };
    for (const char* hex : bad) {
        ClErrorCode rc = CL_OK;
        Utf8Of(hex, &rc);
        EXPECT_EQ(CL_ERR_BAD_DATA, rc) << hex;
    }
}

// The second argument of DerGetString is the width of an output unit in bytes: 1 for UTF-8, 2 for
// UTF-16, 4 for UTF-32. Sizes count units, terminator included, and not bytes.
TEST(DerString, WideOutputs)
{
    DerNode* n = Node("1E 06 0041 D83D DE00");
    uint16_t w[8];
    uint32_t size = 0;
    ASSERT_EQ(CL_OK, DerGetString(n, 2, NULL, &size));
    // One unit for A, two for the surrogate pair and one for the terminator.
    EXPECT_EQ(4u, size);
    size = 3;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, DerGetString(n, 2, w, &size));
    EXPECT_EQ(4u, size);
    size = 8;
    ASSERT_EQ(CL_OK, DerGetString(n, 2, w, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(0x41, w[0]);
    EXPECT_EQ(0xD83D, w[1]);
    EXPECT_EQ(0xDE00, w[2]);
    EXPECT_EQ(0, w[3]);
    uint32_t u[4];
    size = 4;
    ASSERT_EQ(CL_OK, DerGetString(n, 4, u, &size));
    // In UTF-32 the pair is a single unit, so two characters and the terminator make 3.
    EXPECT_EQ(3u, size);
    EXPECT_EQ(0x1F600u, u[1]);
    DerFree(&n);

    n = Node("1E 04 0041 0042");
    uint8_t bytes[6];
    // Three 2-byte units fill the 6 bytes exactly. The comparison below shows them in
    // little-endian order, the reverse of the source.
    size = 3;
    ASSERT_EQ(CL_OK, DerGetString(n, 2, bytes, &size));
    EXPECT_EQ(0, memcmp(bytes, "\x41\x00\x42\x00\x00\x00", 6));
    size = 3;
    ASSERT_EQ(CL_OK, DerGetString(n, 1, bytes, &size));
    EXPECT_EQ(3u, size);
    DerFree(&n);
}

TEST(DerString, FixtureNames)
{
    Bytes name = ReadDerFixture("der_names.der");
    DerNode* n = NULL;
    ASSERT_EQ(CL_OK, DerParse(name.data(), (uint32_t)name.size(), &n));
    const char* want[] = { "\xE5\xBC\xA0\xE4\xB8\x89 Zhang", "CN", "\xE6\xB5\x8B\xE8\xAF\x95\xE5\x8D\x95\xE4\xBD\x8D",
                           "\xCE\xA9mega", "A\xF0\x9F\x98\x80", "a@example.com" };
    for (uint32_t i = 0; i < 6; i++) {
        // A name is a SEQUENCE of SETs. Each step goes from the SET to its first attribute and
        // then to child 1, the value that follows the type OID.
        DerNode* value = DerChildAt(DerChildAt(DerChildAt(n, i), 0), 1);
        char out[64];
        uint32_t size = sizeof out;
        ASSERT_EQ(CL_OK, DerGetString(value, 1, out, &size)) << i;
        EXPECT_STREQ(want[i], out);
    }
    DerFree(&n);
}
