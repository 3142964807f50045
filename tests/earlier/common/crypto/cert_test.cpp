// The earlier library's certificates and PKCS#7 against the host openssl
// tool's (cert.cmake): RSA, SM2 and P-256 certificates parsed and checked
// under their CAs, the UTC+8 field texts and the UTC time texts,
// certificates issued here (written for the host check, check_issued.sh),
// openssl's SignedData read, and SignedData built here: RSA ones for the
// host check, SM2 ones read back by the newer library (newer oracle).
// test-depends: earlier_cert_fixtures newer_crypto_oracle
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "common/base/lifecycle.h"
#include "common/base/memory.h"
#include "common/base/padding.h"
#include "common/crypto/cert_issue.h"
#include "common/crypto/cert_parse.h"
#include "common/crypto/cipher.h"
#include "common/crypto/der_node.h"
#include "common/crypto/key_encoding.h"
#include "common/crypto/pkcs7.h"
#include "earlier_crypto_support.h"
#include "newer_oracle_client.h"
#include "tests/file_bytes.h"

using namespace earlier_test;

namespace {

std::string Dir() { return test_files::BuildRoot() + "tests\\data\\earlier_cert\\"; }

Bytes ReadFile(const std::string& name) { return test_files::ReadBytes(Dir() + name); }

// Returns void because ASSERT_TRUE leaves the function with a plain return. The result of
// CreateDirectoryA is not looked at, since the directory already exists after the first call; a
// real failure shows up when fopen fails.
void WriteOut(const std::string& name, const Bytes& b)
{
    CreateDirectoryA((Dir() + "out").c_str(), nullptr);
    FILE* f = fopen((Dir() + "out\\" + name).c_str(), "wb");
    ASSERT_TRUE(f != nullptr) << name;
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

// The bytes and the record parsed from them stay together because the record's fields point into
// der. They are valid only while this buffer lives, so a record must not be kept without its Cert.
// The public key is held by value and may be copied out.
struct Cert {
    Bytes der;
    CertInfo info;
};

/* A fixture certificate parsed (without an issuer key) into a zeroed record. */
Cert Load(const std::string& name)
{
    Cert c;
    c.der = ReadFile(name + ".der");
    memset(&c.info, 0, sizeof c.info);
    EXPECT_EQ(CertParseWithExtensions(c.der.data(), (uint32_t)c.der.size(), nullptr, 1, &c.info), 0u) << name;
    return c;
}

// Parses and returns only the code. A null issuer skips the signature check; otherwise the
// certificate must verify under that key, with useZ choosing whether an SM2 digest includes Z.
ClErrorCode Parse(const Bytes& der, const KeyBlob* issuer, int useZ = 1)
{
    CertInfo info;
    memset(&info, 0, sizeof info);
    return CertParse(der.data(), (uint32_t)der.size(), issuer, useZ, &info);
}

// Decodes a DER name into text such as "C=CN,O=Earlier Test,CN=RSA CA", in the order in which the
// parts are encoded.
std::string Name(const uint8_t* der, uint32_t size)
{
    char text[512];
    uint32_t n = sizeof text;
    EXPECT_EQ(CertNameToString(der, size, text, &n), 0u);
    return text;
}

KeyBlob RsaPrivate(const std::string& name)
{
    KeyBlob k;
    Bytes der = ReadFile(name + ".key");
    EXPECT_EQ(PrivateDerToKeyBlob(der.data(), (uint32_t)der.size(), &k), 0u) << name;
    return k;
}

/* An SM2 key pair: the point from the certificate, d from its hex file. */
KeyBlob Sm2Private(const std::string& name)
{
    // The public half comes from the certificate, so the certificate and the .d file must belong
    // to the same key pair.
    KeyBlob k = Load(name).info.publicKey;
    Bytes d = ReadFile(name + ".d");
    Bytes bytes = Hex(std::string(d.begin(), d.end()));
    EXPECT_EQ(bytes.size(), 32u);
    // The copy is capped at 32 bytes, so a damaged fixture fails the size check above without
    // writing past d.
    memcpy(k.sm2.d, bytes.data(), bytes.size() < 32 ? bytes.size() : 32);
    return k;
}

// Starts the library for each test and stops it afterwards, so state such as a registered issuer
// does not pass from one test to the next.
class EarlierCert : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(LibInit(), 0u); }
    void TearDown() override
    {
        // Puts the real clock back, so a test that fixed the time does not affect the ones after
        // it.
        CertSetTimeSource(nullptr);
        LibCleanup();
    }
};

// --- parsing ---------------------------------------------------------------

TEST_F(EarlierCert, OpensslCertificatesParseAndVerifyUnderTheirCas)
{
    Cert rsaCa = Load("rsa_ca"), sm2Ca = Load("sm2_ca");
    EXPECT_EQ(rsaCa.info.publicKey.keyType, KEY_TYPE_RSA);
    // The key length is in bytes: 256 stands for a 2048-bit modulus.
    EXPECT_EQ(rsaCa.info.publicKey.keyLength, 256u);
    EXPECT_EQ(sm2Ca.info.publicKey.keyType, KEY_TYPE_SM2);
    const KeyBlob& rsaKey = rsaCa.info.publicKey;
    const KeyBlob& sm2Key = sm2Ca.info.publicKey;

    // Each row parses one certificate under one issuer key. A null issuer still checks the
    // structure and the algorithm, which is why p256_self fails without any key, while p256_leaf
    // passes: its own key is P-256, but its signature is RSA. sig512 and sig513 lie on either side
    // of the accepted signature size.
    struct Case {
        const char* cert;
        const KeyBlob* issuer;
        int useZ;
        ClErrorCode want;
    } cases[] = {
        {"rsa_ca", &rsaKey, 1, 0},
        {"rsa_leaf", &rsaKey, 1, 0},
        {"p256_leaf", &rsaKey, 1, 0},
        {"sm2_ca", &sm2Key, 1, 0},
        {"sm2_leaf", &sm2Key, 1, 0},
        {"sm2_leaf", &sm2Key, 0, CL_ERR_VERIFY_FAILED}, // signed over SM3(Z || tbs)
        {"rsa_leaf", &sm2Key, 1, CL_ERR_VERIFY_FAILED},
        // an RSA key has no SM3 DigestInfo: the key cannot verify it
        {"sm2_leaf", &rsaKey, 1, CL_ERR_INVALID_PARAM},
        {"rsa_leaf", nullptr, 1, 0},
        {"rsa_v1", &rsaKey, 1, CL_ERR_BAD_DATA}, // no explicit version
        // ecdsa-with-SHA256 is not in the earlier map
        {"p256_self", nullptr, 1, CL_ERR_BAD_DATA},
        {"sig1024", nullptr, 1, CL_ERR_BAD_DATA},
        {"sig513", nullptr, 1, CL_ERR_BAD_DATA},
        {"sig512", nullptr, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(ReadFile(std::string(c.cert) + ".der"), c.issuer, c.useZ), c.want) << c.cert;

    Bytes bad = ReadFile("rsa_leaf.der");
    // The changed bit may break the structure or only the signature, so any error is accepted.
    bad[bad.size() / 2] ^= 1; // inside tbsCertificate's key
    EXPECT_NE(Parse(bad, &rsaKey), 0u);
    bad = ReadFile("rsa_leaf.der");
    // One byte after the certificate is enough for a refusal, so a caller must pass the exact
    // size.
    bad.push_back(0);
    EXPECT_EQ(Parse(bad, nullptr), CL_ERR_BAD_DATA);
}

TEST_F(EarlierCert, RecordFieldsAndGetters)
{
    Cert leaf = Load("rsa_leaf");
    EXPECT_EQ(Name(leaf.info.issuer, leaf.info.issuerSize), "C=CN,O=Earlier Test,CN=RSA CA");
    EXPECT_EQ(Name(leaf.info.subject, leaf.info.subjectSize), "O=Earlier Test,CN=RSA Leaf");
    uint8_t serial[8];
    uint32_t n = sizeof serial;
    ASSERT_EQ(CertGetSerial(leaf.info.serial, leaf.info.serialSize, serial, &n), 0u);
    EXPECT_EQ(ToHex(serial, n), "07");
    ASSERT_TRUE(leaf.info.extensions != nullptr);
    uint32_t usage = 0;
    EXPECT_EQ(CertGetKeyUsage(leaf.info.extensions, leaf.info.extensionsSize, &usage), 0u);
    // Bit n of KeyUsage becomes the value 1 << n: digitalSignature is bit 0 and keyEncipherment
    // bit 2, so 1 + 4 = 5.
    EXPECT_EQ(usage, 0x5u); // digitalSignature, keyEncipherment (critical)

    // CertParse leaves the extension fields alone.
    CertInfo info;
    // The pattern shows which fields the call writes. extensionsSize must still hold it
    // afterwards.
    memset(&info, 0x5A, sizeof info);
    ASSERT_EQ(CertParse(leaf.der.data(), (uint32_t)leaf.der.size(), nullptr, 1, &info), 0u);
    EXPECT_EQ(info.extensionsSize, 0x5A5A5A5Au);
    // Compares pointers, not contents: both parses read the same buffer, so both serials must
    // point to the same place in it.
    EXPECT_EQ(info.serial, leaf.info.serial);
    // A certificate without extensions: null and 0.
    EXPECT_EQ(Load("sig512").info.extensions, nullptr);

    // A P-256 key reads as SM2.
    EXPECT_EQ(Load("p256_leaf").info.publicKey.keyType, KEY_TYPE_SM2);

    char nb[32], na[32];
    uint32_t nbSize = sizeof nb, naSize = sizeof na;
    Cert t = Load("time_dec31");
    // These texts stay in UTC and carry milliseconds, 17 digits and a NUL. CertGetField turns the
    // same notAfter, 20:00 on 31 December, into 04:00 on 1 January.
    ASSERT_EQ(CertValidityToString(t.info.validity, t.info.validitySize, nb, &nbSize, na, &naSize), 0u);
    EXPECT_STREQ(nb, "20310101000000000");
    EXPECT_STREQ(na, "20311231200000000");
    EXPECT_EQ(naSize, 18u);
    // One time only: the Validity still needs its second.
    const uint8_t oneTime[] = {0x30, 0x0F, 0x17, 0x0D, '3', '1', '0', '1', '0', '1', '0', '0', '0', '0', '0', '0', 'Z'};
    // The size is both input and output and holds 18 after the call above, so the full room is
    // given again. The missing second time is an error even though the caller asks only for the
    // first.
    nbSize = sizeof nb;
    EXPECT_EQ(CertValidityToString(oneTime, sizeof oneTime, nb, &nbSize, nullptr, nullptr), CL_ERR_BAD_DATA);
}

TEST_F(EarlierCert, EveryTruncationIsRefused)
{
    for (const char* name : {"rsa_leaf", "sm2_leaf"}) {
        Bytes der = ReadFile(std::string(name) + ".der");
        // Runs over each shorter length from 1 to one byte less than the whole. Both entry points
        // must notice that the outer length no longer fits the size they are given.
        for (size_t cut = 1; cut < der.size(); ++cut) {
            CertInfo info;
            memset(&info, 0, sizeof info);
            ASSERT_NE(CertParse(der.data(), (uint32_t)cut, nullptr, 1, &info), 0u) << name << " " << cut;
            char text[16];
            uint32_t size = sizeof text;
            ASSERT_NE(CertGetField(der.data(), (uint32_t)cut, CERT_FIELD_KEY_TYPE, text, &size), 0u) << cut;
        }
    }
}

TEST_F(EarlierCert, TimeTexts)
{
    // Two-digit years split at 50: 49 is 2049 and 50 is 1950. Missing seconds become 00. A
    // fraction is cut to three digits but not filled up, so ".5" adds a single 5. The last two
    // rows bracket the longest accepted content: 30 bytes pass and 32 do not.
    struct Case {
        uint16_t tag;
        const char* content;
        const char* want; // null: CL_ERR_BAD_DATA
    } cases[] = {
        {0x17, "491231235959Z", "20491231235959000"},
        {0x17, "500101000000Z", "19500101000000000"},
        {0x17, "4912312359Z", "20491231235900000"},
        {0x18, "20500101000000Z", "20500101000000000"},
        {0x18, "20500101000000.123456Z", "20500101000000123"},
        {0x18, "20500101000000.5Z", "205001010000005"},
        {0x04, "491231235959Z", nullptr},
        {0x17, "", nullptr},
        {0x18, "20500101000000.1234567890123456Z", nullptr}, // 32 bytes
        {0x18, "20500101000000.12345678901234Z", "20500101000000123"}, // 30 bytes
    };
    for (const Case& c : cases) {
        DerNode* node = nullptr;
        // The content is wrapped in a node with the given tag, so wrong tags and lengths reach the
        // converter without a certificate around them.
        ASSERT_EQ(DerNewPrimitive(c.tag, (const uint8_t*)c.content, (uint32_t)strlen(c.content), &node), 0u);
        char out[40];
        uint32_t size = sizeof out;
        ClErrorCode rc = CertTimeToString(node, out, &size);
        if (c.want) {
            EXPECT_EQ(rc, 0u) << c.content;
            EXPECT_STREQ(out, c.want);
            EXPECT_EQ(size, strlen(c.want) + 1);
            // A null output with size 0 asks for the size, NUL included. Too small a buffer
            // reports the same number, so a caller can allocate and repeat.
            uint32_t need = 0;
            EXPECT_EQ(CertTimeToString(node, nullptr, &need), 0u);
            EXPECT_EQ(need, size);
            need = 4;
            EXPECT_EQ(CertTimeToString(node, out, &need), CL_ERR_BUFFER_TOO_SMALL);
            EXPECT_EQ(need, size);
        } else {
            EXPECT_EQ(rc, CL_ERR_BAD_DATA) << c.content;
        }
        DerFree(&node);
    }
}

TEST_F(EarlierCert, FieldsInUtcPlusEight)
{
    // Field 0 is notBefore and field 1 notAfter, as twelve digits YYMMDDhhmmss. Eight hours are
    // added, so the fixtures sit where the day, month or year changes: 20:00 on 28 February 2024
    // becomes 04:00 on the 29th, while in 2023 it becomes 1 March.
    struct Case {
        const char* cert;
        uint32_t field;
        const char* want; // null: CL_ERR_BAD_DATA
    } cases[] = {
        {"time_dec31", 0, "310101080000"},
        {"time_dec31", 1, "320101040000"},   // 31 December 20:00 -> 1 January of the next year
        {"time_leap", 0, "240229040000"},    // two-digit year 24: February has 29 days
        {"time_leap", 1, "240301040000"},
        {"time_common", 0, "230301040000"},  // 23: 28 days
        {"time_common", 1, "230501050000"},  // 30 April
        {"time_noseconds", 0, "500101075900"},
        {"time_noseconds", 1, "500101080000"},
        {"time_general", 0, "250101080000"},
        {"time_general", 1, nullptr},        // notAfter is a GeneralizedTime
        {"time_local", 0, nullptr},          // not ending in Z
        {"time_local", 1, "350101080000"},
    };
    for (const Case& c : cases) {
        Bytes der = ReadFile(std::string(c.cert) + ".der");
        char out[CERT_FIELD_TIME_SIZE + 3];
        memset(out, 'x', sizeof out);
        // The size is 0 on entry and the call still writes 13 bytes, so it is output only. The
        // caller must provide CERT_FIELD_TIME_SIZE bytes itself.
        uint32_t size = 0;
        ClErrorCode rc = CertGetField(der.data(), (uint32_t)der.size(), c.field, out, &size);
        if (c.want) {
            EXPECT_EQ(rc, 0u) << c.cert << " " << c.field;
            EXPECT_STREQ(out, c.want) << c.cert << " " << c.field;
            EXPECT_EQ(size, 13u);
        } else {
            EXPECT_EQ(rc, CL_ERR_BAD_DATA) << c.cert << " " << c.field;
        }
    }
    // The key type comes back as a 4-byte number. P-256 gives 2 like SM2, because both are read as
    // the same kind of point.
    struct Type {
        const char* cert;
        uint32_t want;
    } types[] = {{"rsa_leaf", 1}, {"sm2_leaf", 2}, {"p256_leaf", 2}};
    for (const Type& t : types) {
        Bytes der = ReadFile(std::string(t.cert) + ".der");
        uint32_t type = 0, size = 0;
        EXPECT_EQ(CertGetField(der.data(), (uint32_t)der.size(), CERT_FIELD_KEY_TYPE, &type, &size), 0u);
        EXPECT_EQ(type, t.want) << t.cert;
        EXPECT_EQ(size, 4u);
    }
    Bytes der = ReadFile("rsa_ca.der");
    uint32_t type = 0, size = 0;
    // The CA's notAfter, a century on, is a GeneralizedTime.
    EXPECT_EQ(CertGetField(der.data(), (uint32_t)der.size(), CERT_FIELD_KEY_TYPE, &type, &size), CL_ERR_BAD_DATA);
    der = ReadFile("rsa_leaf.der");
    // Fields 0 to 2 exist; 3 is refused as a parameter error before the certificate matters.
    EXPECT_EQ(CertGetField(der.data(), (uint32_t)der.size(), 3, &type, &size), CL_ERR_INVALID_PARAM);
    // The certificate's own header promises more than the buffer holds:
    // refused, nothing read past it.
    EXPECT_EQ(CertGetField(der.data(), (uint32_t)der.size() - 1, CERT_FIELD_KEY_TYPE, &type, &size),
              CL_ERR_BAD_DATA);
}

// --- issuing ---------------------------------------------------------------

int64_t g_fixedTime;
// The clock given to CertSetTimeSource. It returns whatever g_fixedTime holds at the moment of
// issue.
int64_t FixedTime(void) { return g_fixedTime; }

// Issues a certificate in two calls: the first, without a buffer, gets the size, and the second
// fills it. The code goes to rc and not into a failed expectation, so the caller decides what it
// should be. On failure the result is empty.
Bytes Issued(ClErrorCode* rc, const KeyBlob& issuer, const Bytes& issuerCert, const KeyBlob& subject,
             const char* subjectName, CertUsage usage = CERT_USAGE_SIGN)
{
    uint8_t name[256];
    uint32_t nameSize = sizeof name;
    EXPECT_EQ(CertNameFromString(subjectName, name, &nameSize), 0u);
    uint32_t size = 0;
    *rc = CertIssueFromCert(&issuer, issuerCert.data(), (uint32_t)issuerCert.size(), &subject, name, nameSize, usage,
                            nullptr, &size);
    if (*rc)
        return Bytes();
    Bytes out(size);
    *rc = CertIssueFromCert(&issuer, issuerCert.data(), (uint32_t)issuerCert.size(), &subject, name, nameSize, usage,
                            out.data(), &size);
    // Trimmed to the size reported by the call that wrote the bytes, not the one from the query.
    out.resize(*rc ? 0 : size);
    return out;
}

// Both times of a certificate as one text, "notBefore notAfter", for comparison with the table in
// the clock test.
std::string Validity(const Bytes& cert)
{
    CertInfo info;
    memset(&info, 0, sizeof info);
    EXPECT_EQ(CertParse(cert.data(), (uint32_t)cert.size(), nullptr, 1, &info), 0u);
    char nb[32], na[32];
    uint32_t nbSize = sizeof nb, naSize = sizeof na;
    EXPECT_EQ(CertValidityToString(info.validity, info.validitySize, nb, &nbSize, na, &naSize), 0u);
    return std::string(nb) + " " + na;
}

TEST_F(EarlierCert, IssuedCertificatesCheckUnderTheirIssuers)
{
    const KeyBlob rsaCa = RsaPrivate("rsa_ca");
    const KeyBlob sm2Ca = Sm2Private("sm2_ca");
    const Bytes rsaCaDer = ReadFile("rsa_ca.der"), sm2CaDer = ReadFile("sm2_ca.der");
    const KeyBlob rsaSubject = Load("rsa_leaf").info.publicKey;
    const KeyBlob sm2Subject = Load("sm2_leaf").info.publicKey;
    const KeyBlob rsaCaPublic = Load("rsa_ca").info.publicKey;
    const KeyBlob sm2CaPublic = Load("sm2_ca").info.publicKey;

    ClErrorCode rc = 0;
    Bytes rsa = Issued(&rc, rsaCa, rsaCaDer, rsaSubject, "O=Earlier Test,CN=Issued RSA");
    ASSERT_EQ(rc, 0u);
    Bytes sm2 = Issued(&rc, sm2Ca, sm2CaDer, sm2Subject, "O=Earlier Test,CN=Issued SM2", CERT_USAGE_ENCRYPT);
    ASSERT_EQ(rc, 0u);
    WriteOut("issued_rsa.der", rsa);
    WriteOut("issued_sm2.der", sm2);
    // The same pairs as for the openssl certificates: an SM2 signature under an RSA key is a
    // parameter error, an RSA signature under an SM2 key a failed verification.
    EXPECT_EQ(Parse(rsa, &rsaCaPublic), 0u);
    EXPECT_EQ(Parse(sm2, &sm2CaPublic, 1), 0u);
    EXPECT_EQ(Parse(sm2, &rsaCaPublic), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Parse(rsa, &sm2CaPublic), CL_ERR_VERIFY_FAILED);

    CertInfo info;
    memset(&info, 0, sizeof info);
    ASSERT_EQ(CertParseWithExtensions(sm2.data(), (uint32_t)sm2.size(), nullptr, 1, &info), 0u);
    // The issuer name is taken from the subject of the CA certificate passed in, not from a
    // separate argument.
    EXPECT_EQ(Name(info.issuer, info.issuerSize), "C=CN,O=Earlier Test,CN=SM2 CA");
    // Compares 64 bytes from x, so it covers y as well. It relies on the two 32-byte halves lying
    // next to each other in the key.
    EXPECT_EQ(memcmp(info.publicKey.sm2.x, sm2Subject.sm2.x, 64), 0);
    uint8_t serial[8];
    uint32_t n = sizeof serial;
    ASSERT_EQ(CertGetSerial(info.serial, info.serialSize, serial, &n), 0u);
    // The serial number of an issued certificate is this fixed value.
    EXPECT_EQ(ToHex(serial, n), "12345678");
    uint32_t usage = 0;
    EXPECT_EQ(CertGetKeyUsage(info.extensions, info.extensionsSize, &usage), 0u);
    // Bits 2 and 3, 4 + 8 = 0xC, come from CERT_USAGE_ENCRYPT.
    EXPECT_EQ(usage, 0xCu); // keyEncipherment, dataEncipherment

    // An issuer key of another type than the subject's is refused.
    uint8_t out[4096];
    uint32_t size = sizeof out;
    uint8_t name[64];
    uint32_t nameSize = sizeof name;
    ASSERT_EQ(CertNameFromString("CN=x", name, &nameSize), 0u);
    // The issuer and subject keys must be of the same type. Both mixed pairs are tried, each with
    // a buffer large enough, so that the size cannot be the reason for the refusal.
    EXPECT_EQ(CertIssueFromCert(&rsaCa, rsaCaDer.data(), (uint32_t)rsaCaDer.size(), &sm2Subject, name, nameSize, 0,
                                out, &size),
              CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CertIssueFromCert(&sm2Ca, sm2CaDer.data(), (uint32_t)sm2CaDer.size(), &rsaSubject, name, nameSize, 0,
                                out, &size),
              CL_ERR_INVALID_PARAM);
    // A short buffer: the size, nothing written.
    size = 100;
    // The filler proves that the refused call wrote nothing, while size now holds more than the
    // 100 bytes offered.
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(CertIssueFromCert(&rsaCa, rsaCaDer.data(), (uint32_t)rsaCaDer.size(), &rsaSubject, name, nameSize, 0,
                                out, &size),
              CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_GT(size, 100u);
    EXPECT_EQ(out[0], 0xEE);
}

TEST_F(EarlierCert, ValidityFromTheClock)
{
    const KeyBlob rsaCa = RsaPrivate("rsa_ca");
    const KeyBlob sm2Ca = Sm2Private("sm2_ca");
    const Bytes rsaCaDer = ReadFile("rsa_ca.der"), sm2CaDer = ReadFile("sm2_ca.der");
    const KeyBlob rsaSubject = Load("rsa_leaf").info.publicKey;
    const KeyBlob sm2Subject = Load("sm2_leaf").info.publicKey;
    CertSetTimeSource(FixedTime);
    // notAfter is the same moment five years later. From 29 February 2024 that day does not exist
    // in 2029, so it moves to 1 March. UTCTime reaches only to 2049, so the 2046 case has a
    // notBefore in the short form and a notAfter in 2051 that needs the long one.
    struct Case {
        int64_t when;
        const char* want;
    } cases[] = {
        {1709208000, "20240229120000000 20290301120000000"}, // 2024-02-29 12:00: 2029 has none
        {1835438400, "20280229120000000 20330301120000000"},
        {1961668800, "20320229120000000 20370301120000000"},
        {2592820800, "20520229120000000 20570301120000000"}, // GeneralizedTime
        {2411424000, "20460601000000000 20510601000000000"}, // notAfter past 2050
        {1718236800, "20240613000000000 20290613000000000"},
    };
    for (const Case& c : cases) {
        // Set before issuing, because the time is read while the certificate is built.
        g_fixedTime = c.when;
        ClErrorCode rc = 0;
        Bytes cert = Issued(&rc, rsaCa, rsaCaDer, rsaSubject, "CN=Clock");
        ASSERT_EQ(rc, 0u);
        EXPECT_EQ(Validity(cert), c.want) << c.when;
        // The 2052 case is also written out for the host check, and issued a second time with SM2
        // keys, which must give the same dates.
        if (c.when == 2592820800) {
            WriteOut("issued_rsa_2052.der", cert);
            Bytes sm2 = Issued(&rc, sm2Ca, sm2CaDer, sm2Subject, "CN=Clock SM2");
            ASSERT_EQ(rc, 0u);
            WriteOut("issued_sm2_2052.der", sm2);
            EXPECT_EQ(Validity(sm2), c.want);
            // Both times as GeneralizedTime: 15 characters each.
            CertInfo info;
            memset(&info, 0, sizeof info);
            ASSERT_EQ(CertParse(cert.data(), (uint32_t)cert.size(), nullptr, 1, &info), 0u);
            // The Validity begins with a 2-byte header, so the first time's tag is at 2. That time
            // takes 2 + 15 = 17 bytes, which puts the second tag at 19.
            EXPECT_EQ(info.validity[2], 0x18);
            EXPECT_EQ(info.validity[2 + 17], 0x18);
        }
    }
}

TEST_F(EarlierCert, IssuerRegisteredAsText)
{
    const KeyBlob sm2Ca = Sm2Private("sm2_ca");
    const KeyBlob sm2Subject = Load("sm2_leaf").info.publicKey;
    const KeyBlob sm2CaPublic = Load("sm2_ca").info.publicKey;
    uint8_t out[2048];
    uint32_t size = sizeof out;
    // Removes any registered issuer, so the next call shows what happens without one.
    CertIssuerReset();
    EXPECT_EQ(CertIssueFromText(&sm2Subject, "CN=S", 4, 0, out, &size), CL_ERR_NOT_INITIALIZED);

    // The text ends at its NUL, whatever size is given.
    const char issuer[] = "CN=Text CA\0,O=Beyond";
    // sizeof counts the bytes after the inner NUL too, yet the certificate must carry only
    // "CN=Text CA".
    ASSERT_EQ(CertSetIssuer(&sm2Ca, issuer, sizeof issuer), 0u);
    const char subject[] = "CN=Text Leaf\0,O=Beyond";
    ASSERT_EQ(CertIssueFromText(&sm2Subject, subject, sizeof subject, CERT_USAGE_SIGN, out, &size), 0u);
    CertInfo info;
    memset(&info, 0, sizeof info);
    ASSERT_EQ(CertParse(out, size, &sm2CaPublic, 1, &info), 0u);
    EXPECT_EQ(Name(info.issuer, info.issuerSize), "CN=Text CA");
    EXPECT_EQ(Name(info.subject, info.subjectSize), "CN=Text Leaf");
    // A given size shorter than the text cuts it.
    size = sizeof out;
    // The first 8 bytes of the text are exactly "CN=Short", and no NUL follows within them, so
    // here the size ends the text.
    ASSERT_EQ(CertIssueFromText(&sm2Subject, "CN=Short,O=Cut", 8, CERT_USAGE_SIGN, out, &size), 0u);
    memset(&info, 0, sizeof info);
    ASSERT_EQ(CertParse(out, size, nullptr, 1, &info), 0u);
    EXPECT_EQ(Name(info.subject, info.subjectSize), "CN=Short");

    // Texts that end just before an inaccessible page, given with the
    // largest size: nothing past their NUL is read.
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    // Two pages are reserved together and the second is made inaccessible, so reading one byte too
    // far faults at once.
    uint8_t* pages = (uint8_t*)VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_TRUE(pages != nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old));
    // "CN=Edge" and its NUL take 8 bytes, so the NUL is the last byte of the readable page.
    char* edge = (char*)pages + si.dwPageSize - 8;
    memcpy(edge, "CN=Edge", 8);
    EXPECT_EQ(CertSetIssuer(&sm2Ca, edge, CERT_ISSUER_TEXT_MAX), 0u);
    size = sizeof out;
    EXPECT_EQ(CertIssueFromText(&sm2Subject, edge, CERT_ISSUER_TEXT_MAX, CERT_USAGE_SIGN, out, &size), 0u);
    memset(&info, 0, sizeof info);
    ASSERT_EQ(CertParse(out, size, &sm2CaPublic, 1, &info), 0u);
    EXPECT_EQ(Name(info.issuer, info.issuerSize), "CN=Edge");
    EXPECT_EQ(Name(info.subject, info.subjectSize), "CN=Edge");
    VirtualFree(pages, 0, MEM_RELEASE);

    // A size of 257 is refused outright, although the text itself ends much earlier.
    EXPECT_EQ(CertSetIssuer(&sm2Ca, issuer, 257), CL_ERR_INVALID_PARAM);
    // The registration ends with the library.
    LibCleanup();
    // The library is started again so that the call below fails for want of an issuer, not for
    // want of a started library. It also leaves the fixture's cleanup something to stop.
    ASSERT_EQ(LibInit(), 0u);
    size = sizeof out;
    EXPECT_EQ(CertIssueFromText(&sm2Subject, "CN=S", 4, 0, out, &size), CL_ERR_NOT_INITIALIZED);
}

// --- PKCS#7 ----------------------------------------------------------------

struct Signed {
    ClErrorCode rc;
    Bytes content, certs, signature;
    uint32_t count;
    KeyType keyType;
    HashId hash;
};

// Parses a SignedData into buffers of full size, then resizes each to the size reported. After
// CL_ERR_BUFFER_TOO_SMALL the vectors therefore show the sizes needed, not data. contentRoom lets
// a test make the content buffer too short.
Signed ReadSigned(const Bytes& der, uint32_t contentRoom = 4096)
{
    Signed s;
    s.content.resize(contentRoom);
    s.certs.resize(PKCS7_CERTS_MAX);
    s.signature.resize(PKCS7_SIGNATURE_MAX);
    uint32_t contentSize = contentRoom, certsSize = PKCS7_CERTS_MAX, sigSize = PKCS7_SIGNATURE_MAX;
    s.rc = Pkcs7ParseSignedData(der.data(), (uint32_t)der.size(), s.content.data(), &contentSize, s.certs.data(),
                                &certsSize, &s.count, &s.keyType, &s.hash, s.signature.data(), &sigSize);
    s.content.resize(contentSize);
    s.certs.resize(certsSize);
    s.signature.resize(sigSize);
    return s;
}

TEST_F(EarlierCert, OpensslSignedData)
{
    const Bytes content = ReadFile("content.bin"), leaf = ReadFile("rsa_leaf.der");
    Signed s = ReadSigned(ReadFile("cms_rsa.der"));
    ASSERT_EQ(s.rc, 0u);
    EXPECT_EQ(s.content, content);
    // The certificates come out as their whole DER encoding, so with one signer certificate the
    // buffer equals the leaf's file.
    EXPECT_EQ(s.certs, leaf);
    EXPECT_EQ(s.count, 1u);
    EXPECT_EQ(s.keyType, KEY_TYPE_RSA);
    EXPECT_EQ(s.hash, HASH_ALG_SHA256);
    const KeyBlob leafKey = Load("rsa_leaf").info.publicKey;
    // The signature is checked directly over the content, with the key from the leaf certificate,
    // so the message and the signer are tied together.
    EXPECT_EQ(AsymVerify(&leafKey, 0, HASH_ALG_SHA256, content.data(), (uint32_t)content.size(),
                         s.signature.data(), (uint32_t)s.signature.size()),
              0u);

    // A certificates-only message names no digest algorithm.
    EXPECT_EQ(ReadSigned(ReadFile("certs_only.der")).rc, CL_ERR_INVALID_PARAM);
    Signed under = ReadSigned(ReadFile("certs_under.der"));
    EXPECT_EQ(under.rc, 0u);
    // All 21 certificates are counted and fit together in PKCS7_CERTS_MAX bytes. The certs_over
    // message below does not, and its count is 0.
    EXPECT_EQ(under.count, 21u);
    EXPECT_GT(under.certs.size(), 16000u);
    EXPECT_EQ(under.content, content);

    // A message with a revocation list and one without certificates are both refused as parameter
    // errors, not read in part.
    EXPECT_EQ(ReadSigned(ReadFile("cms_crl.der")).rc, CL_ERR_INVALID_PARAM);
    EXPECT_EQ(ReadSigned(ReadFile("cms_nocerts.der")).rc, CL_ERR_INVALID_PARAM);
    Signed over = ReadSigned(ReadFile("certs_over.der"));
    EXPECT_EQ(over.rc, CL_ERR_BAD_DATA);
    EXPECT_EQ(over.count, 0u);

    // A short content buffer: every size, nothing copied.
    Signed shortOut = ReadSigned(ReadFile("cms_rsa.der"), 3);
    // One buffer that is too short holds back every output, but all three sizes are filled in, so
    // one repeat with larger buffers is enough. 256 bytes is the signature of a 2048-bit key.
    EXPECT_EQ(shortOut.rc, CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(shortOut.content.size(), content.size());
    EXPECT_EQ(shortOut.certs.size(), leaf.size());
    EXPECT_EQ(shortOut.signature.size(), 256u);
}

TEST_F(EarlierCert, DataContentInfo)
{
    const uint8_t abc[] = {0x61, 0x62, 0x63};
    uint8_t* out = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(Pkcs7BuildData(abc, 3, &out, &size), 0u);
    // The outer length 0x12 is 18: the object identifier takes 11 bytes, the a0 05 wrapper 2, and
    // the octet string 04 03 with "abc" 5.
    EXPECT_EQ(ToHex(out, size), "301206092a864886f70d010701a00504036162" "63");
    uint8_t* back = nullptr;
    uint32_t backSize = 0;
    EXPECT_EQ(Pkcs7ParseData(out, size, &back, &backSize), 0u);
    EXPECT_EQ(ToHex(back, backSize), "616263");
    // The library allocates these results and the caller releases each with MemFree.
    MemFree(&back);
    MemFree(&out);
    Bytes cms = ReadFile("cms_rsa.der");
    // A well-formed message of another content type fails with CL_ERR_FAILED, while a broken
    // identifier below gives CL_ERR_BAD_DATA.
    EXPECT_EQ(Pkcs7ParseData(cms.data(), (uint32_t)cms.size(), &back, &backSize), CL_ERR_FAILED);
    const uint8_t shortOid[] = {0x30, 0x0D, 0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07,
                                0xA0, 0x01, 0x04, 0x00};
    Bytes shortOidDer(shortOid, shortOid + sizeof shortOid);
    // Sets the two lengths to fit the 16 bytes, 14 for the sequence and 2 for the wrapper. The
    // structure is then consistent, and the 8-byte identifier, one byte short, is the only reason
    // left to refuse it.
    shortOidDer[1] = (uint8_t)(shortOidDer.size() - 2);
    shortOidDer[13] = 2;
    EXPECT_EQ(Pkcs7ParseData(shortOidDer.data(), (uint32_t)shortOidDer.size(), &back, &backSize), CL_ERR_BAD_DATA);
}

TEST_F(EarlierCert, BuiltSignedData)
{
    const Bytes content = ReadFile("content.bin");
    const Bytes rsaLeaf = ReadFile("rsa_leaf.der"), sm2Leaf = ReadFile("sm2_leaf.der");
    const KeyBlob rsaKey = RsaPrivate("rsa_leaf");
    const KeyBlob sm2Key = Sm2Private("sm2_leaf");

    uint8_t sig[256];
    uint32_t sigSize = sizeof sig;
    ASSERT_EQ(AsymSign(&rsaKey, HASH_ALG_SHA256, content.data(), (uint32_t)content.size(), sig, &sigSize), 0u);
    uint8_t* der = nullptr;
    uint32_t derSize = 0;
    ASSERT_EQ(Pkcs7BuildSignedData(KEY_TYPE_RSA, HASH_ALG_SHA256, content.data(), (uint32_t)content.size(),
                                   rsaLeaf.data(), (uint32_t)rsaLeaf.size(), sig, sigSize, &der, &derSize),
              0u);
    // Copied out before the release, because the same pointer receives the next message.
    Bytes rsaSigned(der, der + derSize);
    MemFree(&der);
    WriteOut("signed_rsa.der", rsaSigned);
    Signed back = ReadSigned(rsaSigned);
    ASSERT_EQ(back.rc, 0u);
    EXPECT_EQ(back.content, content);
    EXPECT_EQ(back.certs, rsaLeaf);
    EXPECT_EQ(ToHex(back.signature), ToHex(sig, sigSize));

    uint8_t sm2Sig[64];
    uint32_t sm2SigSize = sizeof sm2Sig;
    ASSERT_EQ(AsymSign(&sm2Key, HASH_ALG_SM3, content.data(), (uint32_t)content.size(), sm2Sig, &sm2SigSize), 0u);
    // An SM2 signature is two 32-byte numbers one after the other, without DER around them.
    ASSERT_EQ(sm2SigSize, 64u);
    ASSERT_EQ(Pkcs7BuildSignedData(KEY_TYPE_SM2, HASH_ALG_SM3, content.data(), (uint32_t)content.size(),
                                   sm2Leaf.data(), (uint32_t)sm2Leaf.size(), sm2Sig, 64, &der, &derSize),
              0u);
    Bytes sm2Signed(der, der + derSize);
    MemFree(&der);
    back = ReadSigned(sm2Signed);
    ASSERT_EQ(back.rc, 0u);
    EXPECT_EQ(back.keyType, KEY_TYPE_SM2);
    EXPECT_EQ(back.hash, HASH_ALG_SM3);
    EXPECT_EQ(ToHex(back.signature), ToHex(sm2Sig, 64));
    // The newer library reads it as the same message.
    std::vector<std::string> theirs = AskNewer({"S 0 " + ToHex(sm2Signed)});
    ASSERT_EQ(theirs.size(), 1u);
    // The answer lists the key type, the hash, the content, the certificate, the certificate count
    // and the signature, so one comparison covers each field the message carries.
    EXPECT_EQ(theirs[0], "2 sm3 " + ToHex(content) + " " + ToHex(sm2Leaf) + " 1 " + ToHex(sm2Sig, 64));

    // An SM2 signature of another length, a key type without an algorithm.
    EXPECT_EQ(Pkcs7BuildSignedData(KEY_TYPE_SM2, HASH_ALG_SM3, content.data(), (uint32_t)content.size(),
                                   sm2Leaf.data(), (uint32_t)sm2Leaf.size(), sm2Sig, 63, &der, &derSize),
              CL_ERR_BAD_DATA);
    EXPECT_EQ(Pkcs7BuildSignedData(3, HASH_ALG_SHA256, content.data(), (uint32_t)content.size(), rsaLeaf.data(),
                                   (uint32_t)rsaLeaf.size(), sig, sigSize, &der, &derSize),
              CL_ERR_NOT_FOUND);
}

TEST_F(EarlierCert, WrappedKeys)
{
    const KeyBlob rsaCa = RsaPrivate("rsa_ca");
    const KeyBlob rsaLeaf = RsaPrivate("rsa_leaf");
    const KeyBlob sm2Ca = Sm2Private("sm2_ca");
    const KeyBlob sm2Leaf = Sm2Private("sm2_leaf");
    const KeyBlob rsaCaPublic = Load("rsa_ca").info.publicKey;
    const KeyBlob sm2CaPublic = Load("sm2_ca").info.publicKey;

    uint8_t* der = nullptr;
    uint32_t derSize = 0;
    // With an RSA key a fresh session key encrypts the private key, and the CA's public key
    // encrypts the session key. The test undoes both steps by hand.
    ASSERT_EQ(Pkcs7WrapKey(&rsaCaPublic, CIPHER_3DES_3KEY, &rsaLeaf, &der, &derSize), 0u);
    KeyType type = 0;
    CipherId cipher = 0;
    uint8_t *session = nullptr, *priv = nullptr;
    uint32_t sessionSize = 0, privSize = 0;
    ASSERT_EQ(Pkcs7ParseWrappedKey(der, derSize, &type, &cipher, &session, &sessionSize, &priv, &privSize), 0u);
    EXPECT_EQ(type, KEY_TYPE_RSA);
    EXPECT_EQ(cipher, CIPHER_3DES_3KEY);
    uint8_t block[256], key[256];
    uint32_t blockSize = sizeof block, keySize = sizeof key;
    ASSERT_EQ(AsymDecrypt(&rsaCa, session, sessionSize, block, &blockSize), 0u);
    // Removing the type 2 padding from the decrypted block leaves the session key: 24 bytes, three
    // DES keys of 8.
    ASSERT_EQ(PadRemove(block, blockSize, PAD_PKCS1_TYPE2, blockSize, key, &keySize), 0u);
    EXPECT_EQ(keySize, 24u);
    Bytes plain(privSize);
    uint32_t plainSize = privSize;
    // ECB takes no initialisation vector, hence the null argument.
    ASSERT_EQ(CipherCrypt(CIPHER_3DES_3KEY, CIPHER_MODE_ECB, CIPHER_DECRYPT, key, nullptr, priv, privSize,
                          plain.data(), &plainSize),
              0u);
    // The padding is removed in place, and the new size then cuts the vector, so the result can be
    // compared with the key file byte for byte.
    ASSERT_EQ(PadRemove(plain.data(), plainSize, PAD_PKCS5, 8, plain.data(), &plainSize), 0u);
    plain.resize(plainSize);
    EXPECT_EQ(plain, ReadFile("rsa_leaf.key"));
    MemFree(&session);
    MemFree(&priv);
    MemFree(&der);
    EXPECT_EQ(Pkcs7WrapKey(&rsaCaPublic, CIPHER_AES_128, &rsaLeaf, &der, &derSize), CL_ERR_BAD_DATA);

    // With an SM2 key there is no session key: the private key is encrypted directly, the cipher
    // is passed as 0 and the session pointer comes back null.
    ASSERT_EQ(Pkcs7WrapKey(&sm2CaPublic, 0, &sm2Leaf, &der, &derSize), 0u);
    ASSERT_EQ(Pkcs7ParseWrappedKey(der, derSize, &type, &cipher, &session, &sessionSize, &priv, &privSize), 0u);
    EXPECT_EQ(type, KEY_TYPE_SM2);
    EXPECT_EQ(session, nullptr);
    uint8_t xyd[96];
    uint32_t xydSize = sizeof xyd;
    ASSERT_EQ(AsymDecrypt(&sm2Ca, priv, privSize, xyd, &xydSize), 0u);
    ASSERT_EQ(xydSize, 96u);
    // The decrypted 96 bytes are x, y and d, 32 each, in the order in which the key record holds
    // them.
    EXPECT_EQ(memcmp(xyd, sm2Leaf.sm2.x, 96), 0);
    MemFree(&priv);
    MemFree(&der);
    // The wrapping key and the wrapped key must be of the same type.
    EXPECT_EQ(Pkcs7WrapKey(&sm2CaPublic, 0, &rsaLeaf, &der, &derSize), CL_ERR_INVALID_PARAM);
}

TEST_F(EarlierCert, FlippedBytesAreReadSafely)
{
    // Every byte of a certificate and of a SignedData changed in turn: any
    // answer but a crash or a read past the buffer (the buffers are exact).
    const KeyBlob caKey = Load("sm2_ca").info.publicKey;
    for (const char* name : {"sm2_leaf", "rsa_leaf"}) {
        const Bytes der = ReadFile(std::string(name) + ".der");
        for (size_t i = 0; i < der.size(); ++i) {
            Bytes m(der);
            // The mask moves through the bits with the position and always includes bit 0, so it
            // is never 0 and each byte really changes: position 0 uses 0x81, position 7 uses 0x01.
            m[i] ^= (uint8_t)(0x80 >> (i % 8)) | 1;
            CertInfo info;
            memset(&info, 0, sizeof info);
            // The result is ignored on purpose, since some changes still leave a certificate that
            // parses.
            CertParseWithExtensions(m.data(), (uint32_t)m.size(), &caKey, 1, &info);
            for (uint32_t field = 0; field < 3; ++field) {
                char out[16];
                uint32_t size = 0;
                CertGetField(m.data(), (uint32_t)m.size(), field, out, &size);
            }
        }
    }
    const Bytes cms = ReadFile("cms_rsa.der");
    // Every third byte is changed, each time in a fresh copy, so the effects do not add up.
    for (size_t i = 0; i < cms.size(); i += 3) {
        Bytes m(cms);
        m[i] ^= 0x41;
        ReadSigned(m);
    }
}

TEST_F(EarlierCert, Sm2Envelope)
{
    // Builds one DER element: a single length byte below 128, otherwise 0x82 and two length bytes,
    // high byte first.
    auto tlv = [](uint8_t tag, const Bytes& body) {
        Bytes out = {tag};
        if (body.size() < 0x80) {
            out.push_back((uint8_t)body.size());
        } else {
            out.push_back(0x82);
            out.push_back((uint8_t)(body.size() >> 8));
            out.push_back((uint8_t)body.size());
        }
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    auto fill = [](size_t n, uint8_t v) { return Bytes(n, v); };
    // The content of the bit string: no unused bits, then the marker of an uncompressed point,
    // then x and y.
    Bytes point = {0x00, 0x04};
    Bytes xy = fill(64, 0x44);
    point.insert(point.end(), xy.begin(), xy.end());
    for (size_t given : {10u, 417u, 418u}) {
        // The length is rounded down to an even number: 417 gives 416, while 10 and 418 stay as
        // they are. The expected size and the limit both go by this rounded value.
        const size_t c2 = given & ~(size_t)1; // an odd length loses its first byte
        Bytes der = tlv(0x06, Hex("2a811ccf5501822d")); // 1.2.156.10197.1.301
        for (const Bytes& part : {tlv(0x02, fill(32, 0x11)), tlv(0x02, fill(32, 0x22)), tlv(0x04, fill(32, 0x33)),
                                  tlv(0x04, fill(given, 0x55)), tlv(0x03, point), tlv(0x04, fill(32, 0x66))})
            der.insert(der.end(), part.begin(), part.end());
        KeyType type = 0;
        uint8_t *env = nullptr, *pub = nullptr, *value = nullptr;
        uint32_t envSize = 0, pubSize = 0, valueSize = 0;
        ClErrorCode rc = Pkcs7ParseSm2Envelope(der.data(), (uint32_t)der.size(), &type, &env, &envSize, &pub,
                                               &pubSize, &value, &valueSize);
        if (c2 > PKCS7_SM2_ENVELOPE_C2MAX) {
            EXPECT_EQ(rc, CL_ERR_BAD_DATA) << given;
            continue;
        }
        ASSERT_EQ(rc, 0u) << given;
        EXPECT_EQ(type, KEY_TYPE_SM2);
        // The output is rearranged: x and y first, then the ciphertext, then the 32-byte hash,
        // which stands before the ciphertext in the input. With 10 bytes of ciphertext it is 106
        // bytes long and the hash begins at 74.
        EXPECT_EQ(envSize, 96 + c2);
        EXPECT_EQ(env[0], 0x11);
        EXPECT_EQ(env[32], 0x22);
        EXPECT_EQ(env[64], 0x55);
        EXPECT_EQ(env[64 + c2], 0x33);
        EXPECT_EQ(pubSize, 64u);
        // The point comes back as its 64 coordinate bytes, without the two leading bytes of the
        // bit string.
        EXPECT_EQ(memcmp(pub, xy.data(), 64), 0);
        EXPECT_EQ(valueSize, 32u);
        EXPECT_EQ(value[31], 0x66);
        MemFree(&env);
        MemFree(&pub);
        MemFree(&value);
    }
}

}  // namespace
