// OID codec against openssl's encodings and the texts asn1parse prints.
// test-depends: der_fixtures
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "common/crypto/der_node.h"
#include "common/crypto/oid.h"
#include "tests/common/crypto/der_fixture.h"

// Converts object identifiers between dotted text and DER and checks both directions against
// fixtures, hand-written encodings and input that must be refused. The same identifier is read as
// bare content, as a complete TLV and from a parsed node, and the results must agree. Failed reads
// are expected to leave an empty string, so the tests put a marker in the buffer first.
typedef std::vector<uint8_t> Bytes;

TEST(Oid, OpensslFixturesBothWays)
{
    // Fixtures come in pairs with the same number: the encoding and its expected text.
    for (int i = 0; i < 11; i++) {
        char der[32], txt[32];
        sprintf(der, "oid_%d.der", i);
        sprintf(txt, "oid_%d.txt", i);
        Bytes tlv = ReadDerFixture(der);
        std::string want = ReadDerFixtureText(txt);
        ASSERT_FALSE(tlv.empty()) << der;
        SCOPED_TRACE(want);
        char text[OID_TEXT_SIZE];
        ASSERT_EQ(CL_OK, OidFromTlv(tlv.data(), (uint32_t)tlv.size(), text, sizeof text));
        EXPECT_EQ(want, text);
        // The extra room is for the tag and length in front of the content.
        uint8_t out[OID_CONTENT_MAX + 8];
        uint32_t size = 0;
        ASSERT_EQ(CL_OK, OidToDer(want.c_str(), out, sizeof out, &size));
        EXPECT_EQ(tlv, Bytes(out, out + size));
        // Third route to the same text, through a parsed node; the tree must be freed before the
        // next round.
        DerNode* n = NULL;
        ASSERT_EQ(CL_OK, DerParse(tlv.data(), (uint32_t)tlv.size(), &n));
        ASSERT_EQ(CL_OK, OidFromNode(n, text, sizeof text));
        EXPECT_EQ(want, text);
        DerFree(&n);
    }
    // openssl writes an arc of 2^32; as text it would need more than 32 bits.
    Bytes big = ReadDerFixture("oid_big.der");
    ASSERT_FALSE(big.empty());
    // The marker makes the empty-string check below meaningful.
    char text[OID_TEXT_SIZE] = "x";
    EXPECT_EQ(CL_ERR_BAD_DATA, OidFromTlv(big.data(), (uint32_t)big.size(), text, sizeof text));
    EXPECT_STREQ("", text);
    uint8_t out[64];
    uint32_t size = 0;
    EXPECT_EQ(CL_ERR_BAD_DATA, OidToDer("1.2.4294967296", out, sizeof out, &size));
}

TEST(Oid, KnownEncodings)
{
    // The first two arcs share one number, 40 * X + Y, written in base 128 with the top bit set on
    // all but the last byte. 2.47 gives 127, the last to fit one byte (7F); 2.48 gives 128, so 81
    // 00; 2.100 gives 180 = 1 * 128 + 52, so 81 34.
    static const struct { const char* text; const char* content; } cases[] = {
        { "1.2.840.113549.1.1.11", "2A864886F70D01010B" },
        { "1.2.840.113549", "2A864886F70D" },
        { "2.5.4.3", "550403" },
        { "2.16.840.1.101.3.4.2.1", "608648016503040201" },
        { "2.40", "78" },
        { "2.47", "7F" },
        { "2.48", "8100" },
        { "2.49.52", "810134" },
        { "2.100", "8134" },
        { "0.39", "27" },
        { "1.0", "28" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes content = HexBytes(c.content);
        char text[OID_TEXT_SIZE];
        ASSERT_EQ(CL_OK, OidFromDer(content.data(), (uint32_t)content.size(), text, sizeof text));
        EXPECT_STREQ(c.text, text);
        uint8_t out[64];
        uint32_t n = 0;
        ASSERT_EQ(CL_OK, OidTextToContent(c.text, out, sizeof out, &n));
        EXPECT_EQ(content, Bytes(out, out + n));
    }
    uint8_t out[64];
    uint32_t size = 0;
    ASSERT_EQ(CL_OK, OidToDer("1.2.840.113549.1.1.11", out, sizeof out, &size));
    EXPECT_EQ(11u, size);
    EXPECT_EQ(HexBytes("06092A864886F70D01010B"), Bytes(out, out + size));
    // One byte short of the 11 needed.
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, OidToDer("1.2.840.113549.1.1.11", out, 10, &size));
}

TEST(Oid, RefusedTexts)
{
    // Under roots 0 and 1 the second arc ends at 39: 1.40 would encode as 80, which reads back as
    // 2.0. A leading zero as in 1.02 would give one identifier two spellings.
    static const char* const bad[] = {
        "1", "", "3.1", "1.40", "0.40", "1.2.", ".1.2", "1..2", "1.2.x", "1.2.-3", "1.02",
        "1.2.4294967296", "1.2.99999999999999999999", "1.2 ", " 1.2", "1.2.3e",
    };
    for (const char* t : bad) {
        uint8_t out[64];
        uint32_t n = 0;
        EXPECT_EQ(CL_ERR_BAD_DATA, OidTextToContent(t, out, sizeof out, &n)) << "'" << t << "'";
    }
}

TEST(Oid, RefusedEncodings)
{
    static const char* const bad[] = {
        "",                 // empty
        "80 01",            // leading 0x80 in the first subidentifier
        "2A 80 01",         // ... in a later one
        "2A 86",            // ends inside an arc
        "86",
        "2A 90 80 80 80 00", // arc 2^32
        "90 80 80 80 50",    // 2.(2^32 - 80 + 80): beyond 32 bits for Y
    };
    for (const char* hex : bad) {
        Bytes content = HexBytes(hex);
        char text[OID_TEXT_SIZE] = "x";
        // An empty vector may hand out a null pointer. Passing a real address makes the zero
        // length the reason for the refusal.
        EXPECT_EQ(CL_ERR_BAD_DATA, OidFromDer(content.empty() ? (const uint8_t*)"" : content.data(),
                                              (uint32_t)content.size(), text, sizeof text)) << hex;
        EXPECT_STREQ("", text);
    }
    // Text that does not fit is not cut.
    Bytes content = HexBytes("2A864886F70D01010B");
    // The text has 21 characters, so it needs 22 bytes with the terminator.
    char text[21];
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, OidFromDer(content.data(), (uint32_t)content.size(), text, 21));
    EXPECT_STREQ("", text);
    char text22[22];
    EXPECT_EQ(CL_OK, OidFromDer(content.data(), (uint32_t)content.size(), text22, 22));
    // TLV forms.
    Bytes tlv = HexBytes("06 03 550403");
    // The header promises 3 content bytes, 5 in total, but only 4 are passed.
    EXPECT_EQ(CL_ERR_BAD_DATA, OidFromTlv(tlv.data(), 4, text22, 22)); // content past the buffer
    Bytes notOid = HexBytes("04 03 550403");
    EXPECT_EQ(CL_ERR_BAD_DATA, OidFromTlv(notOid.data(), 5, text22, 22));
    EXPECT_EQ(CL_ERR_BAD_DATA, OidFromNode(NULL, text22, 22));
}
