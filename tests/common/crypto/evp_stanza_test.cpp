// The shared reader of OpenSSL's evp test files: every file the build
// copied reads to its end, and values, titles and PEM blocks come out as
// OpenSSL's driver sees them.
#include <gtest/gtest.h>

#include <openssl/obj_mac.h>

#include "ecdsatest.h"
#include "tests/common/crypto/evp_stanza.h"

namespace {

TEST(EvpStanza, EveryCopiedFileReadsToItsEnd)
{
    std::vector<std::string> files = evp::DataFiles();
    ASSERT_GE(files.size(), 60u) << evp::DataPath("evp");
    int total = 0;
    for (const std::string& f : files) {
        evp::StanzaReader r;
        ASSERT_TRUE(r.Open(f)) << r.Error();
        evp::Stanza s;
        while (r.Next(&s)) {
            ASSERT_FALSE(s.pairs.empty()) << s.Where();
            ASSERT_GT(s.line, 0) << s.Where();
        }
        EXPECT_TRUE(r.Error().empty()) << r.Error();
        EXPECT_GT(r.SeenCount(), 0) << f;
        total += r.SeenCount();
    }
    EXPECT_GT(total, 10000);
}

TEST(EvpStanza, FirstDigestStanza)
{
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open("evpmd_sha.txt")) << r.Error();
    evp::Stanza s;
    ASSERT_TRUE(r.Next(&s)) << r.Error();
    EXPECT_EQ(s.Kind(), "Digest");
    EXPECT_EQ(s.Algorithm(), "SHA1");
    EXPECT_EQ(s.title, "SHA tests from (RFC6234 section 8.5 and others)");
    EXPECT_EQ(s.line, 17);
    std::vector<uint8_t> in, md;
    evp::ValueType t;
    ASSERT_TRUE(s.Bytes("Input", &in, &t));
    EXPECT_EQ(t, evp::ValueType::String);
    EXPECT_EQ(std::string(in.begin(), in.end()), "abc");
    ASSERT_TRUE(s.Bytes("Output", &md, &t));
    EXPECT_EQ(t, evp::ValueType::Hex);
    ASSERT_EQ(md.size(), 20u);
    EXPECT_EQ(md[0], 0xa9);
    EXPECT_EQ(md[19], 0x9d);
    EXPECT_FALSE(s.Has("Count"));

    // The third stanza repeats its input: Ncopy and Count as numbers.
    ASSERT_TRUE(r.Next(&s));
    ASSERT_TRUE(r.Next(&s));
    long long n = 0;
    ASSERT_TRUE(s.Number("Ncopy", &n));
    EXPECT_EQ(n, 1000);
    ASSERT_TRUE(s.Number("Count", &n));
    EXPECT_EQ(n, 1000);
    EXPECT_FALSE(s.Number("Input", &n));

    r.Ran();
    r.Skip(s);
    EXPECT_EQ(r.RanCount(), 1);
    EXPECT_EQ(r.SkipCount(), 1);
    EXPECT_EQ(r.SeenCount(), 3);
    EXPECT_NE(r.Summary().find("Digest = SHA1 x1"), std::string::npos) << r.Summary();
}

TEST(EvpStanza, KindComesAfterTheConditions)
{
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open("evpmac_common.txt")) << r.Error();
    evp::Stanza s;
    ASSERT_TRUE(r.Next(&s)) << r.Error();
    EXPECT_EQ(s.pairs[0].key, "Availablein");
    EXPECT_EQ(s.Kind(), "MAC");
    EXPECT_EQ(s.Algorithm(), "HMAC");
    EXPECT_EQ(s.Get("Algorithm"), "MD5");
    EXPECT_EQ(s.Get("Nothing", "-"), "-");

    // A title line inside a stanza is its heading, not one of its pairs.
    while (r.Next(&s) && s.Algorithm().rfind("KMAC", 0) != 0) {
    }
    ASSERT_TRUE(r.Error().empty()) << r.Error();
    EXPECT_EQ(s.Algorithm(), "KMAC128");
    EXPECT_EQ(s.title, "KMAC Tests (From NIST)");
    EXPECT_EQ(s.pairs[0].key, "MAC");
}

TEST(EvpStanza, KeyLineKeepsItsPemBlock)
{
    evp::StanzaReader r;
    ASSERT_TRUE(r.Open("evppkey_sm2.txt")) << r.Error();
    evp::Stanza s;
    ASSERT_TRUE(r.Next(&s)) << r.Error();
    EXPECT_EQ(s.Kind(), "PrivateKey");
    EXPECT_EQ(s.Algorithm(), "SM2_key1");
    const std::string& pem = s.pairs[0].pem;
    EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u) << pem;
    EXPECT_NE(pem.find("-----END PRIVATE KEY-----\n"), std::string::npos) << pem;
    ASSERT_TRUE(r.Next(&s)) << r.Error();
    EXPECT_EQ(s.Kind(), "Verify");
    EXPECT_EQ(s.All("Ctrl"), std::vector<std::string>{"digest:SM3"});
}

TEST(EvpStanza, ValueForms)
{
    struct Case {
        const char* text;
        bool ok;
        evp::ValueType type;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"", true, evp::ValueType::Empty, {}},
        {"NULL", true, evp::ValueType::Null, {}},
        {"\"\"", true, evp::ValueType::String, {}},
        {"\"a\\nb\"", true, evp::ValueType::String, {'a', '\n', 'b'}},
        {"0a:0B", true, evp::ValueType::Hex, {0x0a, 0x0b}},
        {"00fF", true, evp::ValueType::Hex, {0x00, 0xff}},
        {"0", false, evp::ValueType::Hex, {}},
        {"0:a", false, evp::ValueType::Hex, {}},
        {"zz", false, evp::ValueType::Hex, {}},
        {"\"abc", false, evp::ValueType::String, {}},
        {"\"", false, evp::ValueType::String, {}},
        {"\"a\\tb\"", false, evp::ValueType::String, {}},
        {"\"a\\\"", false, evp::ValueType::String, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        evp::ValueType t = evp::ValueType::Empty;
        EXPECT_EQ(evp::ParseBytes(c.text, &out, &t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t, c.type) << c.text;
            EXPECT_EQ(out, c.bytes) << c.text;
        }
    }
}

TEST(EvpStanza, OtherTestDataReachable)
{
    // ecdsatest.h comes through the include path, sm2_internal_test.c as a file.
    ASSERT_GT(sizeof(ecdsa_cavs_kats) / sizeof(ecdsa_cavs_kats[0]), 700u);
    EXPECT_EQ(ecdsa_cavs_kats[0].nid, NID_X9_62_prime192v1);
    EXPECT_NE(evp::ReadDataFile("sm2_internal_test.c").find("SM2"), std::string::npos);
    evp::StanzaReader r;
    EXPECT_FALSE(r.Open("no_such_file.txt"));
    EXPECT_FALSE(r.Error().empty());
}

}  // namespace
