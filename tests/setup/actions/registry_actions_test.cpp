// test-prefixes: win64 win32
// "AddRegister", "DelRegister" and "RunRegFile" on the registry of each
// prefix, read back with the system's own calls in a named view.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "common/base/os_wow64.h"
#include "setup/actions/registry_actions.h"
#include "tests/setup/actions/action_script.h"
#include "tests/setup/osutil/registry_probe.h"

namespace {

// Drives the registry actions from element text to the stored result. Act builds an Element, picks
// the factory by tag name and executes the action; the probe calls then read the 64-bit or 32-bit
// view directly. The fixture helpers fill in the root and test key, or the file to import, so a
// test spells out only the attributes it is about. Tests of a fixture work under its m_key, which
// TearDown deletes, and clear it themselves where one step's result could pass for the next one's.
std::string Narrow(const std::wstring& w)
{
    return XmlAttribute(w);
}

// The import template holds $[src] and $[Src] to show that placeholder names are case-sensitive:
// only the first is replaced.
const char kTemplates[] =
    "<AddRegister><en_us>Write $[path]</en_us></AddRegister>"
    "<DelRegister><en_us>Delete $[path]</en_us></DelRegister>"
    "<RunRegFile><en_us>Import $[src] $[Src]</en_us></RunRegFile>";

/* One action element under a set, with the description templates. */
class Element : public ActionScript {
public:
    explicit Element(const std::string& element) : ActionScript(element, kTemplates) {}
    // Hides the indexed Node of the base class, so a call with an index doesn't compile on an
    // Element.
    CScriptNode* Node() { return ActionScript::Node(0); }
};

ClErrorCode Act(const std::string& element)
{
    // Declared before the action so that it is destroyed after it; the action works on a node of
    // this script.
    Element e(element);
    std::unique_ptr<CSetupAction> a;
    // The tag name runs from after "<" to the first space: in "<AddRegister Root=..." the space is
    // at 12, so 11 characters are taken. The element therefore needs a space after its tag, and
    // any name but the two below is run as RunRegFile.
    std::string name = element.substr(1, element.find(' ') - 1);
    if (name == "AddRegister")
        a.reset(CreateAddRegisterAction(e.Node()));
    else if (name == "DelRegister")
        a.reset(CreateDelRegisterAction(e.Node()));
    else
        a.reset(CreateRunRegFileAction(e.Node()));
    // No Parse comes first, so these calls also show that Execute works without a separate one.
    return a->Execute(nullptr);
}

class RegistryActions : public ::testing::Test {
protected:
    void TearDown() override { ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key); }
    // The attributes go in as they are, so the caller must escape them; an empty string is fine.
    std::string Add(const std::string& attributes)
    {
        return "<AddRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"" + Narrow(m_key) + "\" " + attributes + "/>";
    }
    std::string Del(const std::string& attributes)
    {
        return "<DelRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"" + Narrow(m_key) + "\" " + attributes + "/>";
    }
    std::wstring m_key = ProbeTestKey();
};

TEST(RegistryRootNames, OnlyTheFullNames)
{
    struct Case {
        const wchar_t* name;
        HKEY key;
    } known[] = {{L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                 {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {L"HKEY_USERS", HKEY_USERS},
                 {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}};
    for (const Case& c : known) {
        HKEY k = nullptr;
        EXPECT_TRUE(RegRootFromName(c.name, &k)) << c.name;
        EXPECT_EQ(k, c.key);
    }
    // Short forms, other case, a trailing space, empty text and null are all refused. The cast
    // gives the list a single element type, without which the loop would not compile.
    for (const wchar_t* name : {L"HKLM", L"hkey_local_machine", L"HKEY_LOCAL_MACHINE ", L"", (const wchar_t*)nullptr}) {
        HKEY k = nullptr;
        EXPECT_FALSE(RegRootFromName(name, &k));
    }
}

TEST_F(RegistryActions, AttributeRules)
{
    // execute counts only where parse is 0; otherwise Execute must repeat the parse code. A
    // missing attribute and an empty one fail in Parse with different codes, but empty ValueData
    // is allowed for REG_BINARY in exactly that spelling. Root names, types and data formats are
    // judged only in Execute: 4294967296 is one more than a DWORD holds, "abc" has an odd number
    // of hex digits, and "0g" has a bad one.
    struct Case {
        std::string element;
        ClErrorCode parse, execute;
    } cases[] = {
        {"<AddRegister SubKey=\"S\" ValueType=\"REG_SZ\" ValueData=\"x\"/>", CL_ERR_XML_NO_ATTRIBUTE, 0},
        {"<AddRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"\" ValueType=\"REG_SZ\" ValueData=\"x\"/>",
         CL_ERR_INVALID_PARAM, 0},
        {Add("ValueType=\"REG_SZ\""), CL_ERR_XML_NO_ATTRIBUTE, 0},
        {Add("ValueType=\"REG_BINARY\""), CL_ERR_XML_NO_ATTRIBUTE, 0},
        {Add("ValueType=\"REG_SZ\" ValueData=\"\""), CL_ERR_INVALID_PARAM, 0},
        {Add("ValueType=\"reg_binary\" ValueData=\"\""), CL_ERR_INVALID_PARAM, 0},
        {Add("ValueType=\"reg_sz\" ValueData=\"x\""), 0, CL_ERR_INVALID_PARAM},
        {Add("ValueData=\"x\""), 0, CL_ERR_INVALID_PARAM},
        {"<AddRegister Root=\"HKLM\" SubKey=\"" + Narrow(m_key) + "\" ValueType=\"REG_SZ\" ValueData=\"x\"/>", 0,
         CL_ERR_INVALID_PARAM},
        {Add("ValueType=\"REG_DWORD\" ValueData=\"abc\""), 0, CL_ERR_INVALID_PARAM},
        {Add("ValueType=\"REG_DWORD\" ValueData=\"4294967296\""), 0, CL_ERR_INVALID_PARAM},
        {Add("ValueType=\"REG_BINARY\" ValueData=\"abc\""), 0, CL_ERR_INVALID_PARAM},
        {Add("ValueType=\"REG_BINARY\" ValueData=\"0g\""), 0, CL_ERR_INVALID_PARAM},
        {"<DelRegister SubKey=\"S\"/>", CL_ERR_XML_NO_ATTRIBUTE, 0},
        {"<DelRegister Root=\"HKEY_LOCAL_MACHINE\"/>", CL_ERR_XML_NO_ATTRIBUTE, 0},
        {"<DelRegister Root=\"HKLM\" SubKey=\"" + Narrow(m_key) + "\"/>", 0, CL_ERR_INVALID_PARAM},
        {"<RunRegFile Key64=\"true\"/>", CL_ERR_XML_NO_ATTRIBUTE, 0},
        {"<RunRegFile Src=\"\"/>", CL_ERR_INVALID_PARAM, 0},
    };
    for (const Case& c : cases) {
        Element e(c.element);
        std::unique_ptr<CSetupAction> a(
            c.element.compare(0, 4, "<Add") == 0   ? CreateAddRegisterAction(e.Node())
            : c.element.compare(0, 4, "<Del") == 0 ? CreateDelRegisterAction(e.Node())
                                                   : CreateRunRegFileAction(e.Node()));
        EXPECT_EQ(a->Parse(0), c.parse) << c.element;
        EXPECT_EQ(a->Execute(nullptr), c.parse ? c.parse : c.execute) << c.element;
    }
    // Nothing of the refused ones was written.
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 64));
    // Without Key64 the actions use the 32-bit view, so this is where a stray write would show.
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32));
}

TEST_F(RegistryActions, DescriptionsNameThePath)
{
    Element add(Add("ValueName=\"V\" ValueType=\"REG_SZ\" ValueData=\"x\""));
    CAddRegisterAction a(add.Node());
    // One buffer serves all three actions, so each Describe must replace the earlier text, not add
    // to it.
    MultiCodeString out;
    ASSERT_EQ(a.Describe(add.Descriptions(), nullptr, out), 0u);
    EXPECT_EQ(std::wstring(out.GetWide()), L"Write HKEY_LOCAL_MACHINE\\" + m_key + L"\\V");
    Element del(Del("Key64=\"TRUE\""));
    CDelRegisterAction d(del.Node());
    ASSERT_EQ(d.Describe(del.Descriptions(), nullptr, out), 0u);
    // Without a ValueName the path still ends in the separator. The view follows as the literal
    // text m_b64Key=true, in lower case although the attribute says "TRUE".
    EXPECT_EQ(std::wstring(out.GetWide()), L"Delete HKEY_LOCAL_MACHINE\\" + m_key + L"\\ m_b64Key=true");
    Element run("<RunRegFile Src=\"C:\\a b.reg\"/>");
    CRunRegFileAction r(run.Node());
    ASSERT_EQ(r.Describe(run.Descriptions(), nullptr, out), 0u);
    EXPECT_EQ(std::wstring(out.GetWide()), L"Import C:\\a b.reg $[Src]");
}

// Every type lands in the view Key64 names: Key64 false is the Wow6432Node
// side on 64-bit Windows; a 32-bit system has the one view.
TEST_F(RegistryActions, AddRegisterWritesEveryTypeInItsView)
{
    for (const char* key64 : {"true", "false"}) {
        // Has to clear both views, or what the "true" pass wrote would fail the check of the other
        // view in the "false" pass.
        ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key);
        std::string k = std::string(" Key64=\"") + key64 + "\"";
        // Neither One nor Two exists yet, so the action must create every missing level of the
        // path.
        std::string sub = "<AddRegister Root=\"HKEY_LOCAL_MACHINE\" SubKey=\"" + Narrow(m_key) + "\\One\\Two\"";
        ASSERT_EQ(Act(sub + " ValueName=\"Text\" ValueType=\"REG_SZ\" ValueData=\"hello\"" + k + "/>"), 0u);
        ASSERT_EQ(Act(Add("ValueName=\"One\" ValueType=\"REG_DWORD\" ValueData=\"1\"" + k)), 0u);
        ASSERT_EQ(Act(Add("ValueName=\"Hex\" ValueType=\"REG_DWORD\" ValueData=\"0x10\"" + k)), 0u);
        // The largest DWORD, stored as four 0xFF bytes; AttributeRules shows the next number
        // refused.
        ASSERT_EQ(Act(Add("ValueName=\"Big\" ValueType=\"REG_DWORD\" ValueData=\"4294967295\"" + k)), 0u);
        ASSERT_EQ(Act(Add("ValueName=\"Bytes\" ValueType=\"REG_BINARY\" ValueData=\"00a5FF\"" + k)), 0u);
        ASSERT_EQ(Act(Add("ValueName=\"Empty\" ValueType=\"REG_BINARY\" ValueData=\"\"" + k)), 0u);
        // With no ValueName the data goes to the key's default value, read back below under an
        // empty name.
        ASSERT_EQ(Act(Add("ValueType=\"REG_SZ\" ValueData=\"default\"" + k)), 0u);

        int here = key64[0] == 't' ? 64 : 32, other = here == 64 ? 32 : 64;
        ProbeValue v = ProbeRead(HKEY_LOCAL_MACHINE, m_key + L"\\One\\Two", L"Text", here);
        EXPECT_EQ(v.type, (DWORD)REG_SZ);
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(v.data.data())), L"hello");
        // A DWORD is stored with its low byte first, so 1 reads back as 1, 0, 0, 0.
        EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"One", here).data, (std::vector<BYTE>{1, 0, 0, 0}));
        EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Hex", here).data, (std::vector<BYTE>{0x10, 0, 0, 0}));
        EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Big", here).data,
                  (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF}));
        v = ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Bytes", here);
        EXPECT_EQ(v.type, (DWORD)REG_BINARY);
        EXPECT_EQ(v.data, (std::vector<BYTE>{0x00, 0xA5, 0xFF}));
        v = ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Empty", here);
        // The return code is checked too, because empty data alone could also mean that the value
        // is missing.
        EXPECT_EQ(v.rc, ERROR_SUCCESS);
        EXPECT_EQ(v.type, (DWORD)REG_BINARY);
        EXPECT_TRUE(v.data.empty());
        EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"", here).rc, ERROR_SUCCESS);
        // On a 32-bit system both views are the same key, so the other view can't be expected
        // empty there.
        if (OsIs64Bit()) {
            EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, other)) << key64;
            // From the 64-bit view, the Wow6432Node path must exist only when the write went to
            // the 32-bit side.
            EXPECT_EQ(ProbeKeyExists(HKEY_LOCAL_MACHINE, ProbeWow64Path(m_key), 64), here == 32);
        }
    }
}

// "os64" acts on 64-bit Windows only; elsewhere the action succeeds without
// acting.
TEST_F(RegistryActions, OsRule)
{
    EXPECT_EQ(Act(Add("ValueName=\"V\" ValueType=\"REG_SZ\" ValueData=\"x\" os=\"os64\"")), 0u);
    EXPECT_EQ(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32), OsIs64Bit() != 0);
    // In capitals the text isn't the "os64" rule, so this writes on both kinds of system and gives
    // the deletion below a key to remove or leave.
    EXPECT_EQ(Act(Add("ValueName=\"V\" ValueType=\"REG_SZ\" ValueData=\"x\" os=\"OS64\"")), 0u);
    ASSERT_TRUE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32));  // any other os text acts everywhere
    EXPECT_EQ(Act(Del("os=\"os64\"")), 0u);
    // On 32-bit Windows the deletion reported success but must have left the key in place.
    EXPECT_EQ(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32), !OsIs64Bit());
}

TEST_F(RegistryActions, DelRegisterRemovesValuesAndTrees)
{
    // On a 32-bit system the second pass just writes the same values again.
    for (int view : {64, 32}) {
        ProbeWriteString(HKEY_LOCAL_MACHINE, m_key + L"\\A\\B\\C", L"v", L"x", view);
        ProbeWriteString(HKEY_LOCAL_MACHINE, m_key, L"Keep", L"x", view);
        ProbeWriteString(HKEY_LOCAL_MACHINE, m_key, L"Drop", L"x", view);
    }
    EXPECT_EQ(Act(Del("ValueName=\"Drop\"")), 0u);
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Drop", 32).rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Keep", 32).rc, ERROR_SUCCESS);
    // The deletion named no Key64 and so touched the 32-bit view alone; the 64-bit copy survives
    // where there is one.
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Drop", 64).rc,
              OsIs64Bit() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    // Deleting what is already gone is reported as an error, not as success.
    EXPECT_EQ(Act(Del("ValueName=\"Drop\"")), (ClErrorCode)ERROR_FILE_NOT_FOUND);

    // Without a ValueName the whole key goes, including the nested A\B\C.
    EXPECT_EQ(Act(Del("Key64=\"true\"")), 0u);
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 64));
    EXPECT_EQ(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key + L"\\A\\B\\C", 32), OsIs64Bit() != 0);
    // On 32-bit Windows the call with Key64 has already removed the only tree, so this one finds
    // nothing.
    EXPECT_EQ(Act(Del("")), OsIs64Bit() ? 0u : (ClErrorCode)ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32));
    EXPECT_EQ(Act(Del("")), (ClErrorCode)ERROR_FILE_NOT_FOUND);
    // A missing key gives the same code as a missing value.
    EXPECT_EQ(Act(Del("ValueName=\"Keep\"")), (ClErrorCode)ERROR_FILE_NOT_FOUND);
}

class RunRegFile : public RegistryActions {
protected:
    std::string Import(const std::string& attributes)
    {
        return "<RunRegFile Src=\"" + Narrow(m_reg.m_file) + "\" " + attributes + "/>";
    }
    bool Imported(int view) { return ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"Polling", view).rc == ERROR_SUCCESS; }
    // m_key belongs to the base class and is ready before this text is built from it. m_reg takes
    // the pointer and size of m_text, so m_text must stay declared ahead of it.
    std::string m_text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" + Narrow(m_key) +
                         "]\r\n\"Polling\"=dword:000001f4\r\n";
    // Both names contain spaces, so an import works only if the path reaches the registry editor
    // in one piece.
    ProbeRegFile m_reg{L"Qv Reg Action", L"set up.reg", m_text.data(), (DWORD)m_text.size()};
};

// Without "os64" the file is for 32-bit Windows, with it for 64-bit
// Windows; on the other kind of system nothing is imported.
TEST_F(RunRegFile, ImportsOnlyWhereOsAgrees)
{
    bool is64 = OsIs64Bit() != 0;
    // Returns 0 even where the file is skipped, so only the registry shows whether it was
    // imported.
    EXPECT_EQ(Act(Import("")), 0u);
    EXPECT_EQ(Imported(32), !is64);
    // Removes the value so that the next check can't see this import's result.
    ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key);

    EXPECT_EQ(Act(Import("os=\"os64\"")), 0u);  // Key64 false: the SysWOW64 editor
    EXPECT_EQ(Imported(32), is64);
    if (is64) {
        EXPECT_FALSE(Imported(64));
    }
    ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key);

    // Key64 moves the import to the 64-bit view; the 32-bit one must then stay without the value.
    EXPECT_EQ(Act(Import("os=\"os64\" Key64=\"true\"")), 0u);
    EXPECT_EQ(Imported(64), is64);
    if (is64) {
        EXPECT_FALSE(Imported(32));
    }
}

}  // namespace
