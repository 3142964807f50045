// test-prefixes: win64 win32
// Trusted sites: the call order against fakes of the two COM objects, and
// the real change under the system's zone manager, read back through
// MapUrlToZone and the registry.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <urlmon.h>

#include <string>
#include <vector>

#include "common/base/error_codes.h"
#include "setup/osutil/trusted_site.h"
#include "setup/osutil/zone_map_registry.h"

namespace {

// Relative to HKEY_CURRENT_USER. The trailing backslash lets the tests append a domain directly to
// get its key.
const std::wstring kDomains = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains\\";

// One string for each factory call and each logged method of the fakes, in call order. Tests
// compare the whole vector, so an extra or missing call fails just as a misplaced one does.
std::vector<std::string> g_log;
HRESULT g_mappingAnswer = S_OK;
HRESULT g_getAnswer = S_OK;
HRESULT g_restoreAnswer = S_OK;
// What the fake zone reports as its flags, before GetZoneAttributes adds 0x1.
DWORD g_flags = 0;
// Fakes now alive, counted by constructor and destructor. SetUp does not reset it, so a leak in
// one test also fails the TearDown of those after it.
int g_live = 0;

// Cuts each wide character to a char, which keeps the text right for ASCII only. The argument must
// not be null.
std::string Narrow(const wchar_t* s)
{
    return std::string(s, s + wcslen(s));
}

// IUnknown of a fake: counted, deleted at zero, every release checked.
template <class Interface>
class FakeObject : public Interface {
public:
    FakeObject() { ++g_live; }
    // Virtual because Release deletes through this base class, and the destructor of the derived
    // fake must run too.
    virtual ~FakeObject() { --g_live; }
    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        if (--m_refs)
            return m_refs;
        // No member may be read after this, hence the literal 0 below rather than m_refs.
        delete this;
        return 0;
    }

private:
    // Starts at the one reference the factory hands to its caller, so a single Release without any
    // AddRef destroys the object.
    LONG m_refs = 1;
};

class FakeZones final : public FakeObject<IInternetZoneManager> {
public:
    STDMETHODIMP GetZoneAttributes(DWORD zone, ZONEATTRIBUTES* za) override
    {
        g_log.push_back("get " + std::to_string(zone));
        // The extra 0x1 shows whether unrelated flags survive: with verification required (0x4)
        // the caller sees 0x5. The flags are filled in even when g_getAnswer is a failure, so a
        // caller that ignored the result would write them back and show up in the log.
        za->dwFlags = g_flags | 0x1;
        return g_getAnswer;
    }
    STDMETHODIMP SetZoneAttributes(DWORD zone, ZONEATTRIBUTES* za) override
    {
        // Tells the two writes apart by their flags: lifting clears the verification bit and
        // succeeds, while putting it back sets the bit and gets g_restoreAnswer. A test can thus
        // fail the second write alone.
        bool restoring = (za->dwFlags & ZAFLAGS_REQUIRE_VERIFICATION) != 0;
        g_log.push_back("set " + std::to_string(zone) + " " + std::to_string(za->dwFlags));
        return restoring ? g_restoreAnswer : S_OK;
    }
    // This and the methods below exist only to make the class concrete. They log nothing and
    // answer E_NOTIMPL.
    STDMETHODIMP GetZoneCustomPolicy(DWORD, REFGUID, BYTE**, DWORD*, URLZONEREG) override { return E_NOTIMPL; }
    STDMETHODIMP SetZoneCustomPolicy(DWORD, REFGUID, BYTE*, DWORD, URLZONEREG) override { return E_NOTIMPL; }
    STDMETHODIMP GetZoneActionPolicy(DWORD, DWORD, BYTE*, DWORD, URLZONEREG) override { return E_NOTIMPL; }
    STDMETHODIMP SetZoneActionPolicy(DWORD, DWORD, BYTE*, DWORD, URLZONEREG) override { return E_NOTIMPL; }
    STDMETHODIMP PromptAction(DWORD, HWND, LPCWSTR, LPCWSTR, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP LogAction(DWORD, LPCWSTR, LPCWSTR, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP CreateZoneEnumerator(DWORD*, DWORD*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetZoneAt(DWORD, DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DestroyZoneEnumerator(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTemplatePoliciesToZone(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
};

class FakeSecurity final : public FakeObject<IInternetSecurityManager> {
public:
    STDMETHODIMP SetSecuritySite(IInternetSecurityMgrSite*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSecuritySite(IInternetSecurityMgrSite**) override { return E_NOTIMPL; }
    STDMETHODIMP MapUrlToZone(LPCWSTR, DWORD*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetSecurityId(LPCWSTR, BYTE*, DWORD*, DWORD_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP ProcessUrlAction(LPCWSTR, DWORD, BYTE*, DWORD, BYTE*, DWORD, DWORD, DWORD) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP QueryCustomPolicy(LPCWSTR, REFGUID, BYTE**, DWORD*, BYTE*, DWORD, DWORD) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP SetZoneMapping(DWORD zone, LPCWSTR pattern, DWORD flags) override
    {
        // The last number is the operation: 0 is SZM_CREATE and 1 is SZM_DELETE.
        g_log.push_back("map " + std::to_string(zone) + " " + Narrow(pattern) + " " + std::to_string(flags));
        return g_mappingAnswer;
    }
    STDMETHODIMP GetZoneMappings(DWORD, IEnumString**, DWORD) override { return E_NOTIMPL; }
};

HRESULT g_createSecurity = S_OK, g_createZones = S_OK;

// Logs before answering, so a failed creation still appears in the log. On failure the caller gets
// a null pointer and has nothing to release.
HRESULT MakeSecurity(IInternetSecurityManager** out)
{
    g_log.push_back("create security");
    *out = SUCCEEDED(g_createSecurity) ? new FakeSecurity : nullptr;
    return g_createSecurity;
}

HRESULT MakeZones(IInternetZoneManager** out)
{
    g_log.push_back("create zones");
    *out = SUCCEEDED(g_createZones) ? new FakeZones : nullptr;
    return g_createZones;
}

class TrustedSiteFakes : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        g_mappingAnswer = g_getAnswer = g_restoreAnswer = g_createSecurity = g_createZones = S_OK;
        // The default is a zone that requires verification, so a test that wants the shorter path
        // without the two writes must clear this itself.
        g_flags = ZAFLAGS_REQUIRE_VERIFICATION;
        TrustedSiteObjects fakes = {MakeSecurity, MakeZones};
        SetTrustedSiteObjects(&fakes);
    }
    void TearDown() override
    {
        // The fakes are installed for the whole process. The TrustedSiteSystem tests need calls to
        // reach the real objects again.
        SetTrustedSiteObjects(nullptr);
        EXPECT_EQ(g_live, 0) << "an interface was not released";
    }
};

TEST_F(TrustedSiteFakes, CallsComeInOrderAndTheRequirementReturns)
{
    // Flags 0x5 (require verification and another flag): lifted to 0x1,
    // mapped, set back to 0x5 whatever the mapping answered.
    const std::vector<std::string> lifted = {"create security", "create zones", "get 2", "set 2 1", "map 2 http://a.example 0",
                                             "set 2 5"};
    // An existing mapping comes back as 0x80070050, which is ERROR_FILE_EXISTS (80, or 0x50)
    // wrapped as an HRESULT. In both failing rows the flags must still be put back.
    struct Case {
        HRESULT mapping;
        int remove;
        uint32_t result;
    } cases[] = {
        {S_OK, 0, 0},
        {HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), 0, 0x80070050u},
        {E_INVALIDARG, 1, (uint32_t)E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, so each row has to empty the log itself.
        g_log.clear();
        g_mappingAnswer = c.mapping;
        EXPECT_EQ(SetTrustedSite(L"http://a.example", c.remove), c.result);
        std::vector<std::string> expected = lifted;
        // Entry 4 is the mapping call, the only one that differs between adding and removing.
        expected[4] = std::string("map 2 http://a.example ") + (c.remove ? "1" : "0");
        EXPECT_EQ(g_log, expected);
    }
}

TEST_F(TrustedSiteFakes, WithoutTheRequirementOnlyTheMapping)
{
    // The fake now reports just 0x1. With no verification bit to lift, neither "set" call may
    // appear.
    g_flags = 0;
    EXPECT_EQ(RemoveTrustedSiteUrl(L"https://b.example"), 0u);
    std::vector<std::string> expected = {"create security", "create zones", "get 2", "map 2 https://b.example 1"};
    EXPECT_EQ(g_log, expected);

    // Unreadable attributes are never written back.
    g_log.clear();
    // The bit is set again, so only the failed read can be what keeps the two writes away. The
    // mapping still goes ahead and its success is the result.
    g_flags = ZAFLAGS_REQUIRE_VERIFICATION;
    g_getAnswer = E_FAIL;
    EXPECT_EQ(SetTrustedSite(L"https://b.example", 0), 0u);
    expected = {"create security", "create zones", "get 2", "map 2 https://b.example 0"};
    EXPECT_EQ(g_log, expected);
}

TEST_F(TrustedSiteFakes, FailuresAreTheResult)
{
    EXPECT_EQ(SetTrustedSite(nullptr, 0), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(AddTrustedSiteUrl(L""), CL_ERR_INVALID_PARAM);
    // The narrow-string forms answer CL_ERR_NO_MEMORY for both empty and null text, unlike the
    // wide forms above.
    EXPECT_EQ(AddTrustedSiteUrlA(""), CL_ERR_NO_MEMORY);
    EXPECT_EQ(RemoveTrustedSiteUrlA(nullptr), CL_ERR_NO_MEMORY);
    // Bad arguments are refused before either object is created.
    EXPECT_TRUE(g_log.empty());

    g_createSecurity = REGDB_E_CLASSNOTREG;
    EXPECT_EQ(SetTrustedSite(L"https://c.example", 0), (uint32_t)REGDB_E_CLASSNOTREG);
    g_createSecurity = S_OK;
    // Here the security object already exists when the second creation fails. TearDown's count
    // checks that it was released on this path as well.
    g_createZones = E_OUTOFMEMORY;
    EXPECT_EQ(SetTrustedSite(L"https://c.example", 0), (uint32_t)E_OUTOFMEMORY);

    // The requirement could not be put back: the change is no success.
    g_createZones = S_OK;
    // The mapping itself succeeds, so the error can only come from the second write.
    g_restoreAnswer = E_ACCESSDENIED;
    EXPECT_EQ(SetTrustedSite(L"https://c.example", 0), (uint32_t)E_ACCESSDENIED);
}

TEST(ZoneMapPattern, RegistryForm)
{
    struct Case {
        const wchar_t* pattern;
        HRESULT hr;
        const wchar_t *domain, *sub, *scheme;
    } cases[] = {
        {L"https://*.Tamsin-Security.example", S_OK, L"tamsin-security.example", L"", L"https"},
        {L"http://www.a.example/", S_OK, L"a.example", L"www", L"http"},
        {L"*://x.*.b.example", E_INVALIDARG, L"", L"", L""},
        {L"*.dev.b.example", S_OK, L"b.example", L"*.dev", L"*"},
        {L"intranet", S_OK, L"intranet", L"", L"*"},
        {L"https://*.example", E_INVALIDARG, L"", L"", L""},
        {L"https://a.example:8443", E_INVALIDARG, L"", L"", L""},
        {L"https://a.example/path", E_INVALIDARG, L"", L"", L""},
        {L"https://a..example", E_INVALIDARG, L"", L"", L""},
        {L"http://10.0.0.1", E_INVALIDARG, L"", L"", L""},
        {L"://a.example", E_INVALIDARG, L"", L"", L""},
        {L"https://", E_INVALIDARG, L"", L"", L""},
    };
    for (const Case& c : cases) {
        ZoneMapEntry e = {};
        ASSERT_EQ(ParseZoneMapPattern(c.pattern, &e), c.hr) << Narrow(c.pattern);
        // The parts are compared for accepted patterns only; the empty strings in the refused rows
        // are just fillers.
        if (c.hr == S_OK) {
            EXPECT_STREQ(e.domain, c.domain) << Narrow(c.pattern);
            EXPECT_STREQ(e.subDomain, c.sub) << Narrow(c.pattern);
            EXPECT_STREQ(e.scheme, c.scheme) << Narrow(c.pattern);
        }
    }
    // The operation 2 is neither SZM_CREATE (0) nor SZM_DELETE (1).
    EXPECT_EQ(SetRegistryZoneMapping(2, L"https://a.example", 2, 0), E_INVALIDARG);

    // While the zone requires verification only https sites go in.
    std::wstring domain = L"qvverify" + std::to_wstring(GetCurrentProcessId()) + L".example";
    std::wstring key = kDomains + domain;
    EXPECT_EQ(SetRegistryZoneMapping(2, (L"http://" + domain).c_str(), SZM_CREATE, 1), E_ACCESSDENIED);
    // A pattern without a scheme stands for every scheme, http included, so it is refused like the
    // plain http one.
    EXPECT_EQ(SetRegistryZoneMapping(2, (L"*." + domain).c_str(), SZM_CREATE, 1), E_ACCESSDENIED);
    HKEY h;
    // The refused calls must not leave even an empty domain key behind.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetRegistryZoneMapping(2, (L"https://" + domain).c_str(), SZM_CREATE, 1), S_OK);
    EXPECT_EQ(SetRegistryZoneMapping(2, (L"https://" + domain).c_str(), SZM_DELETE, 1), S_OK);
    // Deleting the last mapping takes the domain key away too, not just its value.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
}

// The system's objects in the Wine prefix.
class TrustedSiteSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        // The process id keeps test runs going on at the same time off each other's registry keys.
        m_domain = L"qvzone" + std::to_wstring(GetCurrentProcessId()) + L".example";
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_InternetSecurityManager, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IInternetSecurityManager, reinterpret_cast<void**>(&m_security))));
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_InternetZoneManager, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IInternetZoneManager, reinterpret_cast<void**>(&m_zones))));
    }
    void TearDown() override
    {
        std::wstring key = kDomains + m_domain;
        // Also runs after a failed assertion, so no mapping outlives the test. When the test has
        // already removed the key, the error is ignored.
        RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        // SetUp may have stopped before filling either pointer, hence the null checks. Both
        // releases must come before CoUninitialize.
        if (m_zones)
            m_zones->Release();
        if (m_security)
            m_security->Release();
        CoUninitialize();
    }
    DWORD Zone(const std::wstring& url)
    {
        // Stays 0xFFFF if the lookup fails, which equals no zone the tests expect.
        DWORD zone = 0xFFFF;
        m_security->MapUrlToZone(url.c_str(), &zone, 0);
        return zone;
    }
    DWORD Flags()
    {
        ZONEATTRIBUTES za = {};
        // The structure carries its own size, which has to be set before the call.
        za.cbSize = sizeof za;
        m_zones->GetZoneAttributes(URLZONE_TRUSTED, &za);
        return za.dwFlags;
    }
    std::wstring m_domain;
    IInternetSecurityManager* m_security = nullptr;
    IInternetZoneManager* m_zones = nullptr;
};

TEST_F(TrustedSiteSystem, AddedSitesMapToTheTrustedZoneAndGoAgain)
{
    // The zone as Windows ships it: server verification required.
    ZONEATTRIBUTES za = {};
    za.cbSize = sizeof za;
    ASSERT_TRUE(SUCCEEDED(m_zones->GetZoneAttributes(URLZONE_TRUSTED, &za)));
    za.dwFlags |= ZAFLAGS_REQUIRE_VERIFICATION;
    ASSERT_TRUE(SUCCEEDED(m_zones->SetZoneAttributes(URLZONE_TRUSTED, &za)));
    // Read back from the system rather than taken from za, as the baseline for the later checks
    // that adding and removing leave the flags unchanged.
    const DWORD flags = Flags();

    std::wstring wildcard = L"https://*." + m_domain, plain = L"http://www." + m_domain;
    ASSERT_EQ(AddTrustedSiteUrl(wildcard.c_str()), 0u);
    ASSERT_EQ(AddTrustedSiteUrl(plain.c_str()), 0u);  // http, though the zone wants verification
    EXPECT_EQ(Flags(), flags);
    // Adding the same site twice reports ERROR_FILE_EXISTS as an HRESULT.
    EXPECT_EQ(AddTrustedSiteUrl(wildcard.c_str()), 0x80070050u);

    // The wildcard covers the bare domain and subdomains of any depth, but only for https. The
    // http mapping covers www alone, so http on the bare domain stays in the Internet zone.
    EXPECT_EQ(Zone(L"https://" + m_domain + L"/enrol"), (DWORD)URLZONE_TRUSTED);
    EXPECT_EQ(Zone(L"https://ca.web." + m_domain + L"/"), (DWORD)URLZONE_TRUSTED);
    EXPECT_EQ(Zone(L"http://www." + m_domain + L"/"), (DWORD)URLZONE_TRUSTED);
    EXPECT_EQ(Zone(L"http://" + m_domain + L"/"), (DWORD)URLZONE_INTERNET);

    // The registry holds what the system's own mapping holds.
    std::wstring key = kDomains + m_domain;
    DWORD value = 0, size = sizeof value;
    // The value's name is the scheme and its data the zone number, 2 for trusted sites. The
    // wildcard has no subdomain part, so its value sits on the domain key itself.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"https", RRF_RT_REG_DWORD, nullptr, &value, &size), 0);
    EXPECT_EQ(value, 2u);

    ASSERT_EQ(RemoveTrustedSiteUrl(wildcard.c_str()), 0u);
    ASSERT_EQ(RemoveTrustedSiteUrl(plain.c_str()), 0u);
    EXPECT_EQ(Zone(L"https://" + m_domain + L"/"), (DWORD)URLZONE_INTERNET);
    EXPECT_EQ(Zone(L"http://www." + m_domain + L"/"), (DWORD)URLZONE_INTERNET);
    // A second removal finds nothing and reports ERROR_FILE_NOT_FOUND (2) as an HRESULT.
    EXPECT_EQ(RemoveTrustedSiteUrl(wildcard.c_str()), 0x80070002u);
    EXPECT_EQ(Flags(), flags);
    HKEY h;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
}

TEST_F(TrustedSiteSystem, SiteOfAnotherZoneIsNotRemoved)
{
    std::wstring key = kDomains + m_domain;
    DWORD restricted = URLZONE_UNTRUSTED;
    // Written straight to the registry, so the site is already in the restricted zone before the
    // code under test sees it.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"https", REG_DWORD, &restricted, sizeof restricted), 0);
    // Any existing mapping blocks adding, even one to another zone, so a restricted site is not
    // silently moved to the trusted zone.
    EXPECT_EQ(AddTrustedSiteUrl((L"https://" + m_domain).c_str()), 0x80070050u);
    // Removal counts only mappings to the trusted zone. One to another zone is reported as not
    // found and left in place, as the lookup below confirms.
    EXPECT_EQ(RemoveTrustedSiteUrl((L"https://" + m_domain).c_str()), 0x80070002u);
    EXPECT_EQ(Zone(L"https://" + m_domain + L"/"), (DWORD)URLZONE_UNTRUSTED);
}

}  // namespace
