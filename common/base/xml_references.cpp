#include "common/base/xml_references.h"

#include <string.h>

namespace {

bool StartsWith(const char* p, const char* prefix)
{
    return strncmp(p, prefix, strlen(prefix)) == 0;
}

/* Position behind the first terminator after p, or null when the text ends
 * first (the parser then reports the unclosed markup itself). */
const char* SkipPast(const char* p, const char* terminator)
{
    const char* end = strstr(p, terminator);
    return end ? end + strlen(terminator) : nullptr;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* p points at '&'; answers the position behind the reference or null. */
const char* ReadReference(const char* p)
{
    static const char* const kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const char* named : kNamed)
        if (StartsWith(p, named))
            return p + strlen(named);

    if (p[1] != '#')
        return nullptr;
    const bool hex = p[2] == 'x';
    const uint32_t base = hex ? 16 : 10;
    const char* q = p + (hex ? 3 : 2);
    uint32_t value = 0;
    const char* digits = q;
    for (;; ++q) {
        int d = hex ? HexValue(*q) : (*q >= '0' && *q <= '9' ? *q - '0' : -1);
        if (d < 0)
            break;
        value = value * base + static_cast<uint32_t>(d);
        if (value > 0x10FFFF)
            return nullptr; /* also stops the value from overflowing */
    }
    if (q == digits || *q != ';')
        return nullptr;
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return nullptr;
    return q + 1;
}

/* p points behind the '<' of a tag; answers the position behind its '>'
 * (or its end), null at a bad reference. Quoted attribute values may hold
 * '<' and '>', so quotes are followed. */
const char* ReadTag(const char* p)
{
    char quote = 0;
    while (*p && (quote || *p != '>')) {
        if (*p == '&') {
            p = ReadReference(p);
            if (!p)
                return nullptr;
            continue;
        }
        if (quote && *p == quote)
            quote = 0;
        else if (!quote && (*p == '"' || *p == '\''))
            quote = *p;
        ++p;
    }
    return *p ? p + 1 : p;
}

}

ClErrorCode XmlCheckReferences(const char* text)
{
    if (!text)
        return CL_ERR_INVALID_PARAM;

    const char* p = text;
    while (p && *p) {
        if (*p == '<') {
            /* Markup whose content the parser keeps raw: its '&' is no reference. */
            if (StartsWith(p, "<!--"))
                p = SkipPast(p + 4, "-->");
            else if (StartsWith(p, "<![CDATA["))
                p = SkipPast(p + 9, "]]>");
            else if (p[1] == '?' || p[1] == '!')
                p = SkipPast(p + 2, ">");
            else if (!(p = ReadTag(p + 1)))
                return CL_ERR_XML_PARSE;
        } else if (*p == '&') {
            p = ReadReference(p);
            if (!p)
                return CL_ERR_XML_PARSE;
        } else {
            ++p;
        }
    }
    return CL_OK;
}
