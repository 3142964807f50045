// test-depends: pkcs7_fixtures
// Issuing: the keys of openssl-made RSA, SM2 and P-256 CAs issue for RSA,
// SM2 and P-256 subjects from the CA's DER name, its text and its
// certificate, with the clock at 2019-06-01, 2020-01-01 and 2024-02-29;
// OpenSSL's verifier accepts each (the default SM2 id for SM2) and its
// reader shows the serial, validity, keyUsage and key identifier.
#include <gtest/gtest.h>

#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "common/base/lifecycle.h"
#include "common/crypto/cert_issue.h"
#include "common/crypto/cert_parse.h"
#include "common/crypto/hash.h"
#include "common/crypto/rsa.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// A file that can't be opened gives an empty vector and no error, so the failure shows up later,
// when the key or certificate is decoded.
Bytes Read(const std::string& name)
{
    std::ifstream f(("T:\\tests\\data\\pkcs7\\" + name).c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The CA's PKCS#8 key as a KeyBlob.
bool LoadKey(const std::string& name, KeyType type, KeyBlob* out)
{
    // Fields that the chosen key type doesn't fill stay zero.
    memset(out, 0, sizeof(*out));
    Bytes p8 = Read(name + ".p8");
    // d2i functions move the pointer they are given, so they get a copy and never the vector's own
    // pointer.
    const unsigned char* p = p8.data();
    EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, (long)p8.size());
    if (!key)
        return false;
    bool ok = false;
    out->keyType = type;
    if (type == KEY_TYPE_RSA) {
        // get1 takes a reference of its own, which is why RSA_free is needed besides
        // EVP_PKEY_free.
        RSA* rsa = EVP_PKEY_get1_RSA(key);
        ok = rsa && RsaToRecord(rsa, RSA_EXPONENT_LENGTH_EXACT, &out->rsa) == 1;
        out->keyLength = rsa ? (uint32_t)RSA_size(rsa) : 0;
        RSA_free(rsa);
    } else {
        BIGNUM* d = nullptr;
        uint8_t pub[200];
        size_t pubLen = 0;
        // SM2 and P-256 are both 256-bit curves, so x, y and d take 32 bytes each.
        const uint32_t L = 32;
        out->keyLength = L;
        uint8_t* x = type == KEY_TYPE_SM2 ? out->sm2.x : out->ecc.x;
        uint8_t* y = type == KEY_TYPE_SM2 ? out->sm2.y : out->ecc.y;
        uint8_t* dd = type == KEY_TYPE_SM2 ? out->sm2.d : out->ecc.d;
        // The public key arrives as an uncompressed point, one form byte followed by x and y: 1 +
        // 32 + 32 = 65. BN_bn2binpad pads on the left, so a private value with leading zero bytes
        // still fills all 32.
        ok = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &d) == 1 &&
             EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, pub, sizeof(pub), &pubLen) == 1 &&
             pubLen == 65 && BN_bn2binpad(d, dd, L) == (int)L;
        memcpy(x, pub + 1, L);
        memcpy(y, pub + 33, L);
        BN_clear_free(d);
    }
    EVP_PKEY_free(key);
    return ok;
}

// FixedNow reads this at each call, so a test moves the clock by assigning here and need not
// register the clock again.
DateTime g_now;
ClErrorCode FixedNow(DateTime* out)
{
    *out = g_now;
    return 0;
}
// Returns an error code the callers can recognise, to show that a clock failure reaches them
// unchanged.
ClErrorCode FailingNow(DateTime*) { return CL_ERR_BAD_DATA; }

// name is the stem of the CA's .p8 and .der files. text has to describe the same subject as the
// certificate, or the issuer name made from it would not lead OpenSSL to this CA.
struct Ca {
    const char* name;
    KeyType type;
    const char* text;  // its subject as DnFromString text
};
const Ca kCas[] = {
    {"rsa", KEY_TYPE_RSA, "O=PKCS7 Test,CN=RSA Signer"},
    {"sm2", KEY_TYPE_SM2, "O=PKCS7 Test,CN=SM2 Signer"},
    {"p256", KEY_TYPE_ECC_P256, "O=PKCS7 Test,CN=P-256 Signer"},
};

// OpenSSL's verify -CAfile ca (-vfyopt distid:1234567812345678 for SM2).
bool Verifies(const Bytes& caDer, const Bytes& certDer, bool sm2, std::string* why)
{
    const unsigned char* p = caDer.data();
    X509* ca = d2i_X509(nullptr, &p, (long)caDer.size());
    p = certDer.data();
    X509* cert = d2i_X509(nullptr, &p, (long)certDer.size());
    X509_STORE* store = X509_STORE_new();
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    // After parsing, p must stand at the end of the buffer, so extra bytes behind the certificate
    // count as a failure. The store takes its own reference to ca, which is therefore still freed
    // below.
    bool ok = ca && cert && p == certDer.data() + certDer.size() && X509_STORE_add_cert(store, ca) == 1;
    if (ok && sm2) {
        // An SM2 signature covers a hash that includes the signer's id, so the verifier needs the
        // same id as the issuer used. set0 hands id over to cert, so it is not freed here.
        ASN1_OCTET_STRING* id = ASN1_OCTET_STRING_new();
        ASN1_OCTET_STRING_set(id, (const unsigned char*)"1234567812345678", 16);
        X509_set0_distinguishing_id(cert, id);
    }
    // Verification uses the machine's own date, not g_now. That date must lie inside every window
    // the test issues, from the latest start in 2024 to the earliest end in 2049.
    ok = ok && X509_STORE_CTX_init(ctx, store, cert, nullptr) == 1 && X509_verify_cert(ctx) == 1;
    if (!ok && why)
        *why = X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx));
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    X509_free(cert);
    X509_free(ca);
    return ok;
}

// The leading letter records which ASN.1 time type was used, so comparing the text checks the
// encoding along with the digits.
std::string TimeText(const ASN1_TIME* t)
{
    return std::string(t->type == V_ASN1_GENERALIZEDTIME ? "G" : "U") +
           std::string((const char*)t->data, (size_t)t->length);
}

class CertIssueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LibInit(), 0u); }
    // Runs even when an ASSERT has ended the test early, so a fixed or failing clock never carries
    // over into the next test.
    void TearDown() override { CertSetClock(nullptr); }
};

TEST_F(CertIssueTest, OpensslAcceptsEveryIssuerSubjectAndSource)
{
    // Each row expects an end 30 years after the start, with both times in one form: UTCTime where
    // the end is in 2049, GeneralizedTime where it is in 2050 or later. 2054 has no 29 February,
    // so the third window ends on 1 March.
    struct When {
        DateTime t;
        const char* notBefore;
        const char* notAfter;
    } const whens[] = {
        {{2019, 6, 1, 0, 12, 30, 45, 0, 0, {0}}, "U190601123045Z", "U490601123045Z"},
        {{2020, 1, 1, 0, 0, 0, 1, 0, 0, {0}}, "G20200101000001Z", "G20500101000001Z"},
        {{2024, 2, 29, 0, 23, 59, 59, 0, 0, {0}}, "G20240229235959Z", "G20540301235959Z"},
    };
    // The trailing parentheses zero the array. Lengths are in bytes, so 128 asks for a 1024-bit
    // RSA key; the P-256 entry leaves its length at 0 and the type alone fixes the size.
    KeyBlob* subjects = new KeyBlob[3]();
    subjects[0].keyType = KEY_TYPE_RSA;
    subjects[0].keyLength = 128;
    subjects[1].keyType = KEY_TYPE_SM2;
    subjects[1].keyLength = 32;
    subjects[2].keyType = KEY_TYPE_ECC_P256;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(AsymKeyGen(&subjects[i]), 0u);
    const char* subjectText = "C=CN,O=Issued,CN=Subject";
    uint8_t subjectDn[512];
    // Goes in as the buffer's capacity and comes back as the name's length, which the hash and the
    // issuing calls below rely on.
    uint32_t subjectDnSize = sizeof(subjectDn);
    ASSERT_EQ(CertNameFromString(subjectText, subjectDn, &subjectDnSize), 0u);
    uint8_t md5[16];
    // HashData returns the digest length, not an error code, so success is 16 here.
    ASSERT_EQ(HashData(HASH_ALG_MD5, subjectDn, subjectDnSize, md5), 16);
    // The expected serial is the first four digest bytes of the subject's DER name, lowest first:
    // 01 02 03 04 would give 0x04030201. It depends on the subject only, so every certificate in
    // this test shares it.
    const uint32_t serial = md5[0] | (md5[1] << 8) | (md5[2] << 16) | ((uint32_t)md5[3] << 24);
    CertClock clock = {FixedNow};
    CertSetClock(&clock);
    KeyBlob* caKey = new KeyBlob();
    int issued = 0;
    for (const Ca& ca : kCas) {
        SCOPED_TRACE(ca.name);
        ASSERT_TRUE(LoadKey(ca.name, ca.type, caKey));
        const Bytes caDer = Read(std::string(ca.name) + ".der");
        CertInfo* info = new CertInfo();
        info->level = CERT_PARSE_BASIC;
        ASSERT_EQ(CertParse(caDer.data(), (uint32_t)caDer.size(), nullptr, 1, info), 0u);
        // CertIssueFromText takes no issuer key, so it depends on this registration, which has to
        // be renewed for each CA.
        ASSERT_EQ(CertSetIssuer(caKey, ca.text, (uint32_t)strlen(ca.text)), 0u);
        for (const When& w : whens) {
            g_now = w.t;
            for (int s = 0; s < 3; ++s) {
                for (int source = 0; source < 3; ++source) {
                    SCOPED_TRACE(testing::Message() << w.notBefore << " subject " << s << " source " << source);
                    const CertUsage usage = (CertUsage)(s + source);  // 0..4
                    uint32_t bound = 0;
                    // A null output buffer makes this a size query that sets bound.
                    ClErrorCode r = CertIssue(caKey, info->subject, info->subjectSize, &subjects[s], subjectDn,
                                              subjectDnSize, usage, nullptr, &bound);
                    ASSERT_EQ(r, 0u);
                    // The four spare bytes keep out[size] inside the vector even when size equals
                    // bound, so the check below can see a write past the reported end.
                    Bytes out(bound + 4, 0xEE);
                    uint32_t size = bound;
                    if (source == 0)
                        r = CertIssue(caKey, info->subject, info->subjectSize, &subjects[s], subjectDn,
                                      subjectDnSize, usage, out.data(), &size);
                    else if (source == 1)
                        r = CertIssueFromText(&subjects[s], subjectText, 0, usage, out.data(), &size);
                    else
                        r = CertIssueFromCert(caKey, caDer.data(), (uint32_t)caDer.size(), &subjects[s], subjectDn,
                                              subjectDnSize, usage, out.data(), &size);
                    ASSERT_EQ(r, 0u);
                    // The query gives an upper limit and not an exact size, because the DER form
                    // of an ECDSA or SM2 signature varies in length from one signing to the next.
                    ASSERT_LE(size, bound);
                    EXPECT_EQ(out[size], 0xEE);
                    // Cuts off the filler, since Verifies refuses bytes behind the certificate.
                    out.resize(size);
                    std::string why;
                    EXPECT_TRUE(Verifies(caDer, out, ca.type == KEY_TYPE_SM2, &why)) << why;
                    ++issued;

                    const unsigned char* p = out.data();
                    X509* x = d2i_X509(nullptr, &p, (long)out.size());
                    ASSERT_NE(x, nullptr);
                    // The version field counts from zero, so 2 means X.509 v3.
                    EXPECT_EQ(X509_get_version(x), 2);
                    uint64_t shown = 0;
                    // This read fails for a negative integer, so a serial with its top bit set
                    // must have been written with a leading zero byte.
                    EXPECT_EQ(ASN1_INTEGER_get_uint64(&shown, X509_get0_serialNumber(x)), 1);
                    EXPECT_EQ(shown, serial);
                    EXPECT_EQ(TimeText(X509_get0_notBefore(x)), w.notBefore);
                    EXPECT_EQ(TimeText(X509_get0_notAfter(x)), w.notAfter);
                    // 0x80 and 0x40 are digitalSignature and nonRepudiation, 0x20 and 0x10 are
                    // keyEncipherment and dataEncipherment. Any usage other than the two named
                    // ones expects all four bits.
                    const uint32_t ku = usage == CERT_USAGE_ENCRYPT ? 0x30 : usage == CERT_USAGE_SIGN ? 0xC0 : 0xF0;
                    EXPECT_EQ(X509_get_key_usage(x), ku);
                    EXPECT_EQ(X509_get_extension_flags(x) & EXFLAG_CRITICAL, 0u);
                    const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(x);
                    const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(x);
                    // The key identifier is the SHA-1 of the bit string's contents, without its
                    // tag, length and unused-bits byte.
                    uint8_t sha1[20];
                    SHA1(bits->data, bits->length, sha1);
                    ASSERT_NE(ski, nullptr);
                    EXPECT_EQ(Bytes(ski->data, ski->data + ski->length), Bytes(sha1, sha1 + 20));
                    EXPECT_EQ(X509_get_ext_count(x), 2);
                    X509_free(x);
                }
            }
        }
        delete info;
    }
    // 3 CAs x 3 clock times x 3 subjects x 3 sources.
    EXPECT_EQ(issued, 81);
    CertIssuerReset();
    memset(caKey, 0, sizeof(*caKey));
    delete caKey;
    delete[] subjects;
}

TEST_F(CertIssueTest, SerialValidityAndRefusals)
{
    // One P-256 key serves as both issuer and subject throughout this test.
    KeyBlob* key = new KeyBlob();
    ASSERT_TRUE(LoadKey("p256", KEY_TYPE_ECC_P256, key));
    uint8_t name[256];
    uint32_t nameSize = sizeof(name);
    ASSERT_EQ(CertNameFromString("CN=Twice", name, &nameSize), 0u);
    // Same subject: same serial; the size query bounds what is written; a
    // short buffer gets the size and nothing.
    Bytes a(2048), b(2048);
    uint32_t aSize = 2048, bSize = 2048;
    ASSERT_EQ(CertIssue(key, name, nameSize, key, name, nameSize, 3, a.data(), &aSize), 0u);
    ASSERT_EQ(CertIssue(key, name, nameSize, key, name, nameSize, 3, b.data(), &bSize), 0u);
    const unsigned char* p = a.data();
    X509* xa = d2i_X509(nullptr, &p, aSize);
    p = b.data();
    X509* xb = d2i_X509(nullptr, &p, bSize);
    ASSERT_TRUE(xa && xb);
    EXPECT_EQ(ASN1_INTEGER_cmp(X509_get0_serialNumber(xa), X509_get0_serialNumber(xb)), 0);
    X509_free(xa);
    X509_free(xb);
    // Twenty bytes short is more than the signature's length can vary, so the buffer is too small
    // whatever signature is made. The slack of 2 in the size check allows for that same variation.
    Bytes shortOut(aSize - 20, 0xEE);
    uint32_t size = (uint32_t)shortOut.size();
    EXPECT_EQ(CertIssue(key, name, nameSize, key, name, nameSize, 3, shortOut.data(), &size),
              CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_GE(size, aSize - 2);
    EXPECT_EQ(shortOut, Bytes(shortOut.size(), 0xEE));

    // Refusals.
    KeyBlob none = {};
    size = 2048;
    EXPECT_EQ(CertIssue(&none, name, nameSize, key, name, nameSize, 1, a.data(), &size), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CertIssue(key, name, 0, key, name, nameSize, 1, a.data(), &size), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CertIssue(key, name, nameSize, nullptr, name, nameSize, 1, a.data(), &size), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CertIssue(key, name, nameSize, key, name, nameSize, 1, a.data(), nullptr), CL_ERR_INVALID_PARAM);
    // Without its last byte the name's outer length runs past the data. Only failure is required,
    // not a particular code.
    EXPECT_NE(CertIssue(key, name, nameSize - 1, key, name, nameSize, 1, a.data(), &size), 0u);
    KeyBlob odd = *key;
    // The key material stays valid, so the refusal comes from the type alone.
    odd.keyType = KEY_TYPE_ECC_ANY;
    EXPECT_EQ(CertIssue(&odd, name, nameSize, key, name, nameSize, 1, a.data(), &size), CL_ERR_INVALID_PARAM);
    CertClock failing = {FailingNow};
    CertSetClock(&failing);
    EXPECT_EQ(CertIssue(key, name, nameSize, key, name, nameSize, 1, a.data(), &size), CL_ERR_BAD_DATA);
    DerNode* validity = nullptr;
    EXPECT_EQ(CertBuildValidity(&validity), CL_ERR_BAD_DATA);
    EXPECT_EQ(CertBuildValidity(nullptr), CL_ERR_INVALID_PARAM);
    CertSetClock(nullptr);
    // With the clock unset, validity is built from the default time source again. The node belongs
    // to the caller.
    EXPECT_EQ(CertBuildValidity(&validity), 0u);
    DerFree(&validity);

    // Registration: before any, after a reset, names of 255 and 256 chars,
    // a size below the text's length.
    CertIssuerReset();
    size = 2048;
    EXPECT_EQ(CertIssueFromText(key, "CN=X", 0, 1, a.data(), &size), CL_ERR_NOT_INITIALIZED);
    // Three characters of "CN=" and 252 letters make 255, the longest text accepted; one more
    // letter is refused.
    std::string longName = "CN=" + std::string(252, 'a');
    EXPECT_EQ(CertSetIssuer(key, longName.c_str(), 255), 0u);
    EXPECT_EQ(CertIssueFromText(key, "CN=X", 0, 1, a.data(), &size), 0u);
    longName += "a";
    EXPECT_EQ(CertSetIssuer(key, longName.c_str(), 256), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CertSetIssuer(key, "CN=Short", 3), CL_ERR_INVALID_PARAM);
    // The size is only an upper limit for a terminated text: 1000 passes because the text itself
    // has 8 characters, while 3 above would have cut it.
    EXPECT_EQ(CertSetIssuer(key, "CN=Short", 1000), 0u);
    EXPECT_EQ(CertSetIssuer(nullptr, "CN=Short", 8), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(CertIssueFromText(key, nullptr, 0, 1, a.data(), &size), CL_ERR_INVALID_PARAM);
    // The last stop wipes the registration.
    ASSERT_EQ(LibInit(), 0u);
    // Starts are counted, and the suite's setup holds one besides the call above, so a single
    // cleanup would not be the last stop.
    while (LibStartCount() > 0)
        LibCleanup();
    // The library runs again before the check, so the error comes from the lost registration and
    // not from a stopped library.
    ASSERT_EQ(LibInit(), 0u);
    size = 2048;
    EXPECT_EQ(CertIssueFromText(key, "CN=X", 0, 1, a.data(), &size), CL_ERR_NOT_INITIALIZED);
    memset(key, 0, sizeof(*key));
    delete key;
}

}  // namespace
