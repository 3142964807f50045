/* Entity and character references of XML text, checked before parsing.
 *
 * The XML parser underneath drops an '&' that begins no reference it knows
 * ("R&D" comes out as "RD", "&foo;" as "foo;") and turns out-of-range
 * character references into nothing, without reporting an error. Text is
 * checked here first so that such a document is refused instead of being
 * read with changed content. */
#ifndef COMMON_BASE_XML_REFERENCES_H
#define COMMON_BASE_XML_REFERENCES_H

#include <stdint.h>
#include "common/base/error_codes.h"

/* Scans text up to its first NUL. Outside comments, CDATA sections and
 * <? ... > / <! ... > markup, every '&' must begin "&amp;", "&lt;", "&gt;",
 * "&quot;", "&apos;", "&#DIGITS;" or "&#xHEX;" naming a code point from 1 to
 * 0x10FFFF that is not a surrogate (the parser's own printed form writes
 * control characters as "&#x01;" and must read back).
 * 0 when all references are sound; CL_ERR_XML_PARSE at the first bad one;
 * CL_ERR_INVALID_PARAM for a null text. */
ClErrorCode XmlCheckReferences(const char* text);

#endif
