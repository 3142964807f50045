/*
 * Loading parses the script text and gathers its items into m_variables. Expansion replaces each
 * "$(name)" in a copy of that text from m_variables, parses the result and gathers it into
 * m_values, which the getters read. The built-in variables go into both lists, and loading
 * recreates both, so SetupVariables has to run after every load and before ExpandVariables. Each
 * expansion starts again from the untouched m_text, which is why it can be repeated after a change
 * of language. The Put functions write to the parsed document alone, beside its "Config" element,
 * so neither the getters nor the expansion see what they store.
 */
#include "setup/setup_script.h"

#include <shlobj.h>
#include <stdio.h>
#include <string.h>

#include "common/base/bounded_strings.h"
#include "common/base/file_stream.h"
#include "common/base/memory.h"
#include "common/base/os_wow64.h"
#include "setup/osutil/special_folder.h"
#include "setup/script_encoding.h"
#include "setup/script_node.h"
#include "setup/xml_escape.h"

namespace {

LanguageIndex SystemLanguage()
{
    LanguageIndex index = LANG_INDEX_DEFAULT;
    // The default is set again after a failure, whatever the call left in index.
    if (OsGetLanguageIndex(&index) != CL_OK)
        index = LANG_INDEX_DEFAULT;
    return index;
}

void FreeDocument(XmlDocument* document)
{
    // The handle is nulled after freeing because the other methods read a null document as "not
    // loaded" or "not expanded".
    if (*document) {
        XmlFreeDocument(*document);
        *document = NULL;
    }
}

// The child elements of node (at most max); CL_ERR_BAD_DATA beyond that.
ClErrorCode ChildElements(XmlNode node, XmlNode* list, uint32_t max, uint32_t* count)
{
    uint32_t n = 0;
    // With a null list the call only reports the count, so the limit is checked before anything is
    // written to the caller's array.
    ClErrorCode rc = XmlGetChildElements(node, NULL, &n);
    if (rc != CL_OK)
        return rc;
    if (n > max)
        return CL_ERR_BAD_DATA;
    *count = n;
    return n ? XmlGetChildElements(node, list, count) : CL_OK;
}

// Copies n bytes to dst + *used when they and a terminating zero still fit.
bool Put(char* dst, uint32_t size, uint32_t* used, const char* src, size_t n)
{
    // The first test keeps size - 1 - n from wrapping below zero. With size 10 and 4 bytes used, 5
    // more fit (4 <= 10 - 1 - 5) and 6 do not. The zero itself is not written here; ExpandPass
    // clears the whole buffer beforehand.
    if (n >= size || *used > size - 1 - n)
        return false;
    memcpy(dst + *used, src, n);
    *used += (uint32_t)n;
    return true;
}

}  // namespace

CSetupScript::CSetupScript()
    : m_text(NULL), m_textLength(0), m_document(NULL), m_expandedDocument(NULL), m_variables(NULL),
      m_values(NULL), m_encodingId(XML_ENC_UNKNOWN), m_language(SystemLanguage())
{
}

CSetupScript::~CSetupScript()
{
    Clear();
}

void CSetupScript::Clear()
{
    MemFree(&m_text);
    m_textLength = 0;
    FreeDocument(&m_document);
    FreeDocument(&m_expandedDocument);
    FreeDocument(&m_variables);
    FreeDocument(&m_values);
    m_encodingId = XML_ENC_UNKNOWN;
    // A language chosen with SetLanguage is lost here, and both load functions call Clear, so the
    // language has to be chosen after loading.
    m_language = SystemLanguage();
}

ClErrorCode CSetupScript::LoadFile(const wchar_t* path)
{
    if (!path || !*path)
        return CL_ERR_INVALID_PARAM;
    // The old script goes before the file is read, so a failed read leaves the object empty rather
    // than with its former content.
    Clear();
    uint8_t* data = NULL;
    uint32_t length = 0;
    ClErrorCode rc = FileReadAllW(path, &data, &length);
    if (rc != CL_OK)
        return rc;
    uint32_t skip = 0;
    if (length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        skip = 3;
    else if (length >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        skip = 2;
    // For a 10-byte file that starts with EF BB BF, 8 bytes move (7 of text and the zero) and the
    // length becomes 7.
    if (skip) {
        // FileReadAllW left one zero byte after the data; it moves along.
        memmove(data, data + skip, length - skip + 1);
        length -= skip;
    }
    // The buffer now belongs to the script and is released by Clear, also when Parse fails.
    m_text = (char*)data;
    m_textLength = length;
    return Parse();
}

ClErrorCode CSetupScript::LoadBuffer(const char* text, uint32_t length)
{
    // The largest length is refused because length + 1 would wrap to 0 in the allocation below.
    if (!text || length == 0xFFFFFFFFu)
        return CL_ERR_INVALID_PARAM;
    // This frees m_text and the documents before the copy, so text must not point into this
    // script's own data.
    Clear();
    ClErrorCode rc = MemAlloc(&m_text, NULL, length + 1);
    if (rc != CL_OK)
        return rc;
    memcpy(m_text, text, length);
    m_textLength = length;
    return Parse();
}

const char* CSetupScript::GetLanguageCode() const
{
    if (m_language == LANG_INDEX_ZH_CN)
        return "zh_cn";
    if (m_language == LANG_INDEX_ZH_OTHER)
        return "zh_tw";
    return "en_us";
}

UINT CSetupScript::GetCodePage() const
{
    return EncodingToCodePage(m_encodingId);
}

// A lookup that succeeds but leaves item null means "absent" and leads to a new element; a lookup
// that fails is returned as an error. A null document is refused, which is what callers get before
// a script has been parsed.
ClErrorCode CSetupScript::SetItem(XmlDocument document, const char* name, const char* text)
{
    if (!document || !name || !*name)
        return CL_ERR_INVALID_PARAM;
    XmlNode item = NULL;
    ClErrorCode rc = XmlFindChild(document, name, &item);
    if (rc != CL_OK)
        return rc;
    if (item)
        return XmlSetText(item, text ? text : "");
    return XmlAddElement(document, name, text, NULL);
}

// Callers rely on the difference between null and "": ExpandPass inserts nothing for an empty
// variable but fails for an absent one, and GetBool uses its default only for an absent item.
const char* CSetupScript::FindItemText(XmlDocument document, const char* name)
{
    XmlNode item = NULL;
    if (!document || !name || XmlFindChild(document, name, &item) != CL_OK || !item)
        return NULL;
    const char* text = NULL;
    if (XmlGetText(item, &text) != CL_OK || !text)
        return "";
    return text;
}

// Copies the items of the four known sections into target as a flat list of name and text; other
// children of "Config", such as "Action", are passed over. A section or item whose name cannot be
// read is skipped, while a failure to write to target ends the walk with its error. An empty
// "Config" is a success that adds nothing.
ClErrorCode CSetupScript::CollectItems(XmlDocument source, XmlDocument target, BOOL replace)
{
    XmlNode config = NULL;
    ClErrorCode rc = XmlFindChild(source, "Config", &config);
    if (rc != CL_OK)
        return rc;
    if (!config)
        return CL_ERR_BAD_DATA;
    uint32_t sectionCount = 0;
    rc = XmlGetChildElements(config, NULL, &sectionCount);
    if (rc != CL_OK || sectionCount == 0)
        return rc;
    XmlNode* sections = new XmlNode[sectionCount];
    rc = XmlGetChildElements(config, sections, &sectionCount);
    const char* code = GetLanguageCode();
    // The loops end through rc instead of returning, so that both arrays reach their delete[].
    for (uint32_t s = 0; rc == CL_OK && s < sectionCount; ++s) {
        const char* section = NULL;
        if (XmlGetName(sections[s], &section) != CL_OK || !section)
            continue;
        bool plain = strcmp(section, "SetupInfo") == 0 || strcmp(section, "CustomInfo") == 0;
        bool localized = strcmp(section, "CustomString") == 0 || strcmp(section, "ActionDescString") == 0;
        if (!plain && !localized)
            continue;
        uint32_t itemCount = 0;
        if (XmlGetChildElements(sections[s], NULL, &itemCount) != CL_OK || itemCount == 0)
            continue;
        XmlNode* items = new XmlNode[itemCount];
        rc = XmlGetChildElements(sections[s], items, &itemCount);
        for (uint32_t i = 0; rc == CL_OK && i < itemCount; ++i) {
            const char* name = NULL;
            if (XmlGetName(items[i], &name) != CL_OK || !name)
                continue;
            XmlNode source = items[i];
            if (localized) {
                // The item's child of the current language, when it has one.
                source = NULL;
                // The result is not tested because source stays null when nothing is found. An
                // item without a child for the current language is left out of target altogether,
                // so a reference to it counts as an unknown variable.
                XmlFindChild(items[i], code, &source);
                if (!source)
                    continue;
            }
            const char* text = NULL;
            XmlGetText(source, &text);
            // Appending keeps duplicates, and since lookups take the first match, items <a>1</a>
            // and <a>2</a> give 1 in m_variables. Replacing overwrites the first element, so the
            // same pair gives 2 in m_values. Replacing is also needed because ExpandVariables
            // fills m_values twice and must not leave the raw texts in front of the expanded ones.
            rc = replace ? SetItem(target, name, text) : XmlAddElement(target, name, text, NULL);
        }
        delete[] items;
    }
    delete[] sections;
    return rc;
}

// Leaves m_values empty: until SetupVariables or ExpandVariables has run, the getters find no
// item.
ClErrorCode CSetupScript::Parse()
{
    if (!m_text)
        return CL_ERR_BAD_DATA;
    FreeDocument(&m_document);
    FreeDocument(&m_expandedDocument);
    FreeDocument(&m_variables);
    FreeDocument(&m_values);
    ClErrorCode rc = XmlParseBuffer(m_text, m_textLength, &m_document);
    if (rc != CL_OK)
        return rc;
    // The encoding has to be known before the two lists are created, since they are made with it
    // and take over texts in the script's code page without conversion.
    rc = XmlGetEncoding(m_document, &m_encodingId);
    if (rc != CL_OK)
        return rc;
    rc = XmlCreateDocument(m_encodingId, &m_variables);
    if (rc == CL_OK)
        rc = XmlCreateDocument(m_encodingId, &m_values);
    if (rc != CL_OK)
        return rc;
    return CollectItems(m_document, m_variables, FALSE);
}

// Empty text is answered before the conversion and counts as a success. The converted buffer is
// released with delete[], unlike the MemAlloc buffers elsewhere in this class, which go through
// MemFree.
BOOL CSetupScript::ToScriptText(const std::wstring& text, std::string& out) const
{
    out.clear();
    if (text.empty())
        return TRUE;
    char* converted = NULL;
    if (!WideToMultiByteAlloc(text.c_str(), (int32_t)GetCodePage(), &converted))
        return FALSE;
    out = converted;
    delete[] converted;
    return TRUE;
}

BOOL CSetupScript::DefineBuiltin(const char* name, const std::wstring& value)
{
    std::string text;
    if (!ToScriptText(value, text))
        return FALSE;
    // The first list feeds the "$(name)" references and the second the getters; a built-in missing
    // from either would work in only one of the two ways.
    return SetItem(m_variables, name, text.c_str()) == CL_OK && SetItem(m_values, name, text.c_str()) == CL_OK;
}

BOOL CSetupScript::DefineFolder(const char* name, int csidl, const wchar_t* what, const wchar_t* by)
{
    wchar_t path[MAX_PATH];
    if (GetSpecialFolder(csidl, path, MAX_PATH) != CL_OK)
        return FALSE;
    // The replacement corrects the folder name for the view wanted: for "sys32",
    // "C:\Windows\System32" becomes "C:\Windows\SysWow64". The second replacement does the same
    // for the spelling "system32".
    std::wstring folder(path);
    if (what && by)
        WStringReplaceAll(folder, what, by);
    // The 32-bit system folder is spelt either way.
    if (csidl == CSIDL_SYSTEMX86 && what && by)
        WStringReplaceAll(folder, L"system32", by);
    return DefineBuiltin(name, folder);
}

BOOL CSetupScript::SetupVariables(const wchar_t* packageFolder)
{
    // Both lists exist only after Parse has created them, so a call before loading fails here.
    if (!packageFolder || !*packageFolder || !m_variables || !m_values)
        return FALSE;
    BOOL ok;
    if (OsIs64Bit()) {
        // A 32-bit program sees the 32-bit folders unless redirection is off.
        OsSetFsRedirection(1);
        // Plain "pf" and "sys" mean the 32-bit folders. A 32-bit process is given "C:\Program
        // Files (x86)" even for CSIDL_PROGRAM_FILES, hence the replacement that makes "pf64" come
        // out as "C:\Program Files". The result is kept in ok instead of returned, so that the
        // redirection call after the chain is made even when a folder fails.
        ok = DefineFolder("pf32", CSIDL_PROGRAM_FILESX86) && DefineFolder("pf", CSIDL_PROGRAM_FILESX86) &&
             DefineFolder("pf64", CSIDL_PROGRAM_FILES, L"Program Files (x86)", L"Program Files") &&
             DefineFolder("sys32", CSIDL_SYSTEMX86, L"System32", L"SysWow64") &&
             DefineFolder("sys", CSIDL_SYSTEMX86, L"System32", L"SysWow64") &&
             DefineFolder("sys64", CSIDL_SYSTEM, L"SysWow64", L"System32");
        OsSetFsRedirection(0);
    } else {
        // With a single set of folders, the 32-bit and 64-bit names are all defined alike, so a
        // script that uses "pf64" or "sys64" still expands.
        ok = DefineFolder("pf32", CSIDL_PROGRAM_FILES) && DefineFolder("pf", CSIDL_PROGRAM_FILES) &&
             DefineFolder("pf64", CSIDL_PROGRAM_FILES) && DefineFolder("sys32", CSIDL_SYSTEM) &&
             DefineFolder("sys", CSIDL_SYSTEM) && DefineFolder("sys64", CSIDL_SYSTEM);
    }
    if (!ok)
        return FALSE;
    if (!DefineFolder("win", CSIDL_WINDOWS) || !DefineFolder("userappdata", CSIDL_APPDATA) ||
        !DefineFolder("commonappdata", CSIDL_COMMON_APPDATA))
        return FALSE;

    wchar_t path[MAX_PATH];
    if (GetSpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY, path, MAX_PATH) != CL_OK)
        return FALSE;
    MultiCodeString common(path, CP_UTF8);
    // The parent of the common desktop is used: "C:\Users\Public\Desktop" gives
    // "C:\Users\Public\", with the closing backslash that ParentFolder keeps.
    if (!ParentFolder(common) || !DefineBuiltin("usercommon", common.GetWide()))
        return FALSE;

    if (!DefineFolder("userprograms", CSIDL_PROGRAMS) || !DefineFolder("commonprograms", CSIDL_COMMON_PROGRAMS) ||
        !DefineBuiltin("srcroot", packageFolder) || !DefineFolder("userdesktop", CSIDL_DESKTOP) ||
        !DefineFolder("commondesktop", CSIDL_COMMON_DESKTOPDIRECTORY))
        return FALSE;
    if (GetProgramPath(path, MAX_PATH) != CL_OK || !DefineBuiltin("srcexe", path))
        return FALSE;
    // The value is the language index as a decimal number, not the code that names the localized
    // children. SetLanguage writes it in the same form.
    return DefineBuiltin("language", std::to_wstring(m_language));
}

// "C:\a\b" and "C:\a\b\" both give "C:\a\". A drive root fails, because "C:\" is first cut to
// "C:", which has no backslash left. On failure path keeps its value.
BOOL CSetupScript::ParentFolder(MultiCodeString& path)
{
    std::wstring p = path.GetWide();
    if (p.empty() || p.size() >= MAX_PATH)
        return FALSE;
    if (p.back() == L'\\')
        p.pop_back();
    size_t slash = p.rfind(L'\\');
    if (slash == std::wstring::npos)
        return FALSE;
    p.resize(slash + 1);
    path.AssignWide(p.c_str());
    return TRUE;
}

// Copies the text up to each reference, then the variable's value, and goes on behind the closing
// bracket. An inserted value is not searched in the same pass; references inside it are left for
// the next one. src and dst must be different buffers, since dst is cleared first.
ClErrorCode CSetupScript::ExpandPass(const char* src, char* dst, uint32_t size)
{
    memset(dst, 0, size);
    uint32_t used = 0;
    const char* pos = src;
    for (;;) {
        const char* ref = strstr(pos, "$(");
        if (!ref)
            break;
        if (!Put(dst, size, &used, pos, ref - pos))
            return CL_ERR_BUFFER_TOO_SMALL;
        const char* name = ref + 2;
        // The first ")" ends the name, so references cannot be built from one another: "$(a$(b))"
        // looks up "a$(b" and fails.
        const char* close = strchr(name, ')');
        if (!close)
            return CL_ERR_BAD_DATA;
        size_t nameLength = close - name;
        // The limit leaves room for the zero: 127 characters are the longest name that fits
        // nameText.
        if (nameLength >= SCRIPT_MAX_NAME)
            return CL_ERR_BAD_DATA;
        char nameText[SCRIPT_MAX_NAME];
        memcpy(nameText, name, nameLength);
        nameText[nameLength] = 0;
        // An empty name, as in "$()", is treated like an unknown variable.
        const char* value = nameLength ? FindItemText(m_variables, nameText) : NULL;
        if (!value)
            return CL_ERR_BAD_DATA;
        // FindItemText returns plain text, but it is pasted into XML that will be parsed again. A
        // value "A&B" inserted as it stands would make the expanded script unreadable.
        char* escaped = XmlEscape(value);
        if (!escaped)
            return CL_ERR_NO_MEMORY;
        bool fits = Put(dst, size, &used, escaped, strlen(escaped));
        // Freed before fits is tested, so the early return does not leak it.
        MemFree(&escaped);
        if (!fits)
            return CL_ERR_BUFFER_TOO_SMALL;
        pos = close + 1;
    }
    // Copies what follows the last reference, or the whole text when there was none.
    if (!Put(dst, size, &used, pos, strlen(pos)))
        return CL_ERR_BUFFER_TOO_SMALL;
    return CL_OK;
}

ClErrorCode CSetupScript::ExpandVariables()
{
    FreeDocument(&m_expandedDocument);
    if (!m_text || m_textLength == 0 || !m_document || !m_variables || !m_values)
        return CL_ERR_BAD_DATA;
    // Beyond this length the doubled size below no longer fits 32 bits: 0x80000000 * 2 would give
    // 0.
    if (m_textLength > 0x7FFFFFFFu)
        return CL_ERR_BAD_LENGTH;
    // The raw texts go in first and are overwritten once the expansion succeeds. If it fails with
    // a reference error, the getters return these raw texts with their "$(name)" still in them.
    ClErrorCode rc = CollectItems(m_document, m_values, TRUE);
    if (rc != CL_OK)
        return rc;

    // A 1000-byte script gets two buffers of 2000 bytes, so each pass may produce up to 1999
    // bytes. The empty text refused above would have no room even for its zero.
    uint32_t size = 2 * m_textLength;
    char* buffers[2] = {NULL, NULL};
    rc = MemAlloc(&buffers[0], NULL, size);
    if (rc == CL_OK)
        rc = MemAlloc(&buffers[1], NULL, size);
    if (rc == CL_OK) {
        // The loaded text stops at its first zero, as the parser reads it.
        StrCopyA(buffers[0], size, m_text);
        // src is the index of the buffer with the newest text. Each pass reads it, writes the
        // other one and swaps them, so two buffers serve for all passes.
        int src = 0;
        // If a is "$(b)" and b is "x", the first pass turns "$(a)" into "$(b)", the second gives
        // "x", and the search then ends the loop.
        for (int pass = 0; rc == CL_OK && strstr(buffers[src], "$("); ++pass) {
            // Reached only while a reference is left, so a text that is finished by the 32nd pass
            // is still accepted.
            if (pass == SCRIPT_MAX_PASSES) {
                rc = CL_ERR_BAD_DATA;
                break;
            }
            rc = ExpandPass(buffers[src], buffers[1 - src], size);
            src = 1 - src;
        }
        if (rc == CL_OK)
            rc = XmlParseBuffer(buffers[src], 0, &m_expandedDocument);
        if (rc == CL_OK) {
            // The encoding is read only to see that the expanded text still has one; m_encodingId
            // stays as Parse set it.
            XmlEncodingId id;
            rc = XmlGetEncoding(m_expandedDocument, &id);
        }
        if (rc == CL_OK)
            rc = CollectItems(m_expandedDocument, m_values, TRUE);
        // Without this a failed run could leave a document for FindConfigNode to search; null
        // makes it find nothing.
        if (rc != CL_OK)
            FreeDocument(&m_expandedDocument);
    }
    MemFree(&buffers[0]);
    MemFree(&buffers[1]);
    return rc;
}

ClErrorCode CSetupScript::GetString(const char* name, MultiCodeString& out)
{
    const char* text = FindItemText(m_values, name);
    if (!text)
        return CL_ERR_NOT_FOUND;
    // The text is handed over with the script's own code page, since the bytes in m_values were
    // never converted.
    MultiCodeString converted(text, (int32_t)GetCodePage(), CP_UTF8);
    out.Assign(converted);
    return CL_OK;
}

int CSetupScript::GetInt(const char* name, int def)
{
    return ScriptTextToInt(FindItemText(m_values, name), def);
}

BOOL CSetupScript::GetBool(const char* name, BOOL def)
{
    const char* text = FindItemText(m_values, name);
    if (!text)
        return def;
    // The comparison is exact, so "True", "1" and an empty item are all FALSE, even when def is
    // TRUE.
    return strcmp(text, "true") == 0 ? TRUE : FALSE;
}

ClErrorCode CSetupScript::GetLocalizedString(const char* name, MultiCodeString& out)
{
    if (!m_values)
        return CL_ERR_BAD_DATA;
    XmlNode item = NULL;
    ClErrorCode rc = XmlFindChild(m_values, name, &item);
    if (rc != CL_OK)
        return rc;
    if (!item)
        return CL_ERR_NOT_FOUND;
    XmlNode child = NULL;
    rc = XmlFindChild(item, GetLanguageCode(), &child);
    if (rc != CL_OK)
        return rc;
    if (!child)
        return CL_ERR_NOT_FOUND;
    const char* text = NULL;
    rc = XmlGetText(child, &text);
    if (rc != CL_OK)
        return rc;
    MultiCodeString converted(text, (int32_t)GetCodePage(), CP_UTF8);
    out.Assign(converted);
    return CL_OK;
}

ClErrorCode CSetupScript::SetLanguage(int languageIndex)
{
    // Set before the expansion because CollectItems picks the localized texts by it. It stays
    // changed when a later step fails. The index is not checked here; values without a code of
    // their own read the "en_us" texts.
    m_language = (LanguageIndex)languageIndex;
    char text[16];
    StrPrintfA(text, sizeof(text), "%u", (unsigned)m_language);
    ClErrorCode rc = SetItem(m_variables, "language", text);
    if (rc == CL_OK)
        rc = SetItem(m_values, "language", text);
    if (rc != CL_OK)
        return rc;
    return ExpandVariables();
}

CScriptNode* CSetupScript::FindConfigNode(const char* element, const char* nameAttribute)
{
    if (!m_expandedDocument || !element)
        return NULL;
    XmlNode config = NULL;
    if (XmlFindChild(m_expandedDocument, "Config", &config) != CL_OK || !config)
        return NULL;
    XmlNode children[SCRIPT_MAX_CONFIG_CHILDREN];
    uint32_t count = 0;
    // The array has a fixed size, so a "Config" with too many children gives null instead of a
    // search through only some of them.
    if (ChildElements(config, children, SCRIPT_MAX_CONFIG_CHILDREN, &count) != CL_OK)
        return NULL;
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = NULL;
        if (XmlGetName(children[i], &name) != CL_OK || !name || strcmp(name, element) != 0)
            continue;
        if (nameAttribute) {
            const char* value = NULL;
            // An element without a "name" attribute does not match when one was asked for.
            if (XmlGetAttribute(children[i], "name", &value) != CL_OK || !value || strcmp(value, nameAttribute) != 0)
                continue;
        }
        return new CScriptNode(children[i], m_encodingId, m_language, NULL);
    }
    return NULL;
}

// A null text is stored as an empty one. Before a script is loaded there is no document, and
// SetItem returns CL_ERR_INVALID_PARAM.
ClErrorCode CSetupScript::PutString(const char* name, const wchar_t* text)
{
    std::string converted;
    if (!ToScriptText(text ? text : L"", converted))
        return CL_ERR_BAD_DATA;
    return SetItem(m_document, name, converted.c_str());
}

ClErrorCode CSetupScript::PutUInt(const char* name, uint32_t value)
{
    // Large enough for 4294967295, which takes ten digits and a zero.
    char text[16];
    StrPrintfA(text, sizeof(text), "%u", (unsigned)value);
    return SetItem(m_document, name, text);
}

ClErrorCode CSetupScript::PutBool(const char* name, BOOL value)
{
    return SetItem(m_document, name, value ? "true" : "false");
}
