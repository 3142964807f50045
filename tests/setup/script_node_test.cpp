// Script nodes over a parsed document: the child tree, attribute readings,
// localized texts by language and the cursor iteration.
#include <gtest/gtest.h>

#include <string>

#include "common/base/xml_document.h"
#include "setup/script_node.h"

namespace {

// Five elements stand directly under Action; the blanks and the comment between them are not
// counted as children. The Who attribute holds the three UTF-8 bytes of U+4E2D, to show that text
// is converted and not just widened byte by byte.
const char kDoc[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Action name=\"Insall\">\n"
    "  <File Src=\"a.dll\" Overwrite=\"TRUE\" Count=\"12\" Bad=\"x1\" Empty=\"\" Flag=\"yes\" Who=\"\xE4\xB8\xAD\"/>\n"
    "  <!-- comments are no children -->\n"
    "  <Desc>x<zh_cn>cn</zh_cn><en_us>us</en_us></Desc>\n"
    "  <Loc><zh_cn>cn</zh_cn><zh_tw>tw</zh_tw><en_us>us</en_us><en_us>us2</en_us></Loc>\n"
    "  <Num>42</Num>\n"
    "  <Bool>True</Bool>\n"
    "</Action>\n";

class ScriptNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(XmlParseBuffer(kDoc, 0, &m_doc), 0u);
        ASSERT_EQ(XmlFindChild(m_doc, "Action", &m_action), 0u);
        // A result of 0 from the search is not taken as proof of a node, so the pointer is checked
        // too. A fatal failure in SetUp keeps the test body from running on a null node.
        ASSERT_NE(m_action, nullptr);
    }
    void TearDown() override { XmlFreeDocument(m_doc); }

    // The output starts as "unchanged", so a language without a matching text can be told from one
    // that yields an empty text. The result is returned as a wstring because the MultiCodeString
    // ends with this function.
    std::wstring Localized(LanguageIndex language, const char* child)
    {
        CScriptNode root(m_action, XML_ENC_UTF8, language, nullptr);
        MultiCodeString out(L"unchanged", CP_UTF8);
        EXPECT_EQ(root.FindChild(child)->GetLocalizedText(out), 0u);
        return out.GetWide();
    }

    XmlDocument m_doc = nullptr;
    XmlNode m_action = nullptr;
};

TEST_F(ScriptNodeTest, TreeAndIteration)
{
    CScriptNode root(m_action, XML_ENC_UTF8, 1, nullptr);
    EXPECT_STREQ(root.GetName(), "Action");
    ASSERT_EQ(root.GetChildCount(), 5u);
    EXPECT_EQ(root.GetParent(), nullptr);
    CScriptNode* first = root.GetFirstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "File");
    EXPECT_EQ(first->GetParent(), &root);
    // Stepping back from the first child gives null but must leave the cursor there: the loop
    // below then finds four more, five in all. Had the cursor moved in front of the first child,
    // the count would be six.
    EXPECT_EQ(root.GetPrevChild(), nullptr);  // right after the first
    int seen = 1;
    while (root.GetNextChild())
        ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(root.GetNextChild(), nullptr);  // stays null past the end
    EXPECT_EQ(root.GetNextChild(), nullptr);
    EXPECT_STREQ(root.GetLastChild()->GetName(), "Bool");
    // GetLastChild moves the same cursor, so the step back starts from Bool and reaches Num.
    EXPECT_STREQ(root.GetPrevChild()->GetName(), "Num");
    EXPECT_EQ(root.FindChild("Loc")->GetChildCount(), 4u);
    EXPECT_EQ(root.FindChild("file"), nullptr);  // names are case-sensitive
    EXPECT_EQ(root.FindChild(nullptr), nullptr);

    CScriptNode leaf(nullptr, XML_ENC_UTF8, 1, nullptr);
    EXPECT_EQ(leaf.GetFirstChild(), nullptr);
    EXPECT_EQ(leaf.GetLastChild(), nullptr);
    EXPECT_EQ(leaf.GetName(), nullptr);
    MultiCodeString out(L"keep", CP_UTF8);
    // On a node without an XML element the reading succeeds and leaves the output alone. On a real
    // element, a missing attribute is reported as CL_ERR_XML_NO_ATTRIBUTE instead.
    EXPECT_EQ(leaf.GetAttribute("Src", out), 0u);
    EXPECT_STREQ(out.GetWide(), L"keep");
}

TEST_F(ScriptNodeTest, AttributeReadings)
{
    CScriptNode root(m_action, XML_ENC_UTF8, 1, nullptr);
    CScriptNode* file = root.FindChild("File");
    MultiCodeString out(L"keep", CP_UTF8);
    EXPECT_EQ(file->GetAttribute("Missing", out), CL_ERR_XML_NO_ATTRIBUTE);
    EXPECT_STREQ(out.GetWide(), L"keep");
    EXPECT_EQ(file->GetAttribute("Who", out), 0u);
    EXPECT_STREQ(out.GetWide(), L"\x4E2D");
    // An attribute that is present but empty overwrites the output with an empty text, unlike a
    // missing one.
    EXPECT_EQ(file->GetAttribute("Empty", out), 0u);
    EXPECT_STREQ(out.GetWide(), L"");

    // The default counts only when the attribute is missing. "yes" and the empty text are present
    // and not a form of "true", so they read as FALSE even with a default of TRUE.
    struct BoolCase {
        const char* name;
        BOOL def, expected;
    } bools[] = {{"Overwrite", FALSE, TRUE}, {"Flag", TRUE, FALSE}, {"Missing", TRUE, TRUE},
                 {"Missing", FALSE, FALSE}, {"Empty", TRUE, FALSE}};
    for (const BoolCase& c : bools)
        EXPECT_EQ(file->GetAttributeBool(c.name, c.def), c.expected) << c.name;
    EXPECT_EQ(file->GetAttributeInt("Count", -1), 12);
    // Text that is no number gives the default, just as a missing attribute does.
    EXPECT_EQ(file->GetAttributeInt("Bad", -1), -1);
    EXPECT_EQ(file->GetAttributeInt("Missing", 7), 7);
    EXPECT_STREQ(file->GetAttributeRaw("Src", "d"), "a.dll");
    EXPECT_STREQ(file->GetAttributeRaw("Missing", "d"), "d");

    file->SetAttribute("Src", "b.dll");
    // A null name or a null value is ignored: neither call fails, and Src keeps "b.dll" from the
    // call before.
    file->SetAttribute(nullptr, "x");
    file->SetAttribute("Src", nullptr);
    EXPECT_STREQ(file->GetAttributeRaw("Src", "d"), "b.dll");

    EXPECT_EQ(root.FindChild("Num")->GetTextInt(0), 42);
    EXPECT_EQ(root.FindChild("Bool")->GetTextBool(FALSE), TRUE);
    EXPECT_EQ(root.FindChild("Loc")->GetTextBool(TRUE), TRUE);  // no text: default
    EXPECT_STREQ(root.FindChild("Loc")->GetTextRaw("none"), "none");
}

TEST_F(ScriptNodeTest, LocalizedTexts)
{
    // Index 0 picks zh_cn, 1 en_us and 2 zh_tw; 3, 12 and 0xFFFFFFFF also give zh_cn. For 4, 5 and
    // 11 the call still succeeds but leaves the output as it was. Desc has a text of its own, so
    // its language children are not consulted.
    struct Case {
        LanguageIndex language;
        const char* child;
        const wchar_t* expected;
    } cases[] = {
        {0, "Desc", L"x"}, {1, "Desc", L"x"}, {5, "Desc", L"x"},  // own text wins
        {0, "Loc", L"cn"},  {3, "Loc", L"cn"},  {12, "Loc", L"cn"}, {0xFFFFFFFFu, "Loc", L"cn"},
        {1, "Loc", L"us2"},                                       // a later match wins
        {2, "Loc", L"tw"},  {4, "Loc", L"unchanged"}, {5, "Loc", L"unchanged"}, {11, "Loc", L"unchanged"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Localized(c.language, c.child), c.expected) << c.language << " " << c.child;
}

}  // namespace
