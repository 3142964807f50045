// test-depends: earlier_cert_fixtures
// The earlier build's removal of key-linked certificates by key type
// (UnRegCert's CertType), told by the earlier certificate parser: SM2 keys
// need the SM2 bit; a P-256 key in a certificate it can read counts as SM2;
// a certificate it cannot read (an ECDSA signature) counts as RSA.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <set>
#include <string>
#include <vector>

#include "common/base/lifecycle.h"
#include "setup/osutil/cert_store.h"
#include "tests/fixtures/fixture_support.h"
#include "tests/setup/osutil/cert_fixtures.h"
#include "tests/file_bytes.h"

namespace {

std::vector<uint8_t> EarlierCert(const char* name)
{
    return test_files::ReadBytes(test_files::BuildRoot() + "tests\\data\\earlier_cert\\" + name);
}

TEST(EarlierCertStore, RemovalByKeyType)
{
    ASSERT_EQ(LibInit(), 0u);
    const uint32_t both = CERT_MATCH_KEYEXCHANGE | CERT_MATCH_SIGNATURE;
    const std::wstring store = fixture::UniqueName(L"QvEarlierTypes");
    std::vector<std::vector<uint8_t>> certs = {ReadCert(L"rsa1.der"), ReadCert(L"sm2.der"), ReadCert(L"p256.der"),
                                               EarlierCert("sm2_leaf.der"), EarlierCert("p256_leaf.der")};
    struct Case {
        uint32_t types;
        std::set<std::string> left;
    } cases[] = {
        {CERT_MATCH_RSA, {"SM2", "SM2 Leaf", "P-256 Leaf"}},
        {CERT_MATCH_SM2, {"RSA 1", "P-256"}},
        {0, {"RSA 1", "SM2", "P-256", "SM2 Leaf", "P-256 Leaf"}},
        {CERT_MATCH_RSA | CERT_MATCH_SM2, {}},
    };
    for (const Case& c : cases) {
        EmptyUserStore(store);
        for (const auto& der : certs) {
            ASSERT_FALSE(der.empty());
            ASSERT_EQ(AddCertToStore(der.data(), (uint32_t)der.size(), AT_SIGNATURE, L"P", L"c", store.c_str()), 0u);
        }
        EXPECT_EQ(RemoveCertsFromStore(c.types, both, nullptr, nullptr, store.c_str()), 0u);
        EXPECT_EQ(Held(store), c.left) << c.types;
    }
    EmptyUserStore(store);
    LibCleanup();
}

}  // namespace
