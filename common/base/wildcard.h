/* Wildcard matching of a whole text against a whole pattern.
 *
 * "*" matches any run of characters (a run of stars counts as one), "?" any
 * one character, "[...]" one character of a set ("[^...]" one not in it;
 * "x-y" a range in either order; "\" takes the next character literally and
 * with case; a set left open closes at the pattern's end), "\" outside a set
 * takes the next character literally (a last backslash is itself). With
 * noCase, A..Z and a..z are the same letters, except after a backslash in a
 * set. */
#ifndef COMMON_BASE_WILDCARD_H
#define COMMON_BASE_WILDCARD_H

#include <stdint.h>

/* 1 on a match; 0 otherwise and for a null pattern or text. */
int WildcardMatch(const char* pattern, const char* text, int noCase);
/* The same on counted texts. */
int WildcardMatchN(const char* pattern, uint32_t patternLen, const char* text, uint32_t textLen,
                   int noCase);

#endif
