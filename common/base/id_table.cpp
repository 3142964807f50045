#include "common/base/id_table.h"

#include <string.h>

namespace {

bool IsNameEnd(const IdNameEntry& e) { return e.name[0] == 0; }
bool IsPairEnd(const IdPair& p) { return p.first == -1 && p.second == -1; }

} // namespace

const char* IdTableGetName(int32_t id, const IdNameEntry* table)
{
    for (const IdNameEntry* e = table; e && !IsNameEnd(*e); ++e)
        if (e->id == id)
            return e->name;
    return nullptr;
}

int32_t IdTableFindName(const char* name, const IdNameEntry* table)
{
    if (!name)
        return -1;
    for (const IdNameEntry* e = table; e && !IsNameEnd(*e); ++e)
        if (strncmp(e->name, name, sizeof e->name) == 0 && strlen(name) < sizeof e->name)
            return e->id;
    return -1;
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
