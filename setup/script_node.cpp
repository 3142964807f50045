/*
 * Builds a tree of nodes over an XML element and answers typed questions about each one: its name,
 * attributes, text and children. The raw getters return document text and turn a failure into the
 * caller's default, and the integer and boolean getters are thin layers over them. GetAttribute
 * and GetLocalizedText instead convert from the script's code page and report errors as codes. The
 * child array is filled once, in the constructor. The iteration calls share one cursor per node,
 * so two walks over the same node disturb each other.
 */
#include "setup/script_node.h"

#include <stdio.h>
#include <string.h>

#include "common/base/bounded_strings.h"
#include "setup/script_encoding.h"

namespace {

// A present text never falls back to def: "TRUE" gives TRUE, while "1" and "yes" give FALSE even
// when def is TRUE.
BOOL TextToBool(const char* text, BOOL def)
{
    if (!text)
        return def;
    return StrCompareNoCaseA(text, "true") == 0 ? TRUE : FALSE;
}

}  // namespace

// Leading white space is skipped and text after the digits is ignored, so "12px" gives 12, while
// "abc" and an empty text give def.
int ScriptTextToInt(const char* text, int def)
{
    int value;
    if (!text || sscanf(text, "%d", &value) != 1)
        return def;
    return value;
}

CScriptNode::CScriptNode(XmlNode element, XmlEncodingId encodingId, LanguageIndex language, CScriptNode* parent)
    : m_element(element), m_encodingId(encodingId), m_language(language), m_parent(parent),
      m_children(NULL), m_childCount(0), m_cursor(0)
{
    uint32_t count = 0;
    // The call with a null array only asks for the number of children. An early return leaves
    // m_children null and m_childCount 0, which the destructor accepts.
    if (!element || XmlGetChildElements(element, NULL, &count) != CL_OK || count == 0)
        return;
    XmlNode* elements = new XmlNode[count];
    // count goes in by address again, so the array size and the loop use its value after this
    // call.
    if (XmlGetChildElements(element, elements, &count) == CL_OK && count > 0) {
        m_children = new CScriptNode*[count];
        // Each child constructor wraps its own children in turn, so creating the root builds the
        // whole tree.
        for (uint32_t i = 0; i < count; ++i)
            m_children[i] = new CScriptNode(elements[i], encodingId, language, this);
        m_childCount = count;
    }
    // Frees only the array of handles; the nodes keep using the elements themselves.
    delete[] elements;
}

CScriptNode::~CScriptNode()
{
    for (uint32_t i = 0; i < m_childCount; ++i)
        delete m_children[i];
    delete[] m_children;
}

UINT CScriptNode::CodePage() const
{
    return EncodingToCodePage(m_encodingId);
}

const char* CScriptNode::LanguageCode(LanguageIndex language)
{
    if (language == 1)
        return "en_us";
    if (language == 2)
        return "zh_tw";
    // Only 4 to 11 have no code; values such as 0, 3 and 12 fall through to "zh_cn".
    if (language >= 4 && language <= 11)
        return NULL;
    return "zh_cn";
}

const char* CScriptNode::GetName()
{
    const char* name = NULL;
    if (!m_element || XmlGetName(m_element, &name) != CL_OK)
        return NULL;
    return name;
}

ClErrorCode CScriptNode::GetAttribute(const char* name, MultiCodeString& out)
{
    if (!m_element)
        return CL_OK;
    const char* value = NULL;
    ClErrorCode rc = XmlGetAttribute(m_element, name, &value);
    if (rc != CL_OK)
        return rc;
    if (!value)
        return CL_ERR_NOT_FOUND;
    MultiCodeString converted(value, CodePage(), CP_UTF8);
    out.Assign(converted);
    return CL_OK;
}

// The integer and boolean getters pass a null def, so a missing attribute reaches the text
// conversion as null and their own default applies there.
const char* CScriptNode::GetAttributeRaw(const char* name, const char* def)
{
    const char* value = NULL;
    if (!m_element || !name || XmlGetAttribute(m_element, name, &value) != CL_OK || !value)
        return def;
    return value;
}

int CScriptNode::GetAttributeInt(const char* name, int def)
{
    return ScriptTextToInt(GetAttributeRaw(name, NULL), def);
}

BOOL CScriptNode::GetAttributeBool(const char* name, BOOL def)
{
    return TextToBool(GetAttributeRaw(name, NULL), def);
}

void CScriptNode::SetAttribute(const char* name, const char* value)
{
    if (m_element && name && value)
        XmlSetAttribute(m_element, name, value);
}

ClErrorCode CScriptNode::GetLocalizedText(MultiCodeString& out)
{
    if (!m_element)
        return CL_OK;
    const char* text = NULL;
    ClErrorCode rc = XmlGetText(m_element, &text);
    if (rc != CL_OK)
        return rc;
    if (text && *text) {
        MultiCodeString converted(text, CodePage(), CP_UTF8);
        out.Assign(converted);
        return CL_OK;
    }
    const char* code = LanguageCode(m_language);
    if (!code)
        return CL_OK;
    // The call is recursive: a matching child without text of its own searches its children for
    // the same code.
    for (uint32_t i = 0; i < m_childCount; ++i) {
        const char* childName = m_children[i]->GetName();
        if (childName && strcmp(childName, code) == 0)
            m_children[i]->GetLocalizedText(out);
    }
    return CL_OK;
}

const char* CScriptNode::GetTextRaw(const char* def)
{
    const char* text = NULL;
    if (!m_element || XmlGetText(m_element, &text) != CL_OK || !text)
        return def;
    return text;
}

int CScriptNode::GetTextInt(int def)
{
    return ScriptTextToInt(GetTextRaw(NULL), def);
}

BOOL CScriptNode::GetTextBool(BOOL def)
{
    return TextToBool(GetTextRaw(NULL), def);
}

// Leaves the cursor alone, so it can be called in the middle of an iteration over the same node.
CScriptNode* CScriptNode::FindChild(const char* name)
{
    if (!name)
        return NULL;
    for (uint32_t i = 0; i < m_childCount; ++i) {
        const char* childName = m_children[i]->GetName();
        if (childName && strcmp(childName, name) == 0)
            return m_children[i];
    }
    return NULL;
}

CScriptNode* CScriptNode::GetFirstChild()
{
    m_cursor = 0;
    return m_childCount ? m_children[0] : NULL;
}

CScriptNode* CScriptNode::GetNextChild()
{
    // The cursor stops one past the end, so further calls stay null.
    if (m_cursor < m_childCount)
        ++m_cursor;
    return m_cursor < m_childCount ? m_children[m_cursor] : NULL;
}

CScriptNode* CScriptNode::GetLastChild()
{
    if (!m_childCount)
        return NULL;
    // Moving the cursor here lets GetPrevChild continue from the last child.
    m_cursor = m_childCount - 1;
    return m_children[m_cursor];
}

CScriptNode* CScriptNode::GetPrevChild()
{
    if (m_cursor == 0)
        return NULL;
    // After a forward walk has run off the end the cursor equals the count, so with 3 children it
    // steps from 3 to 2 and the last child is returned.
    --m_cursor;
    return m_cursor < m_childCount ? m_children[m_cursor] : NULL;
}
