/* Lookups in fixed id tables.
 *
 * A name table is a run of IdNameEntry ended by an entry whose name is
 * empty; a pair table is a run of IdPair ended by the pair {-1, -1}. */
#ifndef COMMON_BASE_ID_TABLE_H
#define COMMON_BASE_ID_TABLE_H

#include <stdint.h>

typedef struct IdNameEntry {
    int32_t id;
    char name[32]; /* NUL-terminated */
} IdNameEntry;

/* The name of the first entry with that id, or null (also for a null table). */
const char* IdTableGetName(int32_t id, const IdNameEntry* table);
/* The id of the first entry with exactly that name (case-sensitive), or -1. */
int32_t IdTableFindName(const char* name, const IdNameEntry* table);
/* The pair tables (a module of their own, which the earlier build leaves
 * out). */
#include "common/base/id_map.h"

#endif
