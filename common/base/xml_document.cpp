/*
 * Puts a C-style interface of handles and error codes over TinyXML's node tree. Text from memory
 * or a file first passes XmlCheckReferences, then TinyXML, and then Accept, which either hands the
 * finished tree out or deletes it. The handles are plain node addresses, so a function first asks
 * the node for the kind it needs and then works on the live tree. Functions that build or change
 * the tree catch std::bad_alloc from TinyXML, undo what was half done and answer CL_ERR_NO_MEMORY.
 * The white-space setting is shared by the whole process and must be chosen before a parse.
 */
#include "common/base/xml_document.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include <tinyxml.h>

#include "common/base/bounded_strings.h"
#include "common/base/memory.h"
#include "common/base/xml_references.h"

namespace {

// A handle is a TiXmlNode address and must be cast back as exactly that type. Documents and
// elements reach AsHandle through the implicit conversion to the base class, so the round trip
// stays correct whatever the class layout.
TiXmlNode* AsNode(XmlNode handle) { return reinterpret_cast<TiXmlNode*>(handle); }
XmlNode AsHandle(TiXmlNode* node) { return reinterpret_cast<XmlNode>(node); }

// ToElement answers null for a node of another kind, so a single null test in the caller covers
// both a null handle and a wrong one.
TiXmlElement* AsElement(XmlNode handle) { return handle ? AsNode(handle)->ToElement() : nullptr; }
TiXmlDocument* AsDocument(XmlNode handle) { return handle ? AsNode(handle)->ToDocument() : nullptr; }

// One table serves both directions, id to text and text to id. Its order is not that of the ids:
// XML_ENC_GB18030 is 2 but stands at index 3, so entries are found by comparing, not by indexing
// with the id.
struct EncodingName { XmlEncodingId id; const char* text; };
/* XmlGetEncoding compares in this order too. */
const EncodingName kEncodings[] = {
    {XML_ENC_UTF8, "utf-8"},
    {XML_ENC_GBK, "gbk"},
    {XML_ENC_GB2312, "gb2312"},
    {XML_ENC_GB18030, "GB18030"},
};

/* TinyXML accepts text that holds no element at all (an empty document, a
 * lone declaration, a text cut off inside its declaration) without an
 * error; such text is no document to hand out. */
ClErrorCode Accept(TiXmlDocument* doc, XmlDocument* out)
{
    // TinyXML records a parse error in the document instead of throwing it. This function takes
    // ownership: after a failure doc is deleted and the caller must not touch it again.
    if (doc->Error() || !doc->RootElement()) {
        delete doc;
        return CL_ERR_XML_PARSE;
    }
    *out = AsHandle(doc);
    return CL_OK;
}

/* text is NUL-terminated. */
ClErrorCode ParseText(const char* text, XmlDocument* out)
{
    // Checked before the document is allocated, so a refusal has nothing to release.
    if (XmlCheckReferences(text) != CL_OK)
        return CL_ERR_XML_PARSE;
    TiXmlDocument* doc = new (std::nothrow) TiXmlDocument();
    if (!doc)
        return CL_ERR_NO_MEMORY;
    try {
        doc->Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
    } catch (const std::bad_alloc&) {
        // Deleting the document also frees the nodes that were linked before memory ran out.
        delete doc;
        return CL_ERR_NO_MEMORY;
    }
    return Accept(doc, out);
}

/* The whole file, NUL-terminated, in a MemAlloc block. */
ClErrorCode ReadWholeFile(FILE* fp, char** out)
{
    if (fseek(fp, 0, SEEK_END) != 0)
        return CL_ERR_XML_PARSE;
    long length = ftell(fp);
    // The upper limit keeps length + 1 from wrapping to 0 in 32 bits; ftell reports its own
    // failure as a negative value.
    if (length < 0 || static_cast<unsigned long>(length) >= 0xFFFFFFFFul || fseek(fp, 0, SEEK_SET) != 0)
        return CL_ERR_XML_PARSE;
    char* data = nullptr;
    if (MemAlloc(&data, nullptr, static_cast<uint32_t>(length) + 1) != CL_OK)
        return CL_ERR_NO_MEMORY;
    // A short read counts as a failure, so a partly read file is not checked as if it were whole.
    // Only length bytes are filled here; the terminator is the extra last byte as MemAlloc left
    // it.
    if (fread(data, 1, static_cast<size_t>(length), fp) != static_cast<size_t>(length)) {
        MemFree(&data);
        return CL_ERR_XML_PARSE;
    }
    *out = data;
    return CL_OK;
}

}

ClErrorCode XmlSetCondenseWhiteSpace(int value)
{
    TiXmlBase::SetCondenseWhiteSpace(value == 1);
    return CL_OK;
}

ClErrorCode XmlGetCondenseWhiteSpace(int* value)
{
    if (!value)
        return CL_ERR_INVALID_PARAM;
    *value = TiXmlBase::IsWhiteSpaceCondensed() ? 1 : 0;
    return CL_OK;
}

ClErrorCode XmlParseBuffer(const char* text, uint32_t size, XmlDocument* out)
{
    if (!text || !out)
        return CL_ERR_INVALID_PARAM;
    *out = nullptr;
    // Five bytes holding a four-character text and its NUL are parsed in place; the same four
    // characters with size 4 go through a five-byte copy.
    if (size == 0 || text[size - 1] == '\0')
        return ParseText(text, out);

    /* The range is not terminated: parse a terminated copy. */
    if (size == 0xFFFFFFFFu)
        return CL_ERR_NO_MEMORY;
    char* copy = nullptr;
    if (MemAlloc(&copy, nullptr, size + 1) != CL_OK)
        return CL_ERR_NO_MEMORY;
    memcpy(copy, text, size);
    ClErrorCode rc = ParseText(copy, out);
    // The copy can go as soon as the parse ends, because TinyXML keeps its own strings in the
    // nodes.
    MemFree(&copy);
    return rc;
}

ClErrorCode XmlLoadFile(const char* path, XmlDocument* out)
{
    if (!path || !*path || !out)
        return CL_ERR_INVALID_PARAM;
    *out = nullptr;
    FILE* fp = fopen(path, "rb");
    if (!fp)
        return CL_ERR_XML_PARSE;

    /* The references are checked on the raw bytes; TinyXML then reads the
     * file itself so that its line-break handling of files applies. */
    char* data = nullptr;
    ClErrorCode rc = ReadWholeFile(fp, &data);
    // The raw bytes serve the reference check alone and are freed before the tree is built, so the
    // two do not occupy memory together.
    if (rc == CL_OK) {
        rc = XmlCheckReferences(data) == CL_OK ? CL_OK : CL_ERR_XML_PARSE;
        MemFree(&data);
    }
    TiXmlDocument* doc = nullptr;
    // ReadWholeFile leaves the position at the end of the file, so it is taken back to the start
    // before TinyXML reads.
    if (rc == CL_OK && fseek(fp, 0, SEEK_SET) != 0)
        rc = CL_ERR_XML_PARSE;
    if (rc == CL_OK) {
        doc = new (std::nothrow) TiXmlDocument();
        if (!doc)
            rc = CL_ERR_NO_MEMORY;
    }
    if (rc == CL_OK) {
        try {
            // The result of LoadFile is not looked at here, since Accept asks the document itself
            // for an error.
            doc->LoadFile(fp, TIXML_DEFAULT_ENCODING);
        } catch (const std::bad_alloc&) {
            // From here on rc alone tells that the document is gone: doc still holds the deleted
            // address, and the test of rc below keeps it away from Accept.
            delete doc;
            rc = CL_ERR_NO_MEMORY;
        }
        if (rc == CL_OK)
            rc = Accept(doc, out);
    }
    fclose(fp);
    return rc;
}

ClErrorCode XmlFreeDocument(XmlDocument document)
{
    // An element handle gives null here and is refused, so a node inside a tree cannot be deleted
    // while its parent still links to it.
    TiXmlDocument* doc = AsDocument(document);
    if (!doc)
        return CL_ERR_INVALID_PARAM;
    delete doc;
    return CL_OK;
}

ClErrorCode XmlGetEncoding(XmlNode node, XmlEncodingId* out)
{
    if (!node || !out)
        return CL_ERR_INVALID_PARAM;
    // GetDocument starts at the node itself and climbs through the parents, so the document handle
    // works here as well as an element's.
    TiXmlDocument* doc = AsNode(node)->GetDocument();
    if (!doc)
        return CL_ERR_INVALID_PARAM;
    // The declaration counts only in first place; a comment standing before it leads to
    // CL_ERR_BAD_DATA.
    TiXmlNode* first = doc->FirstChild();
    TiXmlDeclaration* decl = first ? first->ToDeclaration() : nullptr;
    if (!decl)
        return CL_ERR_BAD_DATA;
    *out = XML_ENC_UNKNOWN;
    for (const EncodingName& e : kEncodings) {
        if (StrCompareNoCaseA(decl->Encoding(), e.text) == 0) {
            *out = e.id;
            break;
        }
    }
    return CL_OK;
}

const char* XmlEncodingName(XmlEncodingId id)
{
    for (const EncodingName& e : kEncodings)
        if (e.id == id)
            return e.text;
    return nullptr;
}

ClErrorCode XmlGetChildElements(XmlNode node, XmlNode* elements, uint32_t* count)
{
    if (!node || !count)
        return CL_ERR_INVALID_PARAM;
    TiXmlNode* parent = AsNode(node);
    uint32_t n = 0;
    // Counting comes first so that a too small array is refused before anything is written. With
    // three child elements, *count of 2 fails and leaves the array alone, while 5 succeeds and
    // becomes 3.
    for (TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement())
        ++n;
    if (!elements) {
        *count = n;
        return CL_OK;
    }
    if (*count < n)
        return CL_ERR_BUFFER_TOO_SMALL;
    uint32_t i = 0;
    for (TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement())
        elements[i++] = AsHandle(e);
    *count = n;
    return CL_OK;
}

ClErrorCode XmlFindChild(XmlNode node, const char* name, XmlNode* out)
{
    if (!node || !name || !out)
        return CL_ERR_INVALID_PARAM;
    *out = AsHandle(AsNode(node)->FirstChildElement(name));
    return CL_OK;
}

ClErrorCode XmlGetName(XmlNode node, const char** out)
{
    TiXmlElement* e = AsElement(node);
    if (!e || !out)
        return CL_ERR_INVALID_PARAM;
    *out = e->Value();
    return CL_OK;
}

ClErrorCode XmlGetText(XmlNode node, const char** out)
{
    TiXmlElement* e = AsElement(node);
    if (!e || !out)
        return CL_ERR_INVALID_PARAM;
    // Only the first child is looked at: a text followed by an element is found, a text behind an
    // element is not.
    TiXmlNode* first = e->FirstChild();
    *out = first && first->ToText() ? first->Value() : nullptr;
    return CL_OK;
}

ClErrorCode XmlGetAttributes(XmlNode node, XmlAttributePair* pairs, uint32_t* count)
{
    TiXmlElement* e = AsElement(node);
    if (!e || !count)
        return CL_ERR_INVALID_PARAM;
    uint32_t n = 0;
    for (TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        ++n;
    if (!pairs) {
        *count = n;
        return CL_OK;
    }
    if (*count < n)
        return CL_ERR_BUFFER_TOO_SMALL;
    uint32_t i = 0;
    for (TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next(), ++i) {
        // The pairs point into the attributes and copy nothing, so changing an attribute can
        // invalidate a pair taken earlier.
        pairs[i].name = a->Name();
        pairs[i].value = a->Value();
    }
    *count = n;
    return CL_OK;
}

ClErrorCode XmlGetAttribute(XmlNode node, const char* name, const char** out)
{
    TiXmlElement* e = AsElement(node);
    if (!e || !name || !out)
        return CL_ERR_INVALID_PARAM;
    *out = e->Attribute(name);
    // An attribute that exists with an empty value is still a hit, since TinyXML answers null only
    // for a missing one.
    return *out ? CL_OK : CL_ERR_XML_NO_ATTRIBUTE;
}

ClErrorCode XmlCreateDocument(XmlEncodingId id, XmlDocument* out)
{
    /* An encoding the table does not know is left out of the declaration
     * rather than written as a made-up name. */
    const char* encoding = id == XML_ENC_UNKNOWN ? "" : XmlEncodingName(id);
    if (!out || !encoding)
        return CL_ERR_INVALID_PARAM;
    *out = nullptr;
    TiXmlDocument* doc = new (std::nothrow) TiXmlDocument();
    if (!doc)
        return CL_ERR_NO_MEMORY;
    try {
        // LinkEndChild takes ownership, so deleting the document later frees the declaration. It
        // is linked while the document is empty, which makes it the first child that
        // XmlGetEncoding expects.
        doc->LinkEndChild(new TiXmlDeclaration("1.0", encoding, ""));
    } catch (const std::bad_alloc&) {
        delete doc;
        return CL_ERR_NO_MEMORY;
    }
    *out = AsHandle(doc);
    return CL_OK;
}

ClErrorCode XmlAddElement(XmlNode parent, const char* name, const char* text, XmlNode* out)
{
    if (!parent || !name || !*name)
        return CL_ERR_INVALID_PARAM;
    TiXmlNode* p = AsNode(parent);
    if (!p->ToDocument() && !p->ToElement())
        return CL_ERR_INVALID_PARAM;
    // The element is completed before it is linked, so a failure leaves the parent unchanged. When
    // the element's own construction throws, e is still null and the delete does nothing.
    TiXmlElement* e = nullptr;
    try {
        e = new TiXmlElement(name);
        if (text)
            e->LinkEndChild(new TiXmlText(text));
    } catch (const std::bad_alloc&) {
        delete e;
        return CL_ERR_NO_MEMORY;
    }
    // Ownership passes to the parent here; the caller's handle is just a reference into the tree.
    p->LinkEndChild(e);
    if (out)
        *out = AsHandle(e);
    return CL_OK;
}

ClErrorCode XmlSetText(XmlNode node, const char* text)
{
    TiXmlElement* e = AsElement(node);
    if (!e || !text)
        return CL_ERR_INVALID_PARAM;
    TiXmlText* current = nullptr;
    // The search runs past other kinds of children, so a text behind a child element is replaced
    // where it stands.
    for (TiXmlNode* c = e->FirstChild(); c && !current; c = c->NextSibling())
        current = c->ToText();
    try {
        if (current) {
            current->SetValue(text);
            /* A CDATA section cannot hold its own terminator. */
            if (current->CDATA() && strstr(text, "]]>"))
                current->SetCDATA(false);
        } else if (TiXmlNode* first = e->FirstChild()) {
            /* TinyXML inserts before a child only a clone of a node, and
             * leaks a clone whose text it cannot allocate. An empty text is
             * cloned in one allocation; the text is set afterwards. */
            TiXmlNode* added = e->InsertBeforeChild(first, TiXmlText(""));
            if (!added)
                return CL_ERR_NO_MEMORY;
            // The new node is already in the tree at this point, so it needs its own handler:
            // RemoveChild unlinks and deletes it, which restores the element.
            try {
                added->SetValue(text);
            } catch (const std::bad_alloc&) {
                e->RemoveChild(added);
                return CL_ERR_NO_MEMORY;
            }
        } else {
            e->LinkEndChild(new TiXmlText(text));
        }
    } catch (const std::bad_alloc&) {
        return CL_ERR_NO_MEMORY;
    }
    return CL_OK;
}

ClErrorCode XmlSetAttribute(XmlNode node, const char* name, const char* value)
{
    TiXmlElement* e = AsElement(node);
    if (!e || !name || !*name || !value)
        return CL_ERR_INVALID_PARAM;
    // Asked before the call, because after a failure an old attribute could not be told from a
    // half-made one, and an old one must not be removed.
    const bool existed = e->Attribute(name) != nullptr;
    try {
        e->SetAttribute(name, value);
    } catch (const std::bad_alloc&) {
        /* TinyXML links a new attribute before it names it and gives it its
         * value: take it out again under either name. */
        if (!existed) {
            e->RemoveAttribute(name);
            e->RemoveAttribute("");
        }
        return CL_ERR_NO_MEMORY;
    }
    return CL_OK;
}

ClErrorCode XmlSaveFile(XmlDocument document, const char* path)
{
    TiXmlDocument* doc = AsDocument(document);
    if (!doc || !path || !*path)
        return CL_ERR_INVALID_PARAM;
    /* Text mode, as TinyXML saves a file itself; opened here so that a
     * failed write or close is not reported as success. */
    FILE* fp = fopen(path, "w");
    if (!fp)
        return CL_ERR_FAILED;
    ClErrorCode rc = CL_OK;
    try {
        if (!doc->SaveFile(fp))
            rc = CL_ERR_FAILED;
    } catch (const std::bad_alloc&) {
        rc = CL_ERR_NO_MEMORY;
    }
    // The stream's error flag must be read before fclose, which ends the stream's life.
    if (ferror(fp))
        rc = CL_ERR_FAILED;
    // fclose writes out what is still buffered, so a full disk may show up only here. An earlier
    // error code is kept.
    if (fclose(fp) != 0 && rc == CL_OK)
        rc = CL_ERR_FAILED;
    return rc;
}

ClErrorCode XmlPrintToBuffer(XmlDocument document, char* buffer, uint32_t* length)
{
    TiXmlDocument* doc = AsDocument(document);
    if (!doc || !length)
        return CL_ERR_INVALID_PARAM;
    TiXmlPrinter printer;
    try {
        printer.SetIndent("    ");
        printer.SetLineBreak("\n");
        // This is TinyXML's visitor call, not the Accept function above. The whole document is
        // printed on each call, size queries included, so a change between query and copy can
        // change the needed length.
        doc->Accept(&printer);
    } catch (const std::bad_alloc&) {
        return CL_ERR_NO_MEMORY;
    }
    // Leaves room for the NUL: a larger size would make needed wrap in 32 bits.
    if (printer.Size() >= 0xFFFFFFFFu)
        return CL_ERR_NO_MEMORY;
    const uint32_t needed = static_cast<uint32_t>(printer.Size()) + 1;
    if (!buffer) {
        *length = needed;
        return CL_OK;
    }
    if (*length < needed)
        return CL_ERR_BUFFER_TOO_SMALL;
    // needed counts the terminator, so the copy brings the NUL of CStr along.
    memcpy(buffer, printer.CStr(), needed);
    *length = needed;
    return CL_OK;
}
