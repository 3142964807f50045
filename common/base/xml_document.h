/* The library's XML interface: documents parsed from memory or a file, or
 * built in memory; walks over elements, names, texts and attributes; changes
 * of texts and attributes; output to a file or a caller buffer.
 *
 * A document handle and a node handle are the same kind of pointer. A
 * function that needs a document or an element asks the handle for that
 * kind and answers CL_ERR_INVALID_PARAM when it is of another kind. The
 * document owns all its nodes and every string handed out from them:
 * strings stay valid until their node is changed or the document is freed,
 * and the caller neither frees nor changes them.
 *
 * Texts are char strings in the document's own encoding; nothing here
 * converts character sets. Not thread-safe: one document must not be used
 * by two threads at once. */
#ifndef COMMON_BASE_XML_DOCUMENT_H
#define COMMON_BASE_XML_DOCUMENT_H

#include <stdint.h>
#include "common/base/error_codes.h"

typedef struct XmlHandle* XmlNode;
typedef XmlNode XmlDocument;

/* Encoding of a document's declaration. */
typedef int32_t XmlEncodingId;
#define XML_ENC_UTF8     0   /* "utf-8" */
#define XML_ENC_GBK      1   /* "gbk" */
#define XML_ENC_GB18030  2   /* "GB18030" */
#define XML_ENC_GB2312   3   /* "gb2312" */
#define XML_ENC_UNKNOWN  (-1) /* any other text, or none */

typedef struct XmlAttributePair {
    const char* name;
    const char* value;
} XmlAttributePair;

/* The parser's process-wide condense-white-space setting (on at start): on
 * for 1, off for any other value. It affects every later parse, so set it
 * before parsing starts. Set always answers 0. */
ClErrorCode XmlSetCondenseWhiteSpace(int value);
/* *value = 1 when on, else 0. */
ClErrorCode XmlGetCondenseWhiteSpace(int* value);

/* A new document from size bytes of text (size 0: the text is
 * NUL-terminated); parsing stops at the first NUL. A range whose last byte
 * is not NUL is parsed from a terminated copy. The encoding comes from a
 * UTF-8 byte-order mark, else from the declaration. *out is set to null
 * first. CL_ERR_XML_PARSE for text that is not an XML document: a parse
 * error, no element at all (empty or cut-off text), or an '&' that begins
 * no sound reference (see common/base/xml_references.h). CL_ERR_NO_MEMORY
 * when the copy or the document cannot be allocated. */
ClErrorCode XmlParseBuffer(const char* text, uint32_t size, XmlDocument* out);
/* As XmlParseBuffer, from a file (path in the ANSI code page).
 * CL_ERR_XML_PARSE also when the file cannot be read; CL_ERR_INVALID_PARAM
 * for an empty path. */
ClErrorCode XmlLoadFile(const char* path, XmlDocument* out);

/* Deletes the document with all its nodes. */
ClErrorCode XmlFreeDocument(XmlDocument document);

/* The encoding of the declaration of the node's document, compared without
 * regard to case with "utf-8", "gbk", "gb2312" and "gb18030"; any other
 * text, or none, gives XML_ENC_UNKNOWN with result 0. CL_ERR_BAD_DATA when
 * the document's first child is not a declaration (or it has none). */
ClErrorCode XmlGetEncoding(XmlNode node, XmlEncodingId* out);
/* The text written for an id ("utf-8", "gbk", "GB18030", "gb2312"); null
 * for any other id. */
const char* XmlEncodingName(XmlEncodingId id);

/* The child elements of a document or element in document order (other
 * kinds of children are skipped). A null array: *count = their number, 0.
 * *count below their number: CL_ERR_BUFFER_TOO_SMALL, *count unchanged.
 * Else the array is filled and *count set. */
ClErrorCode XmlGetChildElements(XmlNode node, XmlNode* elements, uint32_t* count);
/* The first child element whose name equals name (case-sensitive); null
 * with result 0 when there is none. Texts and other kinds never match, so
 * a text that reads like the name is not taken for the element. */
ClErrorCode XmlFindChild(XmlNode node, const char* name, XmlNode* out);

/* The element's name. */
ClErrorCode XmlGetName(XmlNode node, const char** out);
/* The element's text: that of its first child when that child is a text
 * (or CDATA section), else null with result 0. */
ClErrorCode XmlGetText(XmlNode node, const char** out);
/* The element's attributes in document order, counted in pairs, with the
 * rules of XmlGetChildElements. */
ClErrorCode XmlGetAttributes(XmlNode node, XmlAttributePair* pairs, uint32_t* count);
/* The value of the attribute of that name (case-sensitive); *out null and
 * CL_ERR_XML_NO_ATTRIBUTE when there is none. */
ClErrorCode XmlGetAttribute(XmlNode node, const char* name, const char** out);

/* A new document holding one declaration: version "1.0", the encoding text
 * of the id, empty standalone. XML_ENC_UNKNOWN writes the declaration
 * without an encoding; an id that is neither in the table nor
 * XML_ENC_UNKNOWN is CL_ERR_INVALID_PARAM. CL_ERR_NO_MEMORY when an
 * allocation fails (nothing is left allocated). */
ClErrorCode XmlCreateDocument(XmlEncodingId id, XmlDocument* out);
/* Appends a new element of that name (not empty) as the last child of a
 * document or element; with a text (optional) the element gets one text
 * child holding a copy of it. *out (optional) receives the element.
 * CL_ERR_NO_MEMORY when an allocation fails (nothing is left allocated). */
ClErrorCode XmlAddElement(XmlNode parent, const char* name, const char* text, XmlNode* out);
/* Sets the element's text: the first text child among its children gets
 * the text; without one, a new text child is put first (where XmlGetText
 * reads it). Child elements are never touched. A CDATA section that would
 * have to hold "]]>" becomes an ordinary text. CL_ERR_NO_MEMORY when the
 * text cannot be allocated (the element is unchanged). */
ClErrorCode XmlSetText(XmlNode node, const char* text);
/* Creates or replaces the element's attribute (name not empty). */
ClErrorCode XmlSetAttribute(XmlNode node, const char* name, const char* value);

/* Writes the document to the file (path in the ANSI code page) in the
 * parser's printed form. CL_ERR_FAILED when the file cannot be opened or
 * not all of it could be written. */
ClErrorCode XmlSaveFile(XmlDocument document, const char* path);
/* Prints the document, indent "    " per level, line break "\n". A null
 * buffer: *length = text length + 1, 0. *length below text length + 1:
 * CL_ERR_BUFFER_TOO_SMALL, *length unchanged. Else the text and a NUL are
 * written and *length = text length + 1. */
ClErrorCode XmlPrintToBuffer(XmlDocument document, char* buffer, uint32_t* length);

#endif
