/* The earlier library has no pair tables (only the name tables of
 * id_table.h). */
#ifndef COMMON_BASE_ID_MAP_H
#define COMMON_BASE_ID_MAP_H
#endif
