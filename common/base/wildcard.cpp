#include "common/base/wildcard.h"

#include <ctype.h>
#include <string.h>

namespace {

unsigned char Fold(unsigned char c, bool noCase)
{
    return noCase ? static_cast<unsigned char>(tolower(c)) : c;
}

struct Pattern {
    const unsigned char* p;
    uint32_t n;
    bool noCase;
};

// Matches the set that opens at pattern index i ("[") against c; *next is
// set to the index behind the set.
bool MatchSet(const Pattern& pat, uint32_t i, unsigned char c, uint32_t* next)
{
    ++i;
    bool negate = i < pat.n && pat.p[i] == '^';
    if (negate)
        ++i;
    bool hit = false;
    unsigned char fc = Fold(c, pat.noCase);
    while (i < pat.n && pat.p[i] != ']') {
        if (pat.p[i] == '\\' && i + 1 < pat.n) {
            hit |= pat.p[i + 1] == c;
            i += 2;
        } else if (i + 2 < pat.n && pat.p[i + 1] == '-') {
            unsigned char lo = Fold(pat.p[i], pat.noCase), hi = Fold(pat.p[i + 2], pat.noCase);
            if (lo > hi) {
                unsigned char t = lo;
                lo = hi;
                hi = t;
            }
            hit |= fc >= lo && fc <= hi;
            i += 3;
        } else {
            hit |= Fold(pat.p[i], pat.noCase) == fc;
            ++i;
        }
    }
    *next = i < pat.n ? i + 1 : i;
    return hit != negate;
}

// Matches the one-character element at index i against c; *next is the
// index behind the element.
bool MatchOne(const Pattern& pat, uint32_t i, unsigned char c, uint32_t* next)
{
    switch (pat.p[i]) {
    case '?':
        *next = i + 1;
        return true;
    case '[':
        return MatchSet(pat, i, c, next);
    case '\\':
        if (i + 1 < pat.n) {
            *next = i + 2;
            return Fold(pat.p[i + 1], pat.noCase) == Fold(c, pat.noCase);
        }
        break;
    }
    *next = i + 1;
    return Fold(pat.p[i], pat.noCase) == Fold(c, pat.noCase);
}

} // namespace

// Every element but the star takes exactly one character, so going back to
// the last star and letting it take one more character finds a match
// whenever one exists, in time bounded by pattern x text rather than
// exponential in the number of stars.
int WildcardMatchN(const char* pattern, uint32_t patternLen, const char* text, uint32_t textLen,
                   int noCase)
{
    if (!pattern || !text)
        return 0;
    Pattern pat = {reinterpret_cast<const unsigned char*>(pattern), patternLen, noCase != 0};
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    uint32_t pi = 0, ti = 0;
    bool haveStar = false;
    uint32_t starPi = 0, starTi = 0;
    for (;;) {
        if (pi < pat.n && pat.p[pi] == '*') {
            while (pi < pat.n && pat.p[pi] == '*')
                ++pi;
            if (pi == pat.n)
                return 1;
            haveStar = true;
            starPi = pi;
            starTi = ti;
            continue;
        }
        if (ti == textLen)
            break;
        uint32_t next = 0;
        if (pi < pat.n && MatchOne(pat, pi, t[ti], &next)) {
            pi = next;
            ++ti;
            continue;
        }
        if (!haveStar || starTi + 1 >= textLen)
            return 0;
        pi = starPi;
        ti = ++starTi;
    }
    while (pi < pat.n && pat.p[pi] == '*')
        ++pi;
    return pi == pat.n;
}

int WildcardMatch(const char* pattern, const char* text, int noCase)
{
    if (!pattern || !text)
        return 0;
    return WildcardMatchN(pattern, static_cast<uint32_t>(strlen(pattern)), text,
                          static_cast<uint32_t>(strlen(text)), noCase);
}
