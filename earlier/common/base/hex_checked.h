/* The earlier library has no checked hex conversions or hex tests (only
 * the unchecked writers and the lenient reader of hex.h). */
#ifndef COMMON_BASE_HEX_CHECKED_H
#define COMMON_BASE_HEX_CHECKED_H
#endif
