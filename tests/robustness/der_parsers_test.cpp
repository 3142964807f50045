// test-prefixes: win64 win32
// test-depends: robustness_corpus der_fixtures
// Robustness of the DER layer: the tree parser (what it accepts must encode
// back to the same bytes), the header and TLV size readers, and the OID
// codec both ways (what it accepts must survive the round trip).
#include "tests/robustness/runner.h"

#include <string.h>

#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/oid.h"

namespace {

using robust::Bytes;

std::vector<Bytes> DerCorpus()
{
    std::vector<Bytes> all;
    for (const wchar_t* name : {L"der_cert.der", L"der_names.der", L"der_tag2.der", L"real_cert.der", L"pkcs8.der",
                                L"req_cjk.der", L"spki_rsa.der", L"spki_p256.der", L"spki_k224.der", L"spki_sm2.der"})
        all.push_back(robust::ReadFile(robust::BuildDir() + L"tests\\data\\der\\" + name));
    for (const wchar_t* name : {L"rsa1.der", L"p256.der", L"sm2.der"})
        all.push_back(robust::ReadFile(robust::BuildDir() + L"tests\\setup\\certs\\" + name));
    return all;
}

TEST(Robustness, DerParse)
{
    robust::Runner runner("der-parse", [](const uint8_t* data, size_t size) {
        DerNode* tree = nullptr;
        if (DerParse(size ? data : nullptr, static_cast<uint32_t>(size), &tree) != 0) {
            EXPECT_EQ(tree, nullptr) << "a refused input left a tree";
            return 0;
        }
        // Accepted: the tree encodes back to exactly the input.
        std::vector<uint8_t> out(size + 16);
        uint32_t outSize = static_cast<uint32_t>(out.size());
        ClErrorCode r = DerEncode(tree, out.data(), &outSize);
        EXPECT_EQ(r, 0u);
        EXPECT_TRUE(r == 0 && outSize == size && memcmp(out.data(), data, size) == 0) << "tree does not encode back";
        DerFree(&tree);
        return 1;
    });
    robust::TargetOptions options;
    options.der = true;
    options.randomScale = 20;  // fast parsers: many more random mutants
    runner.Run(DerCorpus(), options);
}

TEST(Robustness, DerHeaders)
{
    robust::Runner runner("der-header", [](const uint8_t* data, size_t size) {
        uint16_t tag = 0;
        uint32_t length = 0, lengthField = 0;
        uint8_t header = 0;
        const uint8_t* p = size ? data : nullptr;
        ClErrorCode peek = DerPeekHeader(p, static_cast<uint32_t>(size), &tag, &length, &header);
        uint32_t tlv = DerGetTlvSize(p, static_cast<uint32_t>(size), &lengthField);
        if (tlv) {
            // A TLV size must lie within the input and agree with the header.
            EXPECT_LE(tlv, size);
            EXPECT_EQ(peek, 0u);
            EXPECT_EQ(tlv, static_cast<uint32_t>(header) + length);
        }
        return tlv ? 1 : 0;
    });
    robust::TargetOptions options;
    options.der = true;
    options.randomScale = 20;  // fast parsers: many more random mutants
    runner.Run(DerCorpus(), options);
}

// OID content bytes: every OID of the corpus, and long arcs.
void OidShapes(const Bytes&, robust::Rng& rng, const robust::Visit& visit)
{
    for (size_t arcOctets = 1; arcOctets <= 12; ++arcOctets) {
        Bytes tlv{0x06, 0x00, 0x2A};
        for (size_t i = 0; i + 1 < arcOctets; ++i)
            tlv.push_back(static_cast<uint8_t>(0x80 | (rng.Next() & 0x7F)));
        tlv.push_back(0x01);
        tlv[1] = static_cast<uint8_t>(tlv.size() - 2);
        robust::VisitBytes(visit, "long arc", tlv);
    }
    robust::VisitBytes(visit, "leading 80", Bytes{0x06, 0x03, 0x2A, 0x80, 0x01});
    robust::VisitBytes(visit, "empty", Bytes{0x06, 0x00});
    robust::VisitBytes(visit, "open arc", Bytes{0x06, 0x02, 0x2A, 0x86});
}

TEST(Robustness, OidFromDer)
{
    robust::Runner runner("oid-der", [](const uint8_t* data, size_t size) {
        char text[OID_TEXT_SIZE];
        if (OidFromTlv(size ? data : nullptr, static_cast<uint32_t>(size), text, sizeof text) != 0)
            return 0;
        EXPECT_LT(strlen(text), sizeof text);
        // What is read as text is written back as the same TLV.
        uint8_t back[OID_CONTENT_MAX + 8];
        uint32_t backSize = 0;
        EXPECT_EQ(OidToDer(text, back, sizeof back, &backSize), 0u) << text;
        uint32_t tlv = DerGetTlvSize(data, static_cast<uint32_t>(size), nullptr);
        EXPECT_TRUE(backSize == tlv && memcmp(back, data, tlv) == 0) << "round trip of " << text;
        return 1;
    });
    std::vector<Bytes> corpus;
    for (int i = 0; i <= 10; ++i)
        corpus.push_back(robust::ReadFile(robust::BuildDir() + L"tests\\data\\der\\oid_" + std::to_wstring(i) + L".der"));
    robust::TargetOptions options;
    options.der = true;
    options.randomScale = 20;  // fast parsers: many more random mutants
    options.extra = OidShapes;
    runner.Run(corpus, options);
}

TEST(Robustness, OidFromText)
{
    robust::Runner runner("oid-text", [](const uint8_t* data, size_t size) {
        std::string text(reinterpret_cast<const char*>(data), size);  // stops at no NUL of its own
        uint8_t der[OID_CONTENT_MAX + 8];
        uint32_t derSize = 0;
        if (OidToDer(text.c_str(), der, sizeof der, &derSize) != 0)
            return 0;
        char back[512];  // the writer takes texts longer than OID_TEXT_SIZE
        EXPECT_EQ(OidFromTlv(der, derSize, back, sizeof back), 0u) << text;
        EXPECT_EQ(std::string(back), text.substr(0, strlen(text.c_str()))) << "round trip";
        return 1;
    });
    std::vector<Bytes> corpus;
    for (const char* t : {"1.2.840.113549.1.1.11", "2.999.1", "1.2.4294967295", "0.0", "2.25.4294967295.0",
                          "1.3.6.1.4.1.55555.128.16383.16384"})
        corpus.push_back(Bytes(t, t + strlen(t)));
    robust::TargetOptions options;
    options.randomScale = 20;
    options.extra = [](const Bytes&, robust::Rng&, const robust::Visit& visit) {
        for (const char* t : {"1.2.4294967296", "1..2", ".1.2", "1.2.", "3.1", "1.40", "01.2", "1.2.-3", "1",
                              "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30.31"})
            visit("bad text", reinterpret_cast<const uint8_t*>(t), strlen(t));
    };
    runner.Run(corpus, options);
}

}  // namespace
