/*
 * Reads the whole script into memory, parses it with TinyXML and collects what is wrong as
 * messages. A failure that leaves nothing further to examine (unreadable file, malformed XML, no
 * Config) returns at once, while the other problems add up so that one run reports them together.
 */
#include "packer/script_check.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "tinyxml.h"

std::vector<std::string> CheckSetupScript(const std::string& path)
{
    std::vector<std::string> problems;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened sets fail without eof and is caught here.
    if (!in.good() && !in.eof()) {
        problems.push_back("cannot read the setup script");
        return problems;
    }
    // A text shorter than three bytes simply compares unequal.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);

    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) {
        problems.push_back(std::string("the setup script is not well-formed XML (") + doc.ErrorDesc() +
                           ", line " + std::to_string(doc.ErrorRow()) + ")");
        return problems;
    }
    // Even a comment ahead of the declaration is refused, as only the first node counts.
    TiXmlNode* first = doc.FirstChild();
    if (!first || !first->ToDeclaration())
        problems.push_back("the setup script must begin with an XML declaration");
    TiXmlElement* config = doc.FirstChildElement("Config");
    if (!config) {
        problems.push_back("the setup script has no \"Config\" element");
        return problems;
    }
    TiXmlElement* info = config->FirstChildElement("SetupInfo");
    const char* required[] = {"ProductCode", "ProductName", "Publisher", "Version", "InstallDir"};
    for (const char* item : required) {
        // Without SetupInfo, all five items are reported one by one. An item that is present but
        // empty counts as absent.
        TiXmlElement* e = info ? info->FirstChildElement(item) : nullptr;
        if (!e || !e->GetText() || !*e->GetText())
            problems.push_back(std::string("SetupInfo has no \"") + item + "\" item");
    }
    bool haveInstall = false;
    // Looks only at Config's direct children, and the name must match exactly, case included. One
    // match is enough.
    for (TiXmlElement* a = config->FirstChildElement("Action"); a; a = a->NextSiblingElement("Action")) {
        const char* name = a->Attribute("name");
        if (name && std::strcmp(name, "Insall") == 0)
            haveInstall = true;
    }
    if (!haveInstall)
        problems.push_back("the setup script has no install action set (Action name=\"Insall\")");
    return problems;
}
