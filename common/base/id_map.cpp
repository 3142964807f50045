/*
 * Searches pair tables linearly in either direction, a null table counting as empty.
 */
#include "common/base/id_map.h"

namespace {
// Both values must be -1: a pair {-1, 5} is still searched.
bool IsPairEnd(const IdPair& p) { return p.first == -1 && p.second == -1; }
}

int32_t IdMapLookup(int32_t key, const IdPair* table)
{
    for (const IdPair* p = table; p && !IsPairEnd(*p); ++p)
        if (p->first == key)
            return p->second;
    return -1;
}

int32_t IdMapReverseLookup(int32_t key, const IdPair* table)
{
    for (const IdPair* p = table; p && !IsPairEnd(*p); ++p)
        if (p->second == key)
            return p->first;
    return -1;
}
