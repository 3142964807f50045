// test-depends: cert_fixtures
// test-timezones: Etc/GMT-8
// Certificates made by the host openssl tool parsed at each level: the
// positions of serial, validity, names and extensions, the public key as
// openssl's own SubjectPublicKeyInfo reads, the signature; refusals of v1,
// trailing bytes and every truncation; the time texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/base/lifecycle.h"
#include "common/crypto/cert_parse.h"
#include "common/crypto/der_node.h"
#include "common/crypto/public_key_der.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// A missing file yields an empty vector without an error.
Bytes Read(const std::string& name)
{
    std::ifstream f(("T:\\tests\\data\\cert\\" + name).c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// "key=value" lines of NAME.txt.
std::string Shown(const std::string& name, const std::string& key)
{
    std::ifstream f(("T:\\tests\\data\\cert\\" + name + ".txt").c_str());
    std::string line;
    // The key must begin the line and be followed directly by "=", so asking for "serial" does not
    // match a longer key that starts the same way. The first match wins, and a missing key or file
    // gives an empty string.
    while (std::getline(f, line))
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    return "";
}

// Upper-case digits, because the result is compared as text with the serial openssl printed.
std::string Hex(const uint8_t* p, uint32_t n)
{
    static const char d[] = "0123456789ABCDEF";
    std::string s;
    for (uint32_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// openssl's ISO date "2026-12-19 06:38:38Z" as 14 digits.
std::string Digits(std::string iso)
{
    // The example above becomes "20261219063838", the same layout CertTimeToString writes.
    std::string out;
    for (char c : iso)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

class CertParseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LibInit(), 0u); }
};

// Reads the certificate's public key from openssl's separate export, giving a reference that does
// not pass through CertParse. It uses EXPECT because ASSERT cannot be used in a function that
// returns a value.
KeyBlob SpkiOf(const std::string& name)
{
    Bytes der = Read(name + "_spki.der");
    KeyBlob key;
    // The caller compares the whole structure with memcmp, so unused fields and padding must start
    // out as zero.
    memset(&key, 0, sizeof key);
    DerNode* tree = nullptr;
    EXPECT_EQ(DerParse(der.data(), (uint32_t)der.size(), &tree), 0u);
    EXPECT_EQ(SpkiToKeyBlob(tree, &key), 0u) << name;
    DerFree(&tree);
    return key;
}

TEST_F(CertParseTest, FieldsAsOpensslShowsThem)
{
    // keyType is the type of the certificate's own key and sigKeyType that of the key that signed
    // it. They can differ, as for leaf, which holds an RSA key but gives no signature key type.
    struct Case {
        const char* name;
        KeyType keyType;
        KeyType sigKeyType;  // at the signature level; NONE where the identifier names no curve
        HashId hash;
    } cases[] = {
        {"rsa", KEY_TYPE_RSA, KEY_TYPE_RSA, HASH_ALG_SHA256},
        {"p256", KEY_TYPE_ECC_P256, KEY_TYPE_NONE, HASH_ALG_SHA256},
        {"p384", KEY_TYPE_ECC_P384, KEY_TYPE_NONE, HASH_ALG_SHA384},
        {"sm2", KEY_TYPE_SM2, KEY_TYPE_SM2, HASH_ALG_SM3},
        {"leaf", KEY_TYPE_RSA, KEY_TYPE_NONE, HASH_ALG_SHA256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes der = Read(std::string(c.name) + ".der");
        ASSERT_FALSE(der.empty());
        for (CertParseLevel level : {CERT_PARSE_BASIC, CERT_PARSE_EXTENSIONS}) {
            CertInfo info;
            memset(&info, 0xEE, sizeof info);  // untouched fields keep this
            // The level is an input to CertParse, so it is set after the fill pattern.
            info.level = level;
            // Zeroed for the same memcmp as in SpkiOf; the fill pattern would show up in fields
            // the parser leaves alone.
            memset(&info.publicKey, 0, sizeof info.publicKey);
            ASSERT_EQ(CertParse(der.data(), (uint32_t)der.size(), nullptr, 0, &info), 0u) << level;
            EXPECT_EQ(info.publicKey.keyType, c.keyType);
            KeyBlob expected = SpkiOf(c.name);
            EXPECT_EQ(memcmp(&info.publicKey, &expected, sizeof expected), 0) << "key differs from openssl's";

            uint8_t serial[64];
            uint32_t serialSize = sizeof serial;
            ASSERT_EQ(CertGetSerial(info.serial, info.serialSize, serial, &serialSize), 0u);
            std::string hex = Hex(serial, serialSize);
            // DER puts a zero byte before a number whose top bit is set, and openssl's text omits
            // it: "00C3" becomes "C3".
            if (hex.compare(0, 2, "00") == 0)
                hex = hex.substr(2);
            EXPECT_EQ(hex, Shown(c.name, "serial"));

            // The validity in UTC as openssl shows it (the time node read
            // directly; the local-time forms are below).
            DerNode* validity = nullptr;
            ASSERT_EQ(DerParse(info.validity, info.validitySize, &validity), 0u);
            // 14 digits and the terminator.
            char text[15];
            uint32_t size = sizeof text;
            ASSERT_EQ(CertTimeToString(DerChildAt(validity, 0), 0, text, &size), 0u);
            EXPECT_EQ(std::string(text), Digits(Shown(c.name, "notBefore")));
            // The call overwrites size with the length it used, so the capacity is set again
            // before the next one.
            size = sizeof text;
            ASSERT_EQ(CertTimeToString(DerChildAt(validity, 1), 0, text, &size), 0u);
            EXPECT_EQ(std::string(text), Digits(Shown(c.name, "notAfter")));
            DerFree(&validity);

            char name[256];
            uint32_t nameSize = sizeof name;
            ASSERT_EQ(CertNameToString(info.subject, info.subjectSize, name, &nameSize), 0u);
            EXPECT_NE(std::string(name).find("Cert Test"), std::string::npos) << name;
            if (level == CERT_PARSE_BASIC) {
                EXPECT_EQ(info.extensionsSize, 0xEEEEEEEEu);  // not read at the basic level
                EXPECT_EQ(info.signatureSize, 0xEEEEEEEEu);
            }
        }
        // The signature level: without the issuer's key an ECDSA identifier
        // names no curve.
        CertInfo info;
        memset(&info, 0, sizeof info);
        info.level = CERT_PARSE_SIGNATURE;
        ClErrorCode r = CertParse(der.data(), (uint32_t)der.size(), nullptr, 0, &info);
        if (c.sigKeyType == KEY_TYPE_NONE) {
            // Parsing the same certificate succeeded at the two lower levels, so the failure
            // belongs to the signature step.
            EXPECT_EQ(r, CL_ERR_BAD_DATA);
        } else {
            ASSERT_EQ(r, 0u);
            EXPECT_EQ(info.sigKeyType, c.sigKeyType);
            EXPECT_EQ(info.sigHashId, c.hash);
            // 256 bytes is the signature of a 2048-bit RSA key. For SM2, 64 means r and s as 32
            // bytes each, not the DER sequence the certificate carries.
            EXPECT_EQ(info.signatureSize, c.sigKeyType == KEY_TYPE_RSA ? 256u : 64u);
            uint32_t field = 0, fieldSize = sizeof field;
            EXPECT_EQ(CertGetField(der.data(), (uint32_t)der.size(), CERT_FIELD_SIG_KEY_TYPE, &field, &fieldSize),
                      0u);
            EXPECT_EQ(field, c.sigKeyType);
        }
    }
}

TEST_F(CertParseTest, ExtensionsAndKeyUsage)
{
    Bytes rsa = Read("rsa.der");
    CertInfo info;
    memset(&info, 0, sizeof info);
    info.level = CERT_PARSE_EXTENSIONS;
    ASSERT_EQ(CertParse(rsa.data(), (uint32_t)rsa.size(), nullptr, 0, &info), 0u);
    ASSERT_NE(info.extensions, nullptr);
    // 0xA3 is the explicit [3] tag around the extensions, so the reported range starts at that
    // wrapper and CertGetKeyUsage takes it whole.
    EXPECT_EQ(info.extensions[0], 0xA3);
    uint32_t usage = 0;
    ASSERT_EQ(CertGetKeyUsage(info.extensions, info.extensionsSize, &usage), 0u);
    EXPECT_NE(usage, 0u);

    // An issuerUniqueID between the key and the extensions: none found.
    Bytes uid = Read("uid.der");
    memset(&info, 0, sizeof info);
    info.level = CERT_PARSE_EXTENSIONS;
    // Parsing still succeeds; the absence shows only as a null pointer and a size of 0.
    ASSERT_EQ(CertParse(uid.data(), (uint32_t)uid.size(), nullptr, 0, &info), 0u);
    EXPECT_EQ(info.extensions, nullptr);
    EXPECT_EQ(info.extensionsSize, 0u);
    EXPECT_EQ(info.publicKey.keyType, KEY_TYPE_ECC_P256);
}

TEST_F(CertParseTest, RefusalsAndTruncations)
{
    CertInfo info;
    Bytes v1 = Read("v1.der");
    for (CertParseLevel level : {CERT_PARSE_BASIC, CERT_PARSE_EXTENSIONS, CERT_PARSE_SIGNATURE}) {
        memset(&info, 0, sizeof info);
        info.level = level;
        // Version 1 is refused even at the basic level, which never looks for extensions.
        EXPECT_EQ(CertParse(v1.data(), (uint32_t)v1.size(), nullptr, 0, &info), CL_ERR_BAD_DATA) << level;
    }
    Bytes rsa = Read("rsa.der");
    Bytes trailing = rsa;
    trailing.push_back(0);
    memset(&info, 0, sizeof info);
    EXPECT_EQ(CertParse(trailing.data(), (uint32_t)trailing.size(), nullptr, 0, &info), CL_ERR_BAD_DATA);
    EXPECT_EQ(CertParse(nullptr, 10, nullptr, 0, &info), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CertParse(rsa.data(), 0, nullptr, 0, &info), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CertParse(rsa.data(), (uint32_t)rsa.size(), nullptr, 0, nullptr), CL_ERR_INVALID_PARAM);
    for (const char* name : {"rsa.der", "sm2.der", "uid.der"}) {
        Bytes der = Read(name);
        // Starts at 1 because an empty input is a parameter error, checked above, and stops one
        // byte before the full certificate, which would parse.
        for (size_t n = 1; n < der.size(); ++n) {
            memset(&info, 0, sizeof info);
            info.level = CERT_PARSE_SIGNATURE;
            // An exact copy of the prefix: nothing may be read past it.
            Bytes cut(der.begin(), der.begin() + n);
            EXPECT_NE(CertParse(cut.data(), (uint32_t)n, nullptr, 0, &info), 0u) << name << " cut at " << n;
        }
    }
    uint8_t out[4];
    uint32_t outSize = sizeof out;
    // 3 is not a field the function accepts, so it is refused although the certificate and the
    // buffer are good.
    EXPECT_EQ(CertGetField(rsa.data(), (uint32_t)rsa.size(), 3, out, &outSize), CL_ERR_INVALID_PARAM);
    // The size is the buffer's, not the certificate's own header's.
    EXPECT_NE(CertGetField(rsa.data(), (uint32_t)rsa.size() - 1, CERT_FIELD_NOT_BEFORE, out, &outSize), 0u);
}

// Builds the node without looking at the text, which lets the table below hold malformed times.
// The caller frees it.
DerNode* TimeNode(uint16_t tag, const char* text)
{
    DerNode* node = nullptr;
    EXPECT_EQ(DerNewPrimitive(tag, reinterpret_cast<const uint8_t*>(text), (uint32_t)strlen(text), &node), 0u);
    return node;
}

TEST_F(CertParseTest, TimeTexts)
{
    // Tag 0x17 is UTCTime, with a two-digit year: 49 reads as 2049 and 50 as 1950. 0x18 is
    // GeneralizedTime, with four. Missing seconds read as 00, while a missing Z, a fraction, an
    // offset or a letter among the digits is refused. The 0x04 row has a good text, so its tag
    // alone causes the refusal.
    struct Case {
        uint16_t tag;
        const char* text;
        ClErrorCode result;
        const char* digits;
    } cases[] = {
        {0x17, "4912312359Z", 0, "20491231235900"},
        {0x17, "491231235959Z", 0, "20491231235959"},
        {0x17, "500101000000Z", 0, "19500101000000"},
        {0x18, "20500101000000Z", 0, "20500101000000"},
        {0x18, "20500101000000.5Z", CL_ERR_BAD_DATA, ""},
        {0x18, "20500101000000+0100", CL_ERR_BAD_DATA, ""},
        {0x17, "491231235959", CL_ERR_BAD_DATA, ""},
        {0x17, "4912312359a9Z", CL_ERR_BAD_DATA, ""},
        {0x04, "491231235959Z", CL_ERR_BAD_DATA, ""},
    };
    for (const Case& c : cases) {
        DerNode* node = TimeNode(c.tag, c.text);
        char out[15] = "";
        uint32_t size = sizeof out;
        EXPECT_EQ(CertTimeToString(node, 0, out, &size), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_STREQ(out, c.digits);
            // The reported size counts the terminator.
            EXPECT_EQ(size, 15u);
        }
        uint32_t needed = 0;
        // A size query checks the text too, so a malformed time fails here with the same code.
        EXPECT_EQ(CertTimeToString(node, 0, nullptr, &needed), c.result ? c.result : 0u);
        DerFree(&node);
    }
    // Local time follows the zone the test runs in: the second run is at UTC+8.
    DerNode* node = TimeNode(0x17, "491231235959Z");
    char out[15];
    uint32_t size = sizeof out;
    // The second argument selects local time when 1 and UTC when 0.
    ASSERT_EQ(CertTimeToString(node, 1, out, &size), 0u);
    TIME_ZONE_INFORMATION tz;
    DWORD kind = GetTimeZoneInformation(&tz);
    // Windows gives the bias in minutes to add to local time to reach UTC, so UTC+8 is -480. The
    // daylight part counts only while it is in force.
    long bias = tz.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? tz.DaylightBias : 0);
    // Eight hours after 23:59:59 on 31 December 2049 is 07:59:59 on 1 January 2050, so the shift
    // carries through day, month and year. For any bias other than -480 and 0 the text is compared
    // with itself.
    EXPECT_STREQ(out, bias == -480 ? "20500101075959" : bias == 0 ? "20491231235959" : out);
    const char* tzEnv = getenv("TZ");
    // POSIX zone names reverse the sign, so Etc/GMT-8 is eight hours ahead of UTC. In that run the
    // shifted text is required whatever bias Windows reports.
    if (tzEnv && strcmp(tzEnv, "Etc/GMT-8") == 0) {
        EXPECT_STREQ(out, "20500101075959");
    }
    DerFree(&node);
}

}  // namespace
