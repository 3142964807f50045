// One element of the expanded setup script with wrappers of all its child
// elements, built recursively, so that the engine walks action sets, reads
// attributes and picks localized texts without touching the XML interface.
//
// A node owns its child nodes; children handed out by the iteration and by
// FindChild are borrowed. The XML elements belong to the script's expanded
// document, which must outlive the nodes.
#ifndef SETUP_SCRIPT_NODE_H
#define SETUP_SCRIPT_NODE_H

#include <windows.h>
#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/base/os_language.h"
#include "common/base/xml_document.h"
#include "setup/multi_code_string.h"
#include "setup/ref_object.h"

class CScriptNode : public CRefObject {
public:
    // Wraps element and, with the same encoding and language, each of its
    // child elements. A node whose children cannot be listed has none.
    CScriptNode(XmlNode element, XmlEncodingId encodingId, LanguageIndex language, CScriptNode* parent);
    virtual ~CScriptNode();

    // The element's name as document text; null when it cannot be read.
    const char* GetName();

    // The attribute converted from the script's code page: 0 (an empty
    // attribute gives an empty out); CL_ERR_XML_NO_ATTRIBUTE when missing;
    // CL_ERR_NOT_FOUND for a null value. Without an element: 0, out unchanged.
    ClErrorCode GetAttribute(const char* name, MultiCodeString& out);
    // Read with "%d"; def when missing or not a number.
    int GetAttributeInt(const char* name, int def);
    // TRUE for "true" in any case, FALSE for any other value, def when missing.
    BOOL GetAttributeBool(const char* name, BOOL def);
    // The attribute's document text, or def.
    const char* GetAttributeRaw(const char* name, const char* def);
    // Nothing when either is null.
    void SetAttribute(const char* name, const char* value);

    // The element's own text when it has one; otherwise the text of the
    // children named by the language code (1 "en_us", 2 "zh_tw", 4 to 11
    // none, any other "zh_cn"), a later match overwriting an earlier one;
    // out unchanged when nothing matches.
    ClErrorCode GetLocalizedText(MultiCodeString& out);
    // The readings of the attribute getters applied to the element's text.
    int GetTextInt(int def);
    BOOL GetTextBool(BOOL def);
    const char* GetTextRaw(const char* def);

    // The first child whose element name equals name (case-sensitive).
    CScriptNode* FindChild(const char* name);
    // Cursor iteration over the children; null past either end.
    CScriptNode* GetFirstChild();
    CScriptNode* GetNextChild();
    CScriptNode* GetLastChild();
    CScriptNode* GetPrevChild();

    CScriptNode* GetParent() const { return m_parent; }
    uint32_t GetChildCount() const { return m_childCount; }
    LanguageIndex GetLanguage() const { return m_language; }
    XmlNode GetElement() const { return m_element; }

    // The language code of the description templates; null for 4 to 11.
    static const char* LanguageCode(LanguageIndex language);

private:
    UINT CodePage() const;

    XmlNode m_element;
    XmlEncodingId m_encodingId;
    LanguageIndex m_language;
    CScriptNode* m_parent;
    CScriptNode** m_children;
    uint32_t m_childCount;
    uint32_t m_cursor;
};

// A script text read with "%d"; def for a null text or one that is no number.
int ScriptTextToInt(const char* text, int def);

#endif
