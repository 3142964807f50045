// Escaping of a variable's value for insertion into XML text.
#ifndef SETUP_XML_ESCAPE_H
#define SETUP_XML_ESCAPE_H

// A new MemAlloc text (release with MemFree) in which '"', '\'', '<', '>'
// and '&' are written as entities. An '&' that already begins "&amp;",
// "&lt;", "&gt;", "&quot;" or "&apos;" is kept as it is, so a value that
// holds entities is not escaped twice. Null for a null text or when the
// allocation fails.
char* XmlEscape(const char* text);

#endif
