// test-prefixes: win64 win32
// test-depends: cert_probe
// Certificates added to the system stores and key-linked ones removed: what
// the stores hold afterwards is read back, by this process after reopening
// and by another process (cert_probe.exe).
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <set>
#include <string>
#include <vector>

#include "common/base/error_codes.h"
#include "common/base/lifecycle.h"
#include "setup/actions/cert_store_actions.h"
#include "setup/osutil/cert_store.h"
#include "tests/fixtures/fixture_support.h"
#include "tests/setup/actions/action_script.h"
#include "tests/setup/osutil/cert_fixtures.h"

namespace {

// Covers both entry points that add certificates: first the refusals, then where each store name
// leads, then the checks on a raw buffer. The store checks go through Probe, whose answers follow
// the exit codes of cert_probe.exe: 0 when the certificate is held, 1 when it is not.
TEST(CertStore, AddFileRefusalsAndStores)
{
    EXPECT_EQ(AddCertFileToStore(nullptr, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(AddCertFileToStore(L"", nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(AddCertFileToStore(CertPath(L"missing.der").c_str(), nullptr), (uint32_t)ERROR_FILE_NOT_FOUND);
    // The file opens but yields no bytes, which is told apart from the missing file above by its
    // own code.
    EXPECT_EQ(AddCertFileToStore(CertPath(L"empty.der").c_str(), nullptr), CL_ERR_BAD_DATA);
    // A store name of its own keeps this attempt away from the stores the later checks look at.
    uint32_t pem = AddCertFileToStore(CertPath(L"rsa1.pem").c_str(), fixture::UniqueName(L"QvPem").c_str());
    EXPECT_NE(pem, 0u);  // text, not DER: the system's refusal

    // No store name: the user's MY; "root" in any case: the machine's ROOT;
    // a name outside the table: the user's store of that name. Twice is fine.
    const std::wstring rsa1 = CertPath(L"rsa1.der");
    ASSERT_EQ(AddCertFileToStore(rsa1.c_str(), nullptr), 0u);
    EXPECT_EQ(AddCertFileToStore(rsa1.c_str(), nullptr), 0u);
    EXPECT_EQ(Probe(L"user", L"MY", CertPath(L"rsa1.der")), 0u);
    ASSERT_EQ(AddCertFileToStore(CertPath(L"rsa2.der").c_str(), L"root"), 0u);
    EXPECT_EQ(Probe(L"machine", L"ROOT", CertPath(L"rsa2.der")), 0u);
    EXPECT_EQ(Probe(L"user", L"MY", CertPath(L"rsa2.der")), 1u);
    // The narrow form has to reach the same stores as the wide one, so its result is probed in the
    // same way.
    ASSERT_EQ(AddCertFileToStoreA("T:\\tests\\setup\\certs\\rsa3.der", "Disallowed"), 0u);
    EXPECT_EQ(Probe(L"user", L"Disallowed", CertPath(L"rsa3.der")), 0u);
    // The user's view of a system store also shows the machine's certificates, so the probe above
    // cannot tell alone which of the two was written.
    EXPECT_EQ(Probe(L"machine", L"Disallowed", CertPath(L"rsa3.der")), 1u);
    EXPECT_EQ(AddCertFileToStoreA("", nullptr), CL_ERR_NO_MEMORY);

    std::vector<uint8_t> der = ReadCert(L"rsa4.der");
    // A null pointer with a length and a valid pointer with length zero are refused separately.
    EXPECT_EQ(AddCertToStore(nullptr, 10, 0, nullptr, nullptr, nullptr), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(AddCertToStore(der.data(), 0, 0, nullptr, nullptr, nullptr), CL_ERR_INVALID_PARAM);
}

// One certificate and the key link it is stored with. The values in kFill overlap on purpose:
// "Provider A" covers rsa1 and rsa2, "cnt1" covers rsa1 and rsa3, so a single filter takes two
// certificates and a combination can pick out one.
struct Linked {
    const wchar_t* file;
    uint32_t spec;
    const wchar_t* provider;
    const wchar_t* container;
};

// rsa1-3 linked to keys, rsa4 not.
const Linked kFill[] = {
    {L"rsa1.der", AT_KEYEXCHANGE, L"Provider A", L"cnt1"},
    {L"rsa2.der", AT_SIGNATURE, L"Provider A", L"cnt2"},
    {L"rsa3.der", AT_KEYEXCHANGE, L"Provider B", L"cnt1"},
    {L"rsa4.der", 0, nullptr, nullptr},
};

// Brings the store to the same four certificates whatever it held before. The ASSERT macros return
// from this helper only, so a failure here is recorded but the calling test runs on.
void Fill(const std::wstring& store)
{
    EmptyUserStore(store);
    for (const Linked& l : kFill) {
        std::vector<uint8_t> der = ReadCert(l.file);
        ASSERT_EQ(AddCertToStore(der.data(), (uint32_t)der.size(), l.spec, l.provider, l.container, store.c_str()),
                  0u);
    }
    // Without this check a certificate that was never added could later pass for one that was
    // removed.
    ASSERT_EQ(Held(store).size(), 4u);
}

TEST(CertStore, RemovalFollowsTheMatchRules)
{
    const uint32_t both = CERT_MATCH_KEYEXCHANGE | CERT_MATCH_SIGNATURE;
    // All filters must agree for a certificate to go, and a null provider or container filters
    // nothing. Names compare without regard to case: signature keys of "provider a" take only RSA
    // 2, and "CNT1" takes RSA 1 and RSA 3. RSA 4 has no key link and stays in every case.
    struct Case {
        uint32_t types, specs;
        const wchar_t *provider, *container;
        std::set<std::string> left;
    } cases[] = {
        {CERT_MATCH_RSA, both, nullptr, nullptr, {"RSA 4"}},
        {CERT_MATCH_RSA, CERT_MATCH_KEYEXCHANGE, nullptr, nullptr, {"RSA 2", "RSA 4"}},
        {CERT_MATCH_RSA, CERT_MATCH_SIGNATURE, L"provider a", nullptr, {"RSA 1", "RSA 3", "RSA 4"}},
        {CERT_MATCH_RSA, both, nullptr, L"CNT1", {"RSA 2", "RSA 4"}},
        {CERT_MATCH_RSA | CERT_MATCH_SM2, both, L"Provider B", L"cnt1", {"RSA 1", "RSA 2", "RSA 4"}},
        {CERT_MATCH_SM2, both, nullptr, nullptr, {"RSA 1", "RSA 2", "RSA 3", "RSA 4"}},
        {CERT_MATCH_RSA, both, L"Provider C", nullptr, {"RSA 1", "RSA 2", "RSA 3", "RSA 4"}},
        {CERT_MATCH_RSA, 0, nullptr, nullptr, {"RSA 1", "RSA 2", "RSA 3", "RSA 4"}},
    };
    const std::wstring store = fixture::UniqueName(L"QvRemove");
    int i = 0;
    for (const Case& c : cases) {
        // Each removal changes the store, so every case starts from a fresh fill.
        Fill(store);
        EXPECT_EQ(RemoveCertsFromStore(c.types, c.specs, c.provider, c.container, store.c_str()), 0u) << i;
        EXPECT_EQ(Held(store), c.left) << "case " << i;
        ++i;
    }
    EmptyUserStore(store);
    EXPECT_EQ(RemoveCertsFromStore(CERT_MATCH_RSA, both, nullptr, nullptr, store.c_str()), 0u);  // empty store
}

// Key types told by the library's parser: SM2 needs the SM2 bit, a NIST
// curve key matches whatever the type mask says.
TEST(CertStore, RemovalByKeyType)
{
    ASSERT_EQ(LibInit(), 0u);  // the curve table, as the installer starts it
    const uint32_t both = CERT_MATCH_KEYEXCHANGE | CERT_MATCH_SIGNATURE;
    const std::wstring store = fixture::UniqueName(L"QvTypes");
    // The P-256 certificate appears in no expected set. With the RSA bit alone, for example, RSA 1
    // and P-256 go and only SM2 is left.
    struct Case {
        uint32_t types;
        std::set<std::string> left;
    } cases[] = {
        {CERT_MATCH_RSA, {"SM2"}},
        {CERT_MATCH_SM2, {"RSA 1"}},
        {0, {"RSA 1", "SM2"}},
        {CERT_MATCH_RSA | CERT_MATCH_SM2, {}},
    };
    for (const Case& c : cases) {
        EmptyUserStore(store);
        for (const wchar_t* f : {L"rsa1.der", L"sm2.der", L"p256.der"}) {
            std::vector<uint8_t> der = ReadCert(f);
            // All three get the same spec, provider and container, so only the key type can decide
            // which of them goes.
            ASSERT_EQ(AddCertToStore(der.data(), (uint32_t)der.size(), AT_SIGNATURE, L"P", L"c", store.c_str()), 0u);
        }
        EXPECT_EQ(RemoveCertsFromStore(c.types, both, nullptr, nullptr, store.c_str()), 0u);
        EXPECT_EQ(Held(store), c.left) << c.types;
    }
    EmptyUserStore(store);
    LibCleanup();
}

TEST(CertStore, RemovalSeenByAnotherProcess)
{
    const std::wstring store = fixture::UniqueName(L"QvSeen");
    Fill(store);
    EXPECT_EQ(Probe(L"user", store, CertPath(L"rsa2.der")), 0u);
    // Signature keys of Provider A select rsa2 alone; rsa1 shares the provider but has an exchange
    // key, so it must still be found below.
    ASSERT_EQ(RemoveCertsFromStoreA(CERT_MATCH_RSA, CERT_MATCH_SIGNATURE, "Provider A", nullptr,
                                    fixture::Utf8(store).c_str()),
              0u);
    EXPECT_EQ(Probe(L"user", store, CertPath(L"rsa2.der")), 1u);
    EXPECT_EQ(Probe(L"user", store, CertPath(L"rsa1.der")), 0u);
}

// A deletion that fails: every other match is still tried once, the walk
// ends, and the first failure is the result.
int g_deleteCalls;
// Fails on the first call only, as the counter is tested before it is raised; later calls really
// delete. Tests must set g_deleteCalls to 0 beforehand.
BOOL WINAPI FailFirstDelete(PCCERT_CONTEXT c)
{
    if (g_deleteCalls++ == 0) {
        CertFreeCertificateContext(c);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return CertDeleteCertificateFromStore(c);
}
BOOL WINAPI FailEveryDelete(PCCERT_CONTEXT c)
{
    ++g_deleteCalls;
    CertFreeCertificateContext(c);
    SetLastError(0);  // a failure that sets no code
    return FALSE;
}

TEST(CertStore, FailedDeletionsEndTheWalk)
{
    const std::wstring store = fixture::UniqueName(L"QvFail");
    CertStoreCalls calls = {FailFirstDelete, CertControlStore};
    SetCertStoreCalls(&calls);
    Fill(store);
    g_deleteCalls = 0;
    EXPECT_EQ(RemoveCertsFromStore(CERT_MATCH_RSA, CERT_MATCH_KEYEXCHANGE | CERT_MATCH_SIGNATURE, nullptr, nullptr,
                                   store.c_str()),
              (uint32_t)ERROR_ACCESS_DENIED);
    // Three linked certificates match, and each is tried once, including the one whose deletion
    // failed.
    EXPECT_EQ(g_deleteCalls, 3);
    EXPECT_EQ(Held(store).size(), 2u);  // one match kept, the unlinked one

    calls.deleteCertificate = FailEveryDelete;
    // The table is handed over again after its field changes, so the test does not depend on
    // whether the setter copies it.
    SetCertStoreCalls(&calls);
    g_deleteCalls = 0;
    // Both specs: which match the first walk kept depends on the store's order.
    EXPECT_EQ(RemoveCertsFromStore(CERT_MATCH_RSA, CERT_MATCH_KEYEXCHANGE | CERT_MATCH_SIGNATURE, nullptr, nullptr,
                                   store.c_str()),
              CL_ERR_FAILED);
    EXPECT_LE(g_deleteCalls, 2);
    // The table is a local variable and must not stay in use after the test returns.
    SetCertStoreCalls(nullptr);
    EmptyUserStore(store);
}

const char kTemplates[] = "<RegCertFile><en_us>Add $[src] to $[store]</en_us></RegCertFile>"
                          "<UnRegCert><en_us>Remove $[src] from $[store]</en_us></UnRegCert>";

TEST(CertStoreActions, AttributesDescriptionsAndEffects)
{
    const std::wstring store = fixture::UniqueName(L"QvAct");
    const std::string storeAttr = XmlAttribute(store);
    const std::string rsa1 = XmlAttribute(CertPath(L"rsa1.der"));
    // The nodes are fetched by position below, 0 to 5, so a new element belongs at the end.
    ActionScript s("<RegCertFile Src=\"" + rsa1 + "\"/>"
                   "<RegCertFile Src=\"" + rsa1 + "\" StoreName=\"\"/>"
                   "<RegCertFile Src=\"" + XmlAttribute(CertPath(L"missing.der")) + "\" StoreName=\"" + storeAttr + "\"/>"
                   "<UnRegCert StoreName=\"" + storeAttr + "\" CertType=\"RSA|SM2\"/>"
                   "<UnRegCert StoreName=\"" + storeAttr + "\" CertType=\"RSA\" KeySpec=\"KEYEXCHANGE\" CspName=\"Provider A\"/>"
                   "<UnRegCert StoreName=\"" + storeAttr + "\" CertType=\"ECC\" KeySpec=\"KEYEXCHANGE|SIGNATURE\"/>",
                   kTemplates);
    CRegCertFileAction toMy(s.Node(0));
    MultiCodeString d;
    ASSERT_EQ(toMy.Describe(s.Descriptions(), nullptr, d), 0u);
    EXPECT_EQ(std::wstring(d.m_wide), L"Add " + CertPath(L"rsa1.der") + L" to MY");
    EXPECT_EQ(toMy.Execute(nullptr), 0u);

    CRegCertFileAction emptyStore(s.Node(1));
    // An empty StoreName is refused, while a missing one, as in node 0, means MY.
    EXPECT_EQ(emptyStore.Execute(nullptr), CL_ERR_INVALID_PARAM);
    CRegCertFileAction missing(s.Node(2));
    EXPECT_EQ(missing.Execute(nullptr), (uint32_t)ERROR_FILE_NOT_FOUND);
    CUnRegCertAction noSpec(s.Node(3));
    EXPECT_EQ(noSpec.Execute(nullptr), CL_ERR_XML_NO_ATTRIBUTE);

    CUnRegCertAction exchangeOfA(s.Node(4));
    ASSERT_EQ(exchangeOfA.Describe(s.Descriptions(), nullptr, d), 0u);
    // For a removal, $[src] is filled with the certificate type.
    EXPECT_EQ(std::wstring(d.m_wide), L"Remove RSA from " + store);
    Fill(store);
    EXPECT_EQ(exchangeOfA.Execute(nullptr), 0u);
    EXPECT_EQ(Held(store), (std::set<std::string>{"RSA 2", "RSA 3", "RSA 4"}));

    // Neither word: no RSA certificate goes.
    CUnRegCertAction neither(s.Node(5));
    EXPECT_EQ(neither.Execute(nullptr), 0u);
    // Uses the three certificates left by the removal above. RSA 2 and RSA 3 have matching key
    // specs, so only the type keeps them.
    EXPECT_EQ(Held(store).size(), 3u);
    EmptyUserStore(store);
}

}  // namespace
