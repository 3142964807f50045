// Action descriptions: every element's template in each language, its
// placeholders and fragments, through stub actions that describe themselves
// as the script's actions do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/base/xml_document.h"
#include "setup/action_descriptions.h"
#include "setup/setup_action.h"
#include "setup/setup_errors.h"

namespace {

// Calls the Describe functions with fixed arguments through StubAction and compares the text they
// build with the expected text, for six language indexes. Cases lists the calls, TemplateDoc turns
// one case into a template document, and the first test parses that document, wraps it once per
// language and calls Describe. The result is the language's template with its placeholders filled,
// followed by the fragments. The second test covers the errors: no template for the element, no
// templates node and an action without a node.
typedef std::function<ClErrorCode(CScriptNode*, MultiCodeString&)> DescribeFn;

/* An action without attributes whose Describe is given. */
class StubAction : public CSetupAction {
public:
    StubAction(CScriptNode* node, DescribeFn fn) : CSetupAction(node), m_fn(fn) {}
    ClErrorCode Parse(int force) override
    {
        // BeginParse answers true when there is parsing to do, and otherwise leaves the result to
        // return in r. This stub reads no attributes, so it goes straight to EndParse with 0.
        ClErrorCode r;
        return BeginParse(force, &r) ? EndParse(0) : r;
    }
    ClErrorCode Describe(CScriptNode* d, CSetupContext*, MultiCodeString& out) override
    {
        ClErrorCode r = Parse(0);
        // A parse error is returned before m_fn is called, so out keeps what it held. Otherwise
        // m_fn gets the templates node, not this action's own node.
        return r ? r : m_fn(d, out);
    }
    ClErrorCode Execute(CSetupContext*) override { return Parse(0); }

private:
    DescribeFn m_fn;
};

struct Case {
    const char* element;
    const char* body;         /* the template after its language prefix */
    const wchar_t* expected;  /* body with the placeholders put in */
    // Joined on without a separator, so a fragment that needs a space before it carries its own:
    // those of StartProcess begin with one, those of File don't.
    const wchar_t* fragments; /* appended after it */
    DescribeFn describe;
};

std::vector<Case> Cases()
{
    using D = CScriptNode*;
    using O = MultiCodeString&;
    // Several entries differ in one detail that picks the branch. KillProcess shows the number
    // 1234 when the path is null. Placeholder names are case-sensitive, so $[Src] stays as it is.
    // A null and an empty command line both leave CmdLine out. An empty subfolder still gets its
    // separator, giving C:\R\\n.lnk, and a null value name leaves the path ending in a backslash.
    // Create adds the task's command line; create and Delete don't.
    return {
        {"KillProcess", "$[pname] and $[pname]", L"C:\\P\\tool.exe and C:\\P\\tool.exe", L"",
         [](D d, O o) { return DescribeKillProcess(d, L"C:\\P\\tool.exe", 0, o); }},
        {"KillProcess", "$[pname]", L"1234", L"", [](D d, O o) { return DescribeKillProcess(d, nullptr, 1234, o); }},
        {"StartProcess", "$[src] $[Src]", L"\"C:\\A B\\c.exe\" $[Src]",
         L" CmdLine=\"-a \"x y\"\" Silent=\"true\" Wait=\"false\"",
         [](D d, O o) { return DescribeStartProcess(d, L"\"C:\\A B\\c.exe\"", L"-a \"x y\"", 1, 0, o); }},
        {"StartProcess", "$[src]", L"c.exe", L" Silent=\"true\" Wait=\"true\"",
         [](D d, O o) { return DescribeStartProcess(d, L"c.exe", nullptr, 1, 1, o); }},
        {"StartProcess", "$[src]", L"c.exe", L" Silent=\"false\" Wait=\"true\"",
         [](D d, O o) { return DescribeStartProcess(d, L"c.exe", L"", 0, 1, o); }},
        {"File", "$[src] -> $[dest]", L"a.dll -> C:\\D\\a.dll", L"Register=\"True\"CmpVer=\"True\"",
         [](D d, O o) { return DescribeFile(d, L"a.dll", L"C:\\D\\a.dll", 1, 1, o); }},
        {"File", "$[src]", L"a.dll", L"CmpVer=\"True\"", [](D d, O o) { return DescribeFile(d, L"a.dll", L"x", 0, 1, o); }},
        {"File", "$[dest]", L"x", L"", [](D d, O o) { return DescribeFile(d, L"a.dll", L"x", 0, 0, o); }},
        {"DelFile", "$[src]", L"C:\\a.dll", L" UnRegister=\"True\"",
         [](D d, O o) { return DescribeDelFile(d, L"C:\\a.dll", 1, o); }},
        {"DelFile", "$[src]", L"C:\\a.dll", L"", [](D d, O o) { return DescribeDelFile(d, L"C:\\a.dll", 0, o); }},
        {"DelDir", "$[src]", L"C:\\D", L" CheckIsEmpty=\"True\"", [](D d, O o) { return DescribeDelDir(d, L"C:\\D", 1, o); }},
        {"DelDir", "$[src]", L"C:\\D", L"", [](D d, O o) { return DescribeDelDir(d, L"C:\\D", 0, o); }},
        {"CreateShortcut", "$[path]", L"C:\\R\\Sub\\n.lnk", L"",
         [](D d, O o) { return DescribeCreateShortcut(d, L"C:\\R", L"Sub", L"n.lnk", o); }},
        {"CreateShortcut", "$[path]", L"C:\\R\\\\n.lnk", L"",
         [](D d, O o) { return DescribeCreateShortcut(d, L"C:\\R", L"", L"n.lnk", o); }},
        {"AddRegister", "$[path]", L"HKLM\\SOFTWARE\\X\\V", L"",
         [](D d, O o) { return DescribeAddRegister(d, L"HKLM", L"SOFTWARE\\X", L"V", o); }},
        {"RunRegFile", "$[src]", L"C:\\a.reg", L"", [](D d, O o) { return DescribeRunRegFile(d, L"C:\\a.reg", o); }},
        {"DelRegister", "$[path]", L"HKCU\\K\\", L" m_b64Key=true",
         [](D d, O o) { return DescribeDelRegister(d, L"HKCU", L"K", nullptr, 1, o); }},
        {"DelRegister", "$[path]", L"HKCU\\K\\V", L" m_b64Key=false",
         [](D d, O o) { return DescribeDelRegister(d, L"HKCU", L"K", L"V", 0, o); }},
        {"AddTrustedSite", "$[url]", L"https://*.example.com", L"",
         [](D d, O o) { return DescribeAddTrustedSite(d, L"https://*.example.com", o); }},
        {"DelTrustedSite", "$[url]", L"http://a.example.com", L"",
         [](D d, O o) { return DescribeDelTrustedSite(d, L"http://a.example.com", o); }},
        {"RegCertFile", "$[src] in $[store]", L"root.cer in Root", L"",
         [](D d, O o) { return DescribeRegCertFile(d, L"root.cer", L"Root", o); }},
        {"UnRegCert", "$[store] $[src]", L"My 2", L"", [](D d, O o) { return DescribeUnRegCert(d, L"My", L"2", o); }},
        {"SetAppTaskScheduler", "$[name] $[type]", L"T Create", L"[C:\\a.exe -x]",
         [](D d, O o) { return DescribeSetAppTaskScheduler(d, L"T", L"Create", L"C:\\a.exe", L"-x", o); }},
        {"SetAppTaskScheduler", "$[name] $[type]", L"T create", L"",
         [](D d, O o) { return DescribeSetAppTaskScheduler(d, L"T", L"create", L"C:\\a.exe", L"-x", o); }},
        {"SetAppTaskScheduler", "$[type]", L"Delete", L"",
         [](D d, O o) { return DescribeSetAppTaskScheduler(d, L"T", L"Delete", nullptr, nullptr, o); }},
    };
}

/* "ActionDescString" with one template for the case, each language's text
 * being its prefix and the case's body. */
std::string TemplateDoc(const Case& c)
{
    std::string e = c.element, b = c.body;
    // The escaped bytes are the UTF-8 forms of U+7B80 and U+7E41, the prefixes the test expects as
    // wide text. The space after them also ends the escape, which would otherwise take in
    // following hex digits. The body goes in unescaped: > is allowed in XML text, but a body must
    // not hold < or &.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><ActionDescString><" + e + "><zh_cn>\xE7\xAE\x80 " + b +
           "</zh_cn><zh_tw>\xE7\xB9\x81 " + b + "</zh_tw><en_us>EN " + b + "</en_us></" + e +
           "></ActionDescString>";
}

TEST(ActionDescriptions, EveryElementInEachLanguage)
{
    // Index 3 falls back to the zh_cn text, while 5 and 11 use none of the three.
    struct Language {
        LanguageIndex index;
        const wchar_t* prefix; /* null: no text for it */
    } languages[] = {{0, L"\u7b80 "}, {1, L"EN "}, {2, L"\u7e41 "}, {3, L"\u7b80 "}, {5, nullptr}, {11, nullptr}};
    for (const Case& c : Cases()) {
        XmlDocument doc = nullptr;
        ASSERT_EQ(XmlParseBuffer(TemplateDoc(c).c_str(), 0, &doc), 0u) << c.element;
        XmlNode root = nullptr;
        XmlFindChild(doc, "ActionDescString", &root);
        for (const Language& l : languages) {
            CScriptNode descriptions(root, XML_ENC_UTF8, l.index, nullptr);
            StubAction action(descriptions.GetFirstChild(), c.describe);
            // Filled beforehand to show that Describe replaces the text, even where there is
            // neither template text nor a fragment and the result must be empty.
            MultiCodeString out(L"left over");
            ASSERT_EQ(action.Describe(&descriptions, nullptr, out), 0u) << c.element;
            // For the KillProcess case with 1234, index 1 gives "EN 1234" and index 5 an empty
            // string. StartProcess at index 5 still gives its Silent and Wait fragments: missing
            // text is not an error.
            std::wstring expected = l.prefix ? std::wstring(l.prefix) + c.expected + c.fragments : c.fragments;
            EXPECT_EQ(std::wstring(out.GetWide()), expected) << c.element << " language " << l.index;
        }
        XmlFreeDocument(doc);
    }
}

TEST(ActionDescriptions, MissingTemplate)
{
    XmlDocument doc = nullptr;
    ASSERT_EQ(XmlParseBuffer("<ActionDescString><file><en_us>x</en_us></file></ActionDescString>", 0, &doc), 0u);
    XmlNode root = nullptr;
    XmlFindChild(doc, "ActionDescString", &root);
    CScriptNode descriptions(root, XML_ENC_UTF8, 1, nullptr);
    MultiCodeString out;
    EXPECT_EQ(DescribeFile(&descriptions, L"a", L"b", 0, 0, out), SETUP_ERR_ITEM_MISSING) << "names are case-sensitive";
    EXPECT_EQ(DescribeRunRegFile(nullptr, L"a", out), SETUP_ERR_ITEM_MISSING);
    // The lambda would return 0, so the error can only come from the parse step that Describe runs
    // first.
    StubAction orphan(nullptr, [](CScriptNode*, MultiCodeString&) { return ClErrorCode(0); });
    EXPECT_EQ(orphan.Describe(&descriptions, nullptr, out), CL_ERR_INVALID_PARAM) << "no node";
    XmlFreeDocument(doc);
}

} // namespace
