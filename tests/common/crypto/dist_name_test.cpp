// Distinguished names between text and DER; names made by openssl req -utf8.
// test-depends: der_fixtures
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

#include "common/base/memory.h"
#include "common/crypto/der_node.h"
#include "common/crypto/dist_name.h"
#include "common/crypto/oid.h"
#include "tests/common/crypto/der_fixture.h"

typedef std::vector<uint8_t> Bytes;

static Bytes FromText(const char* text, ClErrorCode want = CL_OK)
{
    // Starts as a non-null value so that the check for NULL below proves the failing call stored
    // it.
    DerNode* n = (DerNode*)1;
    EXPECT_EQ(want, DnFromString(text, (uint32_t)strlen(text), &n)) << text;
    if (want != CL_OK) {
        EXPECT_EQ(NULL, n);
        return Bytes();
    }
    Bytes out = EncodeDer(n);
    DerFree(&n);
    return out;
}

// DnToString is called twice: a null buffer asks for the size, which counts the final NUL, and the
// second call fills a buffer of that size. On failure the text stays empty and rc, if given, holds
// the code of the last call.
static std::string ToText(const DerNode* name, ClErrorCode* rc = NULL)
{
    uint32_t size = 0;
    ClErrorCode r = DnToString(name, NULL, &size);
    std::string out;
    if (r == CL_OK) {
        std::vector<char> buf(size);
        r = DnToString(name, buf.data(), &size);
        if (r == CL_OK) {
            EXPECT_EQ(0, buf[size - 1]);
            out = buf.data();
            // Assigning from a char pointer stops at the first NUL, so this also catches a NUL
            // inside the text.
            EXPECT_EQ(out.size() + 1, size);
        }
    }
    if (rc)
        *rc = r;
    return out;
}

static std::string ToText(const Bytes& der, ClErrorCode* rc = NULL)
{
    DerNode* n = NULL;
    EXPECT_EQ(CL_OK, DerParse(der.data(), (uint32_t)der.size(), &n));
    std::string s = ToText(n, rc);
    DerFree(&n);
    return s;
}

TEST(DnFromString, Table)
{
    // The bytes nest as SEQUENCE, SET, SEQUENCE of OID and UTF8String. For CN=Alice the OID takes
    // 5 bytes and the value 7, together 12 (0C); the SET then holds 14 (0E) and the Name 16 (10).
    // Case matters in a name like CN, so cn is dropped, and a pair without a known name adds
    // nothing. The value begins after the first equals sign, hence a=b.
    static const struct { const char* text; const char* der; } cases[] = {
        { "CN=Alice,O=Example,C=CN",
          "30 2F 310E300C0603550403 0C05416C696365 3110300E060355040A 0C074578616D706C65"
          "310B3009 0603550406 0C02434E" },
        { "CN=Alice, O=Example", "30 10 310E300C0603550403 0C05416C696365" }, // " O" is no name
        { "cn=Alice", "30 00" },
        { "", "30 00" },
        { "no pairs here", "30 00" },
        { "OID.1.2.3.4=x", "30 0C 310A300806032A0304 0C0178" },
        { "oid.1.2.3.4=x", "30 0C 310A300806032A0304 0C0178" },
        { "ST=X", "30 0C 310A30080603550408 0C0158" },
        { "S=X", "30 0C 310A30080603550408 0C0158" },
        { "stateOrProvinceName=X", "30 0C 310A30080603550408 0C0158" },
        { "e=a@b", "30 14 3112301006092A864886F70D010901 0C03614062" },
        { "E=a@b", "30 14 3112301006092A864886F70D010901 0C03614062" },
        { "CN=a=b", "30 0E 310C300A0603550403 0C03613D62" },
        { "CN=", "30 0B 3109300706035504030C00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexBytes(c.der), FromText(c.text)) << c.text;

    // Only textSize bytes are read.
    DerNode* n = NULL;
    ASSERT_EQ(CL_OK, DnFromString("CN=AliceXYZ", 8, &n));
    EXPECT_EQ(HexBytes("30 10 310E300C0603550403 0C05416C696365"), EncodeDer(n));
    DerFree(&n);

    // A malformed OID name is an error, not a silently dropped attribute.
    FromText("OID.1.x=y", CL_ERR_BAD_DATA);
    // The good attribute before the bad one is given up too: FromText checks that no name comes
    // back. An OID cannot start with 7, as its first arc is 0, 1 or 2.
    FromText("CN=a,OID.7.1=y", CL_ERR_BAD_DATA);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DnFromString(NULL, 3, &n));
}

TEST(DnToString, Table)
{
    static const struct { const char* der; const char* text; } cases[] = {
        { "30 2F 310E300C0603550403 0C05416C696365 3110300E060355040A 0C074578616D706C65"
          "310B3009 0603550406 0C02434E", "CN=Alice,O=Example,C=CN" },
        { "30 0C 310A30080603550408 0C0158", "S=X" },
        { "30 0C 310A30080603550405 130131", "SERIALNUMBER=1" },
        { "30 0C 310A3008060355042C 0C0158", "OID.2.5.4.44=X" },
        { "30 0C 310A30080603550419 0C0158", "OID.2.5.4.25=X" },
        { "30 0C 310A300806032A0304 0C0178", "OID.1.2.3.4=x" },
        { "30 14 3112301006092A864886F70D010901 1603614062", "E=a@b" },
        // Two attributes in one RDN, in DER order.
        { "30 16 3114 30080603550403 0C0161 3008060355040A 0C0162", "CN=a,O=b" },
    };
    for (const auto& c : cases) {
        ClErrorCode rc = 1;
        EXPECT_EQ(std::string(c.text), ToText(HexBytes(c.der), &rc)) << c.der;
        EXPECT_EQ(CL_OK, rc);
    }
    Bytes three = HexBytes(cases[0].der);
    DerNode* n = NULL;
    ASSERT_EQ(CL_OK, DerParse(three.data(), (uint32_t)three.size(), &n));
    uint32_t size = 0;
    ASSERT_EQ(CL_OK, DnToString(n, NULL, &size));
    // The three pairs take 8 + 9 + 4 characters; 2 commas and the NUL bring that to 24.
    EXPECT_EQ(24u, size);
    char out[24];
    memset(out, 'x', sizeof out);
    // One byte too few: the call reports the needed 24 again and leaves the buffer alone, with no
    // partial text.
    size = 23;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, DnToString(n, out, &size));
    EXPECT_EQ(24u, size);
    EXPECT_EQ('x', out[0]);
    DerFree(&n);
}

TEST(DnToString, RefusesMalformedNames)
{
    // The rows must get through DerParse, so the refusal is DnToString's own. An empty Name is
    // refused here although DnFromString produces one, so it does not survive a round trip. A NUL
    // inside a value would cut the C string short.
    static const struct { const char* der; ClErrorCode rc; const char* why; } cases[] = {
        { "30 00", CL_ERR_BAD_DATA, "empty Name" },
        { "31 00", CL_ERR_BAD_DATA, "not a SEQUENCE" },
        { "30 02 3100", CL_ERR_BAD_DATA, "empty RDN" },
        { "30 04 3002 0500", CL_ERR_BAD_DATA, "RDN not a SET" },
        { "30 0C 310A3008 0603550403 040158", CL_ERR_BAD_DATA, "OCTET STRING value" },
        { "30 0C 310A3008 0403550403 0C0158", CL_ERR_BAD_DATA, "type not an OID" },
        { "30 09 3107 3005 0603550403", CL_ERR_BAD_DATA, "one element" },
        { "30 0E 310C300A0603550403 0C0158 0500", CL_ERR_BUFFER_TOO_SMALL, "three elements" },
        { "30 0E 310C300A0603550403 0C03610062", CL_ERR_BAD_DATA, "U+0000 inside a value" },
        { "30 0F 310D300B0603550403 1E0400610000", CL_ERR_BAD_DATA, "U+0000 in a BMPString" },
        { "30 0C 310A3008 0603550403 0C01FF", CL_ERR_BAD_DATA, "invalid UTF-8" },
        { "30 0C 310A3008 0603558003 0C0158", CL_ERR_BAD_DATA, "malformed OID" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Bytes der = HexBytes(c.der);
        DerNode* n = NULL;
        ASSERT_EQ(CL_OK, DerParse(der.data(), (uint32_t)der.size(), &n)) << c.der;
        ClErrorCode rc = CL_OK;
        char out[64] = "untouched";
        // 64 bytes are more than these short values need, so the CL_ERR_BUFFER_TOO_SMALL for three
        // elements is not about this buffer.
        uint32_t size = sizeof out;
        rc = DnToString(n, out, &size);
        EXPECT_EQ(c.rc, rc);
        EXPECT_STREQ("untouched", out);
        DerFree(&n);
    }
    uint32_t size = 0;
    EXPECT_EQ(CL_ERR_INVALID_PARAM, DnToString(NULL, NULL, &size));
}

TEST(DnToString, NamesFromOpenssl)
{
    // CertificationRequest { info { version, subject, ... }, ... }
    Bytes req = ReadDerFixture("req_cjk.der");
    DerNode* r = NULL;
    ASSERT_EQ(CL_OK, DerParse(req.data(), (uint32_t)req.size(), &r));
    // Index 0 is the info part and index 1 within it the subject, after the version. The node
    // belongs to the tree r, so it is not freed itself and must not be used once r is freed.
    DerNode* subject = DerChildAt(DerChildAt(r, 0), 1);
    EXPECT_EQ("C=CN,S=\xE5\x8C\x97\xE4\xBA\xAC,O=\xE6\xB5\x8B\xE8\xAF\x95\xE6\x9C\x89\xE9\x99\x90\xE5\x85\xAC\xE5\x8F\xB8,"
              "CN=\xE5\xBC\xA0\xE4\xB8\x89", ToText(subject));
    // The text read back makes the same attributes (all UTF8String but C,
    // which openssl writes as a PrintableString).
    std::string text = ToText(subject);
    DerNode* back = NULL;
    ASSERT_EQ(CL_OK, DnFromString(text.c_str(), (uint32_t)text.size(), &back));
    // Text and attribute count are compared, not bytes, because C comes back as a UTF8String.
    EXPECT_EQ(text, ToText(back));
    EXPECT_EQ(DerChildCount(subject), DerChildCount(back));
    DerFree(&back);
    DerFree(&r);

    EXPECT_EQ("CN=\xE5\xBC\xA0\xE4\xB8\x89 Zhang,C=CN,O=\xE6\xB5\x8B\xE8\xAF\x95\xE5\x8D\x95\xE4\xBD\x8D,"
              "OU=\xCE\xA9mega,L=A\xF0\x9F\x98\x80,E=a@example.com",
              ToText(ReadDerFixture("der_names.der")));
    Bytes cert = ReadDerFixture("der_cert.der");
    ASSERT_EQ(CL_OK, DerParse(cert.data(), (uint32_t)cert.size(), &r));
    // In a certificate that states its version the issuer comes fourth, after version, serial
    // number and signature algorithm, hence index 3.
    EXPECT_EQ("C=CN,O=Example Trust,CN=Example Root", ToText(DerChildAt(DerChildAt(r, 0), 3)));
    DerFree(&r);
}

TEST(DnHelpers, TableLookups)
{
    uint32_t arc = 0;
    // The value stored is the last arc under 2.5.4, and GN, G and givenName share 42. The case
    // must match exactly; a miss or a null name returns 0.
    EXPECT_EQ(1, DnFindAttribute("GN", &arc));
    EXPECT_EQ(42u, arc);
    EXPECT_EQ(1, DnFindAttribute("givenName", &arc));
    EXPECT_EQ(1, DnFindAttribute("G", &arc));
    EXPECT_EQ(0, DnFindAttribute("gn", &arc));
    EXPECT_EQ(0, DnFindAttribute("", &arc));
    EXPECT_EQ(0, DnFindAttribute(NULL, &arc));
    EXPECT_STREQ("Phone", DnAttributeName(20));
    EXPECT_EQ(NULL, DnAttributeName(19));

    uint8_t* buf = NULL;
    uint32_t cap = 0;
    ASSERT_EQ(CL_OK, MemEnsureSize(&buf, &cap, 16));
    EXPECT_EQ(16u, cap);
    uint8_t* first = buf;
    // A request that already fits keeps the same block. Growing may move it, which is why first is
    // not compared again after the next call.
    ASSERT_EQ(CL_OK, MemEnsureSize(&buf, &cap, 8));
    EXPECT_EQ(first, buf);
    ASSERT_EQ(CL_OK, MemEnsureSize(&buf, &cap, 4096));
    EXPECT_EQ(4096u, cap);
    EXPECT_EQ(0, buf[4095]);
    EXPECT_EQ(CL_ERR_INVALID_PARAM, MemEnsureSize(&buf, &cap, 0));
    MemFree(&buf);
}

TEST(DnHelpers, NextPair)
{
    // This is a writable array because the cursor and the returned pieces are plain char pointers.
    // The pieces are not freed here.
    char text[] = "CN=a=b,,O=x,tail";
    char* cursor = text;
    char *name, *value;
    // The first equals sign ends the name and the next comma ends the value, so a=b stays whole.
    ASSERT_EQ(1, DnNextPair(&cursor, &name, &value));
    EXPECT_STREQ("CN", name);
    EXPECT_STREQ("a=b", value);
    ASSERT_EQ(1, DnNextPair(&cursor, &name, &value)); // ",O" up to the next "="
    EXPECT_STREQ(",O", name);
    EXPECT_STREQ("x", value);
    EXPECT_EQ(0, DnNextPair(&cursor, &name, &value)); // "tail" holds no "="
    char empty[] = "";
    cursor = empty;
    EXPECT_EQ(0, DnNextPair(&cursor, &name, &value));
}
