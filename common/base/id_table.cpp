/*
 * Searches name tables linearly by id or by name, a null table counting as empty.
 */
#include "common/base/id_table.h"

#include <string.h>

namespace {

bool IsNameEnd(const IdNameEntry& e) { return e.name[0] == 0; }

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
    // The compare stops after 32 characters, so the length test keeps a longer name from matching
    // on those alone.
    for (const IdNameEntry* e = table; e && !IsNameEnd(*e); ++e)
        if (strncmp(e->name, name, sizeof e->name) == 0 && strlen(name) < sizeof e->name)
            return e->id;
    return -1;
}
