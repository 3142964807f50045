// The earlier build's certificate removal tells RSA from SM2 keys through
// the earlier certificate parser: openssl-made RSA, SM2 and P-256
// certificates (the earlier parser reads an elliptic-curve key as SM2), and
// bytes that are no certificate, which count as RSA.
// test-depends: earlier_cert_fixtures
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "common/base/lifecycle.h"
#include "setup/osutil/stored_cert_key.h"
#include "tests/file_bytes.h"

namespace {

std::vector<uint8_t> ReadFixture(const char* name)
{
    return test_files::ReadBytes(test_files::BuildRoot() + "tests\\data\\earlier_cert\\" + name);
}

TEST(EarlierStoredCertKey, KeyTypeFromTheEarlierParser)
{
    ASSERT_EQ(LibInit(), 0u);
    struct Case {
        const char* file;
        uint32_t want;
    } cases[] = {
        {"rsa_ca.der", STORED_CERT_KEY_RSA},  {"rsa_leaf.der", STORED_CERT_KEY_RSA},
        {"sm2_ca.der", STORED_CERT_KEY_SM2},  {"sm2_leaf.der", STORED_CERT_KEY_SM2},
        {"p256_leaf.der", STORED_CERT_KEY_SM2},
        {"p256_self.der", STORED_CERT_KEY_RSA}, // its signature OID is unknown: not parsed
        {"content.bin", STORED_CERT_KEY_RSA},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> der = ReadFixture(c.file);
        ASSERT_FALSE(der.empty()) << c.file;
        EXPECT_EQ(StoredCertKeyType(der.data(), (uint32_t)der.size()), c.want) << c.file;
    }
    std::vector<uint8_t> cut = ReadFixture("sm2_leaf.der");
    cut.pop_back();
    EXPECT_EQ(StoredCertKeyType(cut.data(), (uint32_t)cut.size()), STORED_CERT_KEY_RSA);
    LibCleanup();
}

}  // namespace
