// test-prefixes: win64 win32
// "AddTrustedSite" and "DelTrustedSite": attribute rules, descriptions and
// their effect on the zone the system maps a URL to.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <urlmon.h>

#include <string>

#include "setup/actions/trusted_site_actions.h"
#include "tests/setup/actions/action_script.h"

namespace {

// Checks the two actions that put a URL pattern into the trusted zone and take it out again. The
// first test covers descriptions and refused attributes without changing any zone. The second
// adds, adds again, removes and removes again, and after the changes asks Windows through ZoneOf
// which zone a matching address belongs to.
const char kTemplates[] = "<AddTrustedSite><en_us>Trust $[url]</en_us></AddTrustedSite>"
                          "<DelTrustedSite><en_us>Distrust $[url]</en_us></DelTrustedSite>";

TEST(TrustedSiteActions, AttributeRulesAndDescriptions)
{
    ActionScript s("<AddTrustedSite Url=\"https://*.a.example\"/><DelTrustedSite Url=\"https://*.a.example\"/>"
                   "<AddTrustedSite Url=\"\"/><DelTrustedSite/>",
                   kTemplates);
    CAddTrustedSiteAction add(s.Node(0));
    CDelTrustedSiteAction del(s.Node(1));
    // Both descriptions go into the same string, so the second check also shows that Describe
    // replaces the old text instead of appending to it.
    MultiCodeString d;
    ASSERT_EQ(add.Describe(s.Descriptions(), nullptr, d), 0u);
    EXPECT_STREQ(d.m_wide, L"Trust https://*.a.example");
    ASSERT_EQ(del.Describe(s.Descriptions(), nullptr, d), 0u);
    EXPECT_STREQ(d.m_wide, L"Distrust https://*.a.example");

    // Execute is called here without Parse or Describe before it, so it must report the attribute
    // errors itself: an empty Url and an absent one give different codes.
    CAddTrustedSiteAction empty(s.Node(2));
    EXPECT_EQ(empty.Execute(nullptr), CL_ERR_INVALID_PARAM);
    CDelTrustedSiteAction absent(s.Node(3));
    EXPECT_EQ(absent.Execute(nullptr), CL_ERR_XML_NO_ATTRIBUTE);
}

// Asks the system's security manager for the zone of a URL. If the object cannot be created, the
// start value 0xFFFF is returned, which equals neither zone the test expects.
DWORD ZoneOf(const std::wstring& url)
{
    DWORD zone = 0xFFFF;
    CoInitialize(nullptr);
    IInternetSecurityManager* sm = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_InternetSecurityManager, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IInternetSecurityManager, reinterpret_cast<void**>(&sm)))) {
        sm->MapUrlToZone(url.c_str(), &zone, 0);
        sm->Release();
    }
    CoUninitialize();
    return zone;
}

TEST(TrustedSiteActions, AddTwiceThenRemove)
{
    // The process id makes the domain unique to this run, so the zone it starts in does not depend
    // on entries from other runs.
    std::wstring domain = L"qvsite" + std::to_wstring(GetCurrentProcessId()) + L".example";
    std::string url = "https://*." + XmlAttribute(domain);
    ActionScript s("<AddTrustedSite Url=\"" + url + "\"/><DelTrustedSite Url=\"" + url + "\"/>", kTemplates);
    CAddTrustedSiteAction add(s.Node(0));
    CDelTrustedSiteAction del(s.Node(1));

    ASSERT_EQ(add.Execute(nullptr), 0u);
    EXPECT_EQ(add.Execute(nullptr), 0u);  // in the zone already
    EXPECT_EQ(ZoneOf(L"https://enrol." + domain + L"/"), (DWORD)URLZONE_TRUSTED);

    EXPECT_EQ(del.Execute(nullptr), 0u);
    EXPECT_EQ(ZoneOf(L"https://enrol." + domain + L"/"), (DWORD)URLZONE_INTERNET);
    // This is the HRESULT form of Win32 error 2, file not found: 0x80070000 + 2.
    EXPECT_EQ(del.Execute(nullptr), 0x80070002u);  // not in the zone: the zone's answer
}

}  // namespace
