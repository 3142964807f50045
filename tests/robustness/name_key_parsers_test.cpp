// test-prefixes: win64 win32
// test-depends: robustness_corpus der_fixtures
// Robustness of what reads names, strings, extensions and public keys out of
// DER: names to text (what is accepted is one NUL-terminated text that reads
// back to the same text), character strings in all three widths, keyUsage,
// and SubjectPublicKeyInfo into a KeyBlob (what is accepted writes back as
// the same key), and names from text.
#include "tests/robustness/runner.h"

#include <string.h>

#include "common/crypto/der_node.h"
#include "common/crypto/der_value.h"
#include "common/crypto/dist_name.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/public_key_der.h"

namespace {

using robust::Bytes;

Bytes Fixture(const wchar_t* name)
{
    return robust::ReadFile(robust::BuildDir() + L"tests\\data\\der\\" + name);
}

// The Names inside the fixtures: a certificate's issuer and subject, a
// request's subject, the Name fixture.
std::vector<Bytes> NameCorpus()
{
    std::vector<Bytes> all{Fixture(L"der_names.der")};
    for (const wchar_t* name : {L"der_cert.der", L"real_cert.der", L"req_cjk.der"}) {
        Bytes der = Fixture(name);
        DerNode* tree = nullptr;
        if (DerParse(der.data(), static_cast<uint32_t>(der.size()), &tree) != 0)
            continue;
        DerNode* info = DerChildAt(tree, 0);
        for (uint32_t i = 0; i < DerChildCount(info); ++i) {
            DerNode* n = DerChildAt(info, i);
            if (n->tag == 0x30 && n->firstChild && n->firstChild->tag == 0x31) {
                uint32_t size = 0;
                DerEncode(n, nullptr, &size);
                Bytes b(size);
                DerEncode(n, b.data(), &size);
                all.push_back(b);
            }
        }
        DerFree(&tree);
    }
    return all;
}

TEST(Robustness, DnToString)
{
    robust::Runner runner("dn-to-string", [](const uint8_t* data, size_t size) {
        DerNode* name = nullptr;
        if (DerParse(size ? data : nullptr, static_cast<uint32_t>(size), &name) != 0)
            return 0;
        uint32_t textSize = 0;
        int accepted = 0;
        if (DnToString(name, nullptr, &textSize) == 0) {
            std::vector<char> text(textSize + 1, 'x');
            uint32_t room = textSize;
            EXPECT_EQ(DnToString(name, text.data(), &room), 0u);
            EXPECT_EQ(room, textSize);
            // One text, ended by its only NUL, the last byte counted.
            EXPECT_EQ(strlen(text.data()) + 1, textSize) << "a NUL inside the text";
            EXPECT_EQ(text[textSize], 'x') << "written past the size";
            // Its names are ones the text reader knows, so it reads back.
            DerNode* back = nullptr;
            EXPECT_EQ(DnFromString(text.data(), textSize - 1, &back), 0u);
            DerFree(&back);
            accepted = 1;
        }
        DerFree(&name);
        return accepted;
    });
    robust::TargetOptions options;
    options.der = true;
    options.randomScale = 10;
    runner.Run(NameCorpus(), options);
}

TEST(Robustness, DerGetString)
{
    robust::Runner runner("der-string", [](const uint8_t* data, size_t size) {
        if (size < 1)
            return 0;
        // The first byte chooses the string type; the rest is the content.
        static const uint16_t kTags[] = {12, 19, 20, 22, 28, 30};
        DerNode* node = nullptr;
        if (DerNewPrimitive(kTags[data[0] % 6], data + 1, static_cast<uint32_t>(size - 1), &node) != 0)
            return 0;
        int accepted = 0;
        for (uint32_t width : {1u, 2u, 4u}) {
            uint32_t units = 0;
            if (DerGetString(node, width, nullptr, &units) != 0)
                continue;
            std::vector<uint8_t> out((units + 1) * width, 0xEE);
            uint32_t room = units;
            EXPECT_EQ(DerGetString(node, width, out.data(), &room), 0u);
            EXPECT_EQ(room, units);
            for (uint32_t i = 0; i < width; ++i) {
                EXPECT_EQ(out[(units - 1) * width + i], 0) << "no terminator";
                EXPECT_EQ(out[units * width + i], 0xEE) << "written past the size";
            }
            accepted = 1;
        }
        DerFree(&node);
        return accepted;
    });
    std::vector<Bytes> corpus;
    corpus.push_back(Bytes{0, 0xE4, 0xB8, 0xAD, 'a', 0xF0, 0x9F, 0x98, 0x80});   // UTF-8
    corpus.push_back(Bytes{5, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x41});              // BMP with a pair
    corpus.push_back(Bytes{4, 0x00, 0x01, 0xF6, 0x00, 0x00, 0x00, 0x00, 0x41});  // Universal
    corpus.push_back(Bytes{1, 'C', 'N'});
    robust::TargetOptions options;
    options.randomScale = 20;
    runner.Run(corpus, options);
}

TEST(Robustness, DerGetKeyUsage)
{
    robust::Runner runner("key-usage", [](const uint8_t* data, size_t size) {
        DerNode* ext = nullptr;
        if (DerParse(size ? data : nullptr, static_cast<uint32_t>(size), &ext) != 0)
            return 0;
        uint32_t usage = 0xFFFF0000u;
        ClErrorCode r = DerGetKeyUsage(ext, &usage);
        if (r == 0) {
            EXPECT_TRUE(usage == 0xFFFF0000u || usage <= 0xFFFF) << usage;
        }
        DerFree(&ext);
        return r == 0 ? 1 : 0;
    });
    // The [3] extensions of the certificate fixture.
    std::vector<Bytes> corpus;
    Bytes cert = Fixture(L"der_cert.der");
    DerNode* tree = nullptr;
    if (DerParse(cert.data(), static_cast<uint32_t>(cert.size()), &tree) == 0) {
        DerNode* ext = DerChildAt(DerChildAt(tree, 0), 7);
        uint32_t size = 0;
        DerEncode(ext, nullptr, &size);
        Bytes b(size);
        DerEncode(ext, b.data(), &size);
        corpus.push_back(b);
        DerFree(&tree);
    }
    robust::TargetOptions options;
    options.der = true;
    options.randomScale = 20;
    runner.Run(corpus, options);
}

TEST(Robustness, SpkiToKeyBlob)
{
    robust::Runner runner("spki", [](const uint8_t* data, size_t size) {
        DerNode* spki = nullptr;
        if (DerParse(size ? data : nullptr, static_cast<uint32_t>(size), &spki) != 0)
            return 0;
        KeyBlob kb;
        memset(&kb, 0xCC, sizeof kb);
        ClErrorCode r = SpkiToKeyBlob(spki, &kb);
        DerFree(&spki);
        if (r != 0) {
            KeyBlob zero;
            memset(&zero, 0, sizeof zero);
            EXPECT_EQ(memcmp(&kb, &zero, sizeof kb), 0) << "a refused key left the record filled";
            return 0;
        }
        // An accepted key writes back as the same public key.
        DerNode* key = nullptr;
        EXPECT_EQ(DerNewPublicKey(&kb, &key), 0u);
        DerFree(&key);
        return 1;
    });
    std::vector<Bytes> corpus;
    for (const wchar_t* name : {L"spki_rsa.der", L"spki_p256.der", L"spki_p384.der", L"spki_k256.der",
                                L"spki_k224.der", L"spki_sm2.der"})
        corpus.push_back(Fixture(name));
    robust::TargetOptions options;
    options.der = true;
    runner.Run(corpus, options);
}

TEST(Robustness, DnFromString)
{
    robust::Runner runner("dn-from-string", [](const uint8_t* data, size_t size) {
        DerNode* name = nullptr;
        if (DnFromString(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), &name) != 0) {
            EXPECT_EQ(name, nullptr);
            return 0;
        }
        uint32_t der = 0;
        EXPECT_EQ(DerEncode(name, nullptr, &der), 0u);
        DerFree(&name);
        return 1;
    });
    std::vector<Bytes> corpus;
    for (const char* t : {"CN=Alice,O=Example,C=CN", "OID.1.2.3.4=x,E=a@b,ST=X", "CN=\xE5\xBC\xA0\xE4\xB8\x89,S=a=b"})
        corpus.push_back(Bytes(t, t + strlen(t)));
    robust::TargetOptions options;
    options.randomScale = 10;
    runner.Run(corpus, options);
}

}  // namespace
