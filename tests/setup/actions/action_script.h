// A parsed script of action elements for the action tests: the elements
// inside one set, and the description templates given.
#ifndef TESTS_SETUP_ACTIONS_ACTION_SCRIPT_H
#define TESTS_SETUP_ACTIONS_ACTION_SCRIPT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/base/xml_document.h"
#include "setup/script_node.h"
#include "tests/fixtures/fixture_support.h"

// Builds one XML document from the given elements and templates and hands its nodes to a test. The
// elements come first inside the set, so Node(0) is the first of them. The nodes belong to this
// object, so it must outlive their use. XmlAttribute escapes text for such elements.
class ActionScript {
public:
    ActionScript(const std::string& elements, const std::string& templates, LanguageIndex language = 1)
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Set>" + elements + "<ActionDescString>" +
                          templates + "</ActionDescString></Set>";
        EXPECT_EQ(XmlParseBuffer(xml.c_str(), 0, &m_doc), 0u) << xml;
        XmlFindChild(m_doc, "Set", &m_set);
        m_root.reset(new CScriptNode(m_set, XML_ENC_UTF8, language, nullptr));
    }
    ~ActionScript()
    {
        // The wrapper refers to the document's nodes, so it goes first.
        m_root.reset();
        XmlFreeDocument(m_doc);
    }
    CScriptNode* Node(uint32_t i)
    {
        CScriptNode* n = m_root->GetFirstChild();
        // An index past the last child ends with n null, which is returned.
        while (n && i--)
            n = m_root->GetNextChild();
        return n;
    }
    CScriptNode* Descriptions() { return m_root->FindChild("ActionDescString"); }

private:
    XmlDocument m_doc = nullptr;
    XmlNode m_set = nullptr;
    std::unique_ptr<CScriptNode> m_root;
};

// Text as an XML attribute value in UTF-8.
inline std::string XmlAttribute(const std::wstring& v)
{
    std::string out;
    // Working byte by byte is enough: UTF-8 never uses the codes of the quote or the ampersand
    // inside a longer character.
    for (char c : fixture::Utf8(v))
        out += c == '"' ? std::string("&quot;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    return out;
}

#endif
