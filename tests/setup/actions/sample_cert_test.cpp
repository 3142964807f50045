// test-prefixes: win64
// test-depends: sample_package cert_probe
// The sample package's certificate elements run from its script: the
// install set puts both issuer roots into the machine's ROOT store; the
// uninstall set removes the user certificates linked to the key's provider
// and leaves the roots and certificates of other providers.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

#include "setup/osutil/cert_store.h"
#include "tests/setup/actions/sample_script.h"
#include "tests/setup/osutil/cert_fixtures.h"

namespace {

const wchar_t kRoots[] = L"T:\\package\\tree\\PackageFiles\\certs\\";

TEST(SampleCerts, RootsStayAndProviderCertificatesGo)
{
    CSetupScript script;
    LoadSampleScript(script);

    std::vector<uint8_t> ours = ReadCert(L"sm2.der"), other = ReadCert(L"p256.der");
    ASSERT_EQ(AddCertToStore(ours.data(), (uint32_t)ours.size(), AT_KEYEXCHANGE, L"Tamsin Security Key Provider",
                             L"qv-sample", L"MY"),
              0u);
    ASSERT_EQ(AddCertToStore(other.data(), (uint32_t)other.size(), AT_KEYEXCHANGE, L"Another Provider", L"qv-sample",
                             L"MY"),
              0u);

    std::vector<ClErrorCode> install = RunSampleElements(script, "Insall", {"RegCertFile"});
    EXPECT_EQ(install, (std::vector<ClErrorCode>{0, 0}));
    for (const wchar_t* root : {L"TamsinRootRSA.cer", L"TamsinRootEC.cer"})
        EXPECT_EQ(Probe(L"machine", L"ROOT", std::wstring(kRoots) + root), 0u) << root;

    std::vector<ClErrorCode> uninstall = RunSampleElements(script, "Uninstall", {"UnRegCert"});
    EXPECT_EQ(uninstall, (std::vector<ClErrorCode>{0}));
    EXPECT_EQ(Probe(L"user", L"MY", CertPath(L"sm2.der")), 1u);
    EXPECT_EQ(Probe(L"user", L"MY", CertPath(L"p256.der")), 0u);
    for (const wchar_t* root : {L"TamsinRootRSA.cer", L"TamsinRootEC.cer"})
        EXPECT_EQ(Probe(L"machine", L"ROOT", std::wstring(kRoots) + root), 0u) << root;

    EXPECT_EQ(RemoveCertsFromStore(CERT_MATCH_RSA, CERT_MATCH_KEYEXCHANGE, L"Another Provider", nullptr, L"MY"), 0u);
}

}  // namespace
