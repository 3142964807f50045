// test-prefixes: win64 win32
// test-depends: earlier_cert_fixtures
// Robustness of the earlier library's certificate and PKCS#7 readers over
// the host tool's certificates and messages: the parser with and without an
// issuer key and the getters over what it finds, CertGetField's header walk,
// SignedData (what is accepted has its sizes within the input), data
// ContentInfo, wrapped keys and the SM2 key envelope.
#include "tests/robustness/runner.h"

#include <string.h>

#include "common/base/memory.h"
#include "common/crypto/cert_parse.h"
#include "common/crypto/pkcs7.h"

namespace {

using robust::Bytes;

// Widens the name one character at a time, so fixture names have to stay plain ASCII.
Bytes Fixture(const char* name)
{
    std::string n(name);
    return robust::ReadFile(robust::BuildDir() + L"tests\\data\\earlier_cert\\" + std::wstring(n.begin(), n.end()));
}

// The Certificates test fills this before it first calls ParseCert, which hands its address to the
// parser as the issuer key.
KeyBlob g_caKey;

// Puts one input through the parser twice, first without an issuer key and then with the CA's, and
// answers 1 if either pass accepts it. The second pass can refuse what the first one took, so the
// getters run inside the loop, after each success.
int ParseCert(const uint8_t* data, size_t size)
{
    static CertInfo info;
    // An empty input goes in as a null pointer with size 0, so the readers meet that pair too.
    const uint8_t* p = size ? data : nullptr;
    const uint32_t n = static_cast<uint32_t>(size);
    int accepted = 0;
    for (const KeyBlob* key : {static_cast<const KeyBlob*>(nullptr), static_cast<const KeyBlob*>(&g_caKey)}) {
        // The struct is static and outlives the call; without the clearing, the getters could see
        // fields from the pass or input before.
        memset(&info, 0, sizeof info);
        if (CertParseWithExtensions(p, n, key, 1, &info) != 0)
            continue;
        accepted = 1;
        char text[1024];
        uint32_t t = sizeof text;
        CertNameToString(info.issuer, info.issuerSize, text, &t);
        // The size goes in by address, so it is set back to the full buffer before each getter and
        // a length left by one call never serves as the next one's capacity.
        t = sizeof text;
        CertNameToString(info.subject, info.subjectSize, text, &t);
        char before[40], after[40];
        uint32_t b = sizeof before, a = sizeof after;
        CertValidityToString(info.validity, info.validitySize, before, &b, after, &a);
        uint8_t serial[64];
        t = sizeof serial;
        CertGetSerial(info.serial, info.serialSize, serial, &t);
        uint32_t usage = 0;
        if (info.extensions)
            CertGetKeyUsage(info.extensions, info.extensionsSize, &usage);
    }
    // Works on the raw bytes and not on the parsed struct, so it also runs over input the parser
    // has refused.
    for (uint32_t field = 0; field < 3; ++field) {
        char out[CERT_FIELD_TIME_SIZE];
        uint32_t outSize = 0;
        CertGetField(p, n, field, out, &outSize);
    }
    return accepted;
}

// Offers the same bytes to four readers in turn, whatever the earlier ones answered, and returns 1
// if at least one accepts them.
int ParsePkcs7(const uint8_t* data, size_t size)
{
    const uint8_t* p = size ? data : nullptr;
    const uint32_t n = static_cast<uint32_t>(size);
    static uint8_t content[4096], certs[PKCS7_CERTS_MAX], signature[PKCS7_SIGNATURE_MAX];
    uint32_t contentSize = sizeof content, certsSize = sizeof certs, sigSize = sizeof signature, count = 0;
    KeyType type = 0;
    HashId hash = 0;
    int accepted = 0;
    if (Pkcs7ParseSignedData(p, n, content, &contentSize, certs, &certsSize, &count, &type, &hash, signature,
                             &sigSize) == 0) {
        accepted = 1;
        // Content and certificates are held against the input's length, the signature against its
        // own buffer: for a 100 byte input, a reported content size of 101 ends the run.
        if (contentSize > n || certsSize > n || sigSize > PKCS7_SIGNATURE_MAX) {
            fprintf(stderr, "sizes past the input\n");
            abort();
        }
    }
    uint8_t* out = nullptr;
    uint32_t outSize = 0;
    if (Pkcs7ParseData(p, n, &out, &outSize) == 0) {
        accepted = 1;
        MemFree(&out);
    }
    CipherId cipher = 0;
    uint8_t *session = nullptr, *priv = nullptr;
    uint32_t sessionSize = 0, privSize = 0;
    // The two buffers are freed only on success, so a reader that fails halfway has to release
    // what it had allocated itself.
    if (Pkcs7ParseWrappedKey(p, n, &type, &cipher, &session, &sessionSize, &priv, &privSize) == 0) {
        accepted = 1;
        MemFree(&session);
        MemFree(&priv);
    }
    uint8_t *env = nullptr, *pub = nullptr, *value = nullptr;
    uint32_t envSize = 0, pubSize = 0, valueSize = 0;
    if (Pkcs7ParseSm2Envelope(p, n, &type, &env, &envSize, &pub, &pubSize, &value, &valueSize) == 0) {
        accepted = 1;
        if (envSize > PKCS7_SM2_ENVELOPE_SIZE)
            abort();
        MemFree(&env);
        MemFree(&pub);
        MemFree(&value);
    }
    return accepted;
}

TEST(EarlierRobustness, Certificates)
{
    Bytes ca = Fixture("sm2_ca.der");
    CertInfo info;
    memset(&info, 0, sizeof info);
    ASSERT_EQ(CertParse(ca.data(), (uint32_t)ca.size(), nullptr, 1, &info), 0u);
    // Has to come before the ParseCert call below, whose second pass would otherwise verify
    // against an empty key.
    g_caKey = info.publicKey;
    std::vector<Bytes> all;
    for (const char* name : {"rsa_leaf.der", "sm2_leaf.der", "p256_leaf.der", "sm2_ca.der", "time_dec31.der"})
        all.push_back(Fixture(name));
    // The first SM2 verification sets up what later ones keep: done before
    // the runner counts allocations.
    ParseCert(all[1].data(), all[1].size());
    robust::Runner runner("earlier-certificate", ParseCert);
    robust::TargetOptions options;
    options.der = true;
    options.randomScale = 2;
    runner.Run(all, options);
}

TEST(EarlierRobustness, Pkcs7)
{
    std::vector<Bytes> all;
    for (const char* name : {"cms_rsa.der"})
        all.push_back(Fixture(name));
    robust::Runner runner("earlier-pkcs7", ParsePkcs7);
    robust::TargetOptions options;
    options.der = true;
    runner.Run(all, options);
}

}  // namespace
