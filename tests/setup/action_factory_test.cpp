// The action factory: the script's actions by element name, registration
// rules and the table's limits.
#include <gtest/gtest.h>

#include <string>

#include "common/base/xml_document.h"
#include "setup/action_factory.h"
#include "setup/actions/process_actions.h"

namespace {

// Checks the action factory's table: which actions it registers and in what order, how names are
// looked up, and when a registration is refused. Each test makes its own CActionFactory and, where
// it needs a node, takes one from Element, which keeps the parsed document in the fixture.
// OtherCreator returns null just like a failed lookup, so this call count is what shows that a
// lookup reached it.
int g_otherCalls;
CSetupAction* OtherCreator(CScriptNode*)
{
    ++g_otherCalls;
    return nullptr;
}

class ActionFactoryTest : public ::testing::Test {
protected:
    /* A node for an element named name (a set with that one child). */
    CScriptNode* Element(const std::string& name)
    {
        // Frees the document of the previous call, so a node from an earlier Element, and an
        // action made from it, must not be used after this.
        Reset();
        std::string xml = "<Set><" + name + " Name=\"a.exe\"/></Set>";
        EXPECT_EQ(XmlParseBuffer(xml.c_str(), 0, &m_doc), 0u);
        XmlNode set = nullptr;
        XmlFindChild(m_doc, "Set", &set);
        m_set = new CScriptNode(set, XML_ENC_UTF8, 1, nullptr);
        return m_set->GetFirstChild();
    }
    void Reset()
    {
        // The wrapper goes before the document whose nodes it refers to. Resetting both members to
        // null lets Reset run again, as TearDown does after every test.
        delete m_set;
        m_set = nullptr;
        if (m_doc)
            XmlFreeDocument(m_doc);
        m_doc = nullptr;
    }
    void TearDown() override { Reset(); }
    XmlDocument m_doc = nullptr;
    CScriptNode* m_set = nullptr;
};

TEST_F(ActionFactoryTest, RegistersTheScriptActionsInOrder)
{
    CActionFactory f;
    const char* order[] = {"KillProcess", "StartProcess", "File", "DelFile", "DelDir", "CreateShortcut",
                           "AddRegister", "RunRegFile", "DelRegister", "AddTrustedSite", "DelTrustedSite",
                           "RegCertFile", "UnRegCert", "SetAppTaskScheduler"};
    ASSERT_GE(f.GetCount(), 2u);
    ASSERT_LE(f.GetCount(), 14u);
    /* Registered entries keep the table's order. */
    uint32_t next = 0;
    // Moves next only on a match, so next reaches the count only if the entries follow this order,
    // gaps allowed. KillProcess, StartProcess, DelFile would pass with 3, File being stepped over;
    // swapped entries would leave next short.
    for (const char* name : order)
        if (next < f.GetCount() && std::string(f.GetEntry(next)->name) == name)
            ++next;
    EXPECT_EQ(next, f.GetCount());
    EXPECT_STREQ(f.GetEntry(0)->name, "KillProcess");
    EXPECT_STREQ(f.GetEntry(1)->name, "StartProcess");
}

TEST_F(ActionFactoryTest, CreatesByExactName)
{
    CActionFactory f;
    CSetupAction* a = f.CreateAction(Element("KillProcess"));
    EXPECT_NE(dynamic_cast<CKillProcessAction*>(a), nullptr);
    EXPECT_EQ(a->GetNode(), m_set->GetFirstChild());
    EXPECT_FALSE(a->IsParsed());
    delete a;
    EXPECT_EQ(f.CreateAction(nullptr), nullptr);
}

TEST_F(ActionFactoryTest, UnknownAndWrongCaseNamesHaveNoAction)
{
    CActionFactory f;
    for (const char* name : {"killprocess", "KillProcessX", "Kill"})
        EXPECT_EQ(f.CreateAction(Element(name)), nullptr) << name;
}

TEST_F(ActionFactoryTest, RegisterRulesAndCapacity)
{
    CActionFactory f;
    uint32_t start = f.GetCount();
    EXPECT_FALSE(f.Register(nullptr, OtherCreator));
    EXPECT_FALSE(f.Register("", OtherCreator));
    EXPECT_FALSE(f.Register("X", nullptr));
    EXPECT_EQ(f.GetCount(), start);

    /* Registering a name again changes nothing for lookups. */
    ASSERT_TRUE(f.Register("KillProcess", OtherCreator));
    g_otherCalls = 0;
    CSetupAction* a = f.CreateAction(Element("KillProcess"));
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(g_otherCalls, 0);
    delete a;

    /* A long name is kept as its first 64 characters. */
    std::string n64(64, 'n'), n70(70, 'n');
    ASSERT_TRUE(f.Register(n70.c_str(), OtherCreator));
    EXPECT_EQ(std::string(f.GetEntry(f.GetCount() - 1)->name), n64);
    // Null here is OtherCreator's own answer, not a failed lookup: the count going from 0 to 1
    // proves that the shortened name was found.
    EXPECT_EQ(f.CreateAction(Element(n64)), nullptr);
    EXPECT_EQ(g_otherCalls, 1);

    // The loop ends only because a repeated name takes a slot of its own each time.
    while (f.GetCount() < ACTION_FACTORY_CAPACITY)
        ASSERT_TRUE(f.Register("Filler", OtherCreator));
    EXPECT_FALSE(f.Register("TheLastOne", OtherCreator)) << "the 257th registration";
    EXPECT_EQ(f.GetCount(), ACTION_FACTORY_CAPACITY);
}

} // namespace
