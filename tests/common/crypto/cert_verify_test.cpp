// Certificate signatures checked through the asymmetric interface:
// certificates the host openssl tool made (RSA, P-256, P-384, SM2 with
// distid 1234567812345678, a leaf of the P-256 CA) verify with their
// issuer's key and fail with another key, a flipped bit of the signed part
// or of the signature.
// test-depends: cert_fixtures
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/base/lifecycle.h"
#include "common/crypto/cert_parse.h"
#include "common/crypto/der_node.h"
#include "common/crypto/public_key_der.h"
#include "tests/common/crypto/der_fixture.h"

namespace {

typedef std::vector<uint8_t> Bytes;

class CertVerify : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CL_OK, LibInit()); }
    void TearDown() override { LibCleanup(); }
};

Bytes CertFixture(const std::string& name) { return ReadDerFixture(("..\\cert\\" + name).c_str()); }

KeyBlob IssuerKey(const std::string& name)
{
    KeyBlob kb;
    memset(&kb, 0, sizeof kb);
    Bytes der = CertFixture(name + "_spki.der");
    DerNode* spki = nullptr;
    EXPECT_EQ(CL_OK, DerParse(der.data(), (uint32_t)der.size(), &spki)) << name;
    EXPECT_EQ(CL_OK, SpkiToKeyBlob(spki, &kb)) << name;
    DerFree(&spki);
    return kb;
}

ClErrorCode Check(const Bytes& cert, const KeyBlob& issuer, int useZ = 1)
{
    CertInfo info;
    memset(&info, 0, sizeof info);
    info.level = CERT_PARSE_SIGNATURE;
    return CertParse(cert.data(), (uint32_t)cert.size(), &issuer, useZ, &info);
}

TEST_F(CertVerify, ToolCertificatesVerifyWithTheirIssuer)
{
    struct {
        const char* cert;
        const char* issuer;
        const char* other;  // a key of the same type
    } cases[] = {
        {"rsa.der", "rsa", "leaf"},   {"p256.der", "p256", "p256"}, {"p384.der", "p384", "p384"},
        {"sm2.der", "sm2", "sm2"},    {"leaf.der", "p256", "p256"},
    };
    KeyBlob keys[] = {IssuerKey("rsa"), IssuerKey("p256"), IssuerKey("p384"), IssuerKey("sm2"), IssuerKey("leaf")};
    auto keyOf = [&](const std::string& n) -> const KeyBlob& {
        static const char* names[] = {"rsa", "p256", "p384", "sm2", "leaf"};
        for (int i = 0; i < 5; ++i)
            if (n == names[i])
                return keys[i];
        return keys[0];
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cert);
        Bytes cert = CertFixture(c.cert);
        ASSERT_FALSE(cert.empty());
        const KeyBlob& issuer = keyOf(c.issuer);
        EXPECT_EQ(CL_OK, Check(cert, issuer));

        // Another key of the same kind: a leaf's CA differs from itself.
        KeyBlob other = keyOf(c.other);
        if (std::string(c.cert) != "leaf.der") {
            // Same-type key with one coordinate or modulus byte changed.
            if (other.keyType == KEY_TYPE_RSA) {
                other = keyOf("rsa");
                other.rsa.n[10] ^= 1;
            } else if (other.keyType == KEY_TYPE_SM2)
                other.sm2.x[5] ^= 1;
            else
                other.ecc.x[5] ^= 1;
        } else {
            other.ecc.y[3] ^= 1;
        }
        if (other.keyType == KEY_TYPE_RSA) {
            EXPECT_EQ(CL_ERR_VERIFY_FAILED, Check(cert, other)) << "a wrong RSA key";
            EXPECT_NE(CL_OK, Check(cert, keyOf("leaf"))) << "a shorter RSA key";
        } else {
            EXPECT_NE(CL_OK, Check(cert, other));
            EXPECT_NE(CL_OK, Check(cert, keyOf("rsa"))) << "a key of another type";
        }

        // A flipped bit in the serial number (signed), and in the signature.
        Bytes bad = cert;
        bad[15] ^= 0x01;
        EXPECT_EQ(CL_ERR_VERIFY_FAILED, Check(bad, issuer));
        bad = cert;
        bad[cert.size() - 2] ^= 0x10;
        EXPECT_NE(CL_OK, Check(bad, issuer));
    }
    // SM2 signed over SM3(Z || tbs): not over SM3(tbs).
    EXPECT_EQ(CL_ERR_VERIFY_FAILED, Check(CertFixture("sm2.der"), keyOf("sm2"), 0));
}

} // namespace
