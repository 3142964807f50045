/*
 * Escapes text in two passes that share one decision per byte: the first sums the exact output
 * size, the second fills the block allocated from it, so both must choose the same replacements.
 */
#include "setup/xml_escape.h"

#include <stdint.h>
#include <string.h>

#include "common/base/memory.h"

namespace {

const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};

bool BeginsEntity(const char* p)
{
    for (const char* e : kEntities)
        if (strncmp(p, e, strlen(e)) == 0)
            return true;
    return false;
}

// The replacement of one byte, or null when it is copied as it is.
const char* Replacement(const char* p)
{
    switch (*p) {
    case '"':
        return "&quot;";
    case '\'':
        return "&apos;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        // An ampersand that begins a known entity is copied alone; the rest of the entity follows
        // as ordinary bytes.
        return BeginsEntity(p) ? NULL : "&amp;";
    default:
        return NULL;
    }
}

}  // namespace

char* XmlEscape(const char* text)
{
    if (!text)
        return NULL;
    // Starts at 1 for the final zero: "a<b" gives 1 + 1 + 4 + 1 = 7. The sum has 64 bits so that
    // the limit is tested before the cast to 32.
    uint64_t size = 1;
    for (const char* p = text; *p; ++p) {
        const char* r = Replacement(p);
        size += r ? strlen(r) : 1;
    }
    char* out = NULL;
    if (size > 0xFFFFFFFFu || MemAlloc(&out, NULL, (uint32_t)size) != 0)
        return NULL;
    char* q = out;
    for (const char* p = text; *p; ++p) {
        const char* r = Replacement(p);
        if (r) {
            size_t n = strlen(r);
            memcpy(q, r, n);
            q += n;
        } else {
            *q++ = *p;
        }
    }
    *q = 0;
    return out;
}
