/* Lookups in fixed tables of id pairs, ended by the pair {-1, -1}. */
#ifndef COMMON_BASE_ID_MAP_H
#define COMMON_BASE_ID_MAP_H

#include <stdint.h>

typedef struct IdPair {
    int32_t first;
    int32_t second;
} IdPair;

/* The second value of the first pair whose first value is key, or -1. */
int32_t IdMapLookup(int32_t key, const IdPair* table);
/* The first value of the first pair whose second value is key, or -1. */
int32_t IdMapReverseLookup(int32_t key, const IdPair* table);

#endif
