// The package's setup script: loading, variables, "$(name)" expansion, and
// the answers the engine and the application read from it.
//
// The script is XML with a declaration whose encoding decides the code page
// of its texts. Under its "Config" root: "SetupInfo" and "CustomInfo" items
// (element name = item, text = value), "CustomString" and
// "ActionDescString" localized items (one child per language code:
// "zh_cn", "zh_tw", "en_us"), and "Action" elements with a "name"
// attribute holding the action sets. Every item is a variable, as are the
// built-in folders that SetupVariables defines; every "$(name)" of the
// whole text is replaced by the value of that variable, XML-escaped, over
// as many passes as nested references need, and the result parsed again.
//
// Life: LoadFile or LoadBuffer (parsed), SetupVariables, ExpandVariables,
// then the getters. All texts of the documents are in the script's code
// page; the MultiCodeString results are converted from it.
#ifndef SETUP_SETUP_SCRIPT_H
#define SETUP_SETUP_SCRIPT_H

#include <windows.h>
#include <stdint.h>

#include <string>

#include "common/base/error_codes.h"
#include "common/base/os_language.h"
#include "common/base/xml_document.h"
#include "setup/multi_code_string.h"
#include "setup/ref_object.h"

class CScriptNode;

// Names longer than this are no variable names.
#define SCRIPT_MAX_NAME 128
// Expansion passes before references that keep producing references are
// taken for a loop (a variable that refers to itself, directly or not).
#define SCRIPT_MAX_PASSES 32
// "Config" elements with more children are refused by FindConfigNode.
#define SCRIPT_MAX_CONFIG_CHILDREN 128

class CSetupScript : public CRefObject {
public:
    // Empty; the language from the system's default language.
    CSetupScript();
    virtual ~CSetupScript();

    // Defines the built-in variables (folders, "srcroot" = packageFolder,
    // "srcexe", "language") in both the variables and the values. FALSE for
    // a null or empty folder or when a folder cannot be read (what was
    // defined stays).
    virtual BOOL SetupVariables(const wchar_t* packageFolder);

    // Clear, read the whole file (its error returned), drop a leading
    // EF BB BF (else FE FF), Parse.
    ClErrorCode LoadFile(const wchar_t* path);
    // Clear, copy length bytes of text (plus a terminating zero), Parse.
    ClErrorCode LoadBuffer(const char* text, uint32_t length);
    // Parses the loaded text and collects the raw variables. CL_ERR_XML_PARSE
    // for text that is not XML; CL_ERR_BAD_DATA without a declaration or a
    // "Config" element.
    ClErrorCode Parse();
    // Expands every reference and parses the result into the expanded
    // document, whose values the getters then read. CL_ERR_BAD_DATA for no
    // text, a reference without ")", a name of 128 characters or more, a
    // name that is no variable, or references still left after 32 passes;
    // CL_ERR_BUFFER_TOO_SMALL when the text would grow beyond twice its
    // loaded size.
    ClErrorCode ExpandVariables();

    // The value of an item: 0, or CL_ERR_NOT_FOUND with out unchanged.
    ClErrorCode GetString(const char* name, MultiCodeString& out);
    // Read with "%d"; def when absent or no number.
    int GetInt(const char* name, int def);
    // TRUE for exactly "true", FALSE for any other value, def when absent.
    BOOL GetBool(const char* name, BOOL def);
    // The text of the current language's child of the named value.
    // CL_ERR_BAD_DATA without values; CL_ERR_NOT_FOUND when the item or
    // the child is missing.
    ClErrorCode GetLocalizedString(const char* name, MultiCodeString& out);
    // A new language: the variable "language" in both documents, then
    // ExpandVariables again (its result).
    ClErrorCode SetLanguage(int languageIndex);
    // Code page of the script's declaration (EncodingToCodePage).
    UINT GetCodePage() const;
    // The script's language code: "zh_cn" for 0, "zh_tw" for 2, else "en_us".
    const char* GetLanguageCode() const;
    LanguageIndex GetLanguage() const { return m_language; }
    XmlEncodingId GetEncodingId() const { return m_encodingId; }

    // The first child of the expanded "Config" named element (and, when
    // nameAttribute is given, whose "name" attribute equals it) as a new
    // node tree that the caller deletes. Null when none matches, before
    // expansion, or when "Config" has more than 128 children.
    CScriptNode* FindConfigNode(const char* element, const char* nameAttribute);

    // Frees the text and the four documents; reads the language again.
    void Clear();

    // Top-level items of the parsed document: a UTF-16 text (converted into
    // the script's code page), "%u" of a number, or "true"/"false".
    ClErrorCode PutString(const char* name, const wchar_t* text);
    ClErrorCode PutUInt(const char* name, uint32_t value);
    ClErrorCode PutBool(const char* name, BOOL value);

    // The first top-level element of document named name gets text as its
    // text; without one, a new element is appended.
    static ClErrorCode SetItem(XmlDocument document, const char* name, const char* text);
    // The text of the first such element ("" when it has none); null when
    // there is none.
    static const char* FindItemText(XmlDocument document, const char* name);
    // Cuts path after the last backslash before its end (one trailing
    // backslash is dropped first); the result keeps its backslash. FALSE for
    // a path of 260 characters or more or one without a backslash.
    static BOOL ParentFolder(MultiCodeString& path);

private:
    // The walk over "Config" of source that Parse (append, the first of a
    // name wins) and CollectValues (SetItem, the last wins) share.
    ClErrorCode CollectItems(XmlDocument source, XmlDocument target, BOOL replace);
    // One expansion pass from src into dst (size bytes each, dst cleared).
    ClErrorCode ExpandPass(const char* src, char* dst, uint32_t size);
    // A built-in variable in both documents, from UTF-16 text.
    BOOL DefineBuiltin(const char* name, const std::wstring& value);
    // A folder built-in, with every "what" replaced by "by" (when given).
    BOOL DefineFolder(const char* name, int csidl, const wchar_t* what = NULL, const wchar_t* by = NULL);
    // UTF-16 text in the script's code page; FALSE when it cannot be converted.
    BOOL ToScriptText(const std::wstring& text, std::string& out) const;

    char* m_text;
    uint32_t m_textLength;
    XmlDocument m_document;
    XmlDocument m_expandedDocument;
    XmlDocument m_variables;
    XmlDocument m_values;
    XmlEncodingId m_encodingId;
    LanguageIndex m_language;
};

#endif
