// test-prefixes: win64 win32
// "AddRegister" and "DelRegister" of the earlier build: ValueData never
// empty, a Root outside the five names handed to the registry as a null key
// (its error is the result and nothing is written), an unknown ValueType
// refused as in the newer build.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "setup/actions/registry_actions.h"
#include "tests/setup/actions/action_script.h"
#include "tests/setup/osutil/registry_probe.h"

namespace {

// Holds a description for both elements, so one text serves whichever action a test builds.
const char kTemplates[] =
    "<AddRegister><en_us>Write $[path]</en_us></AddRegister>"
    "<DelRegister><en_us>Delete $[path]</en_us></DelRegister>";

class EarlierRegistry : public ::testing::Test {
protected:
    // Runs after a failed test as well, so a key left behind cannot upset the tests that expect it
    // to be absent.
    void TearDown() override { ProbeDeleteTree(HKEY_LOCAL_MACHINE, m_key); }
    // Only the subkey is escaped here. The root and the attributes go in as they are, so callers
    // pass them already in XML form; an empty attribute text gives an element with just Root and
    // SubKey.
    std::string Element(const char* name, const char* root, const std::string& attributes) const
    {
        return std::string("<") + name + " Root=\"" + root + "\" SubKey=\"" + XmlAttribute(m_key) + "\" " +
               attributes + "/>";
    }
    // Reads the attributes without executing, so the table of ValueData cases touches no registry
    // key.
    ClErrorCode Parse(const std::string& element)
    {
        ActionScript s(element, kTemplates);
        // Character 0 is the opening bracket, so the three characters from position 1 tell the
        // elements apart: "Add" picks the first factory and anything else is built as a deletion.
        std::unique_ptr<CSetupAction> a(element.compare(1, 3, "Add") == 0 ? CreateAddRegisterAction(s.Node(0))
                                                                           : CreateDelRegisterAction(s.Node(0)));
        return a->Parse(0);
    }
    // Goes straight to Execute with no Parse before it, so an attribute error comes back as the
    // result of the execution.
    ClErrorCode Act(const std::string& element)
    {
        ActionScript s(element, kTemplates);
        std::unique_ptr<CSetupAction> a(element.compare(1, 3, "Add") == 0 ? CreateAddRegisterAction(s.Node(0))
                                                                           : CreateDelRegisterAction(s.Node(0)));
        return a->Execute(nullptr);
    }
    // Made with the fixture object, so the helpers, the test body and TearDown of one test all
    // name the same key.
    std::wstring m_key = ProbeTestKey();
};

TEST_F(EarlierRegistry, ValueDataMustBePresentAndNotEmptyForEveryType)
{
    struct Case {
        const char* attributes;
        ClErrorCode parse;
    } cases[] = {
        {"ValueName=\"v\" ValueType=\"REG_BINARY\" ValueData=\"\"", CL_ERR_INVALID_PARAM},
        {"ValueName=\"v\" ValueType=\"REG_SZ\" ValueData=\"\"", CL_ERR_INVALID_PARAM},
        {"ValueName=\"v\" ValueType=\"REG_SZ\"", CL_ERR_XML_NO_ATTRIBUTE},
        {"ValueName=\"v\" ValueType=\"REG_BINARY\" ValueData=\"00ff\"", 0},
        {"ValueType=\"REG_DWORD\" ValueData=\"7\"", 0},
    };
    // An empty ValueData and a missing one give different errors. The last row has no ValueName
    // and still parses, so that attribute is optional.
    for (const Case& c : cases)
        EXPECT_EQ(Parse(Element("AddRegister", "HKEY_LOCAL_MACHINE", c.attributes)), c.parse) << c.attributes;
}

TEST_F(EarlierRegistry, WritesTheThreeTypesAndDeletes)
{
    ASSERT_EQ(Act(Element("AddRegister", "HKEY_LOCAL_MACHINE", "ValueName=\"s\" ValueType=\"REG_SZ\" ValueData=\"text\"")), 0u);
    ASSERT_EQ(Act(Element("AddRegister", "HKEY_LOCAL_MACHINE", "ValueName=\"d\" ValueType=\"REG_DWORD\" ValueData=\"0x10\"")), 0u);
    ASSERT_EQ(Act(Element("AddRegister", "HKEY_LOCAL_MACHINE", "ValueName=\"b\" ValueType=\"REG_BINARY\" ValueData=\"01fe\"")), 0u);
    ProbeValue s = ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"s", 32);
    ASSERT_EQ(s.rc, ERROR_SUCCESS);
    EXPECT_EQ(s.type, (DWORD)REG_SZ);
    // Reading the data as a C string relies on the terminating null being stored with the value.
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(s.data.data()), L"text");
    ProbeValue d = ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"d", 32);
    // The size is asserted first because the next check reads four bytes through a DWORD pointer.
    // "0x10" is read as hexadecimal and has to arrive as 16.
    ASSERT_EQ(d.data.size(), 4u);
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(d.data.data()), 16u);
    ProbeValue b = ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"b", 32);
    EXPECT_EQ(b.data, (std::vector<BYTE>{0x01, 0xfe}));
    // With a ValueName only that value goes: "d" and "b" are still in the key at this point. The
    // next deletion has no ValueName and takes the whole key, and a third one finds nothing and
    // reports that.
    EXPECT_EQ(Act(Element("DelRegister", "HKEY_LOCAL_MACHINE", "ValueName=\"s\"")), 0u);
    EXPECT_EQ(ProbeRead(HKEY_LOCAL_MACHINE, m_key, L"s", 32).rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Act(Element("DelRegister", "HKEY_LOCAL_MACHINE", "")), 0u);
    EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32));
    EXPECT_EQ(Act(Element("DelRegister", "HKEY_LOCAL_MACHINE", "")), (ClErrorCode)ERROR_FILE_NOT_FOUND);
}

TEST_F(EarlierRegistry, UnknownTypeWritesNothingAndFails)
{
    // The lower-case "reg_sz" shows that the type is compared with regard to case; the other two
    // are real Windows types that this action does not take.
    for (const char* type : {"REG_MULTI_SZ", "reg_sz", "REG_EXPAND_SZ"}) {
        std::string a = std::string("ValueName=\"v\" ValueType=\"") + type + "\" ValueData=\"x\"";
        EXPECT_EQ(Act(Element("AddRegister", "HKEY_LOCAL_MACHINE", a)), CL_ERR_INVALID_PARAM) << type;
        // Checks the key and not just the value, so the type has to be refused before the key is
        // created.
        EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32)) << type;
    }
}

TEST_F(EarlierRegistry, RootOutsideTheFiveNamesGivesTheRegistrysError)
{
    // An abbreviation, a lower-case spelling and a shortened name: the root has to match one of
    // the full names exactly.
    for (const char* root : {"HKLM", "hkey_local_machine", "HKEY_LOCAL"}) {
        // Type and data are valid here, so the error can only come from the root.
        ClErrorCode add = Act(Element("AddRegister", root, "ValueName=\"v\" ValueType=\"REG_SZ\" ValueData=\"x\""));
        EXPECT_EQ(add, (ClErrorCode)ERROR_INVALID_HANDLE) << root << ": the registry's error for a null key";
        EXPECT_FALSE(ProbeKeyExists(HKEY_LOCAL_MACHINE, m_key, 32)) << root;
        ClErrorCode del = Act(Element("DelRegister", root, ""));
        EXPECT_EQ(del, (ClErrorCode)ERROR_INVALID_HANDLE) << root << ": not 2, which the run would pass over";
    }
}

}
