/* The process-wide table of the built-in elliptic-curve groups.
 * (Placeholder until the curve module is written: building succeeds.) */
#ifndef COMMON_CRYPTO_ECC_CURVE_TABLE_H
#define COMMON_CRYPTO_ECC_CURVE_TABLE_H

#include "common/base/error_codes.h"

/* Builds the groups; CL_ERR_NO_MEMORY when one cannot be built. */
ClErrorCode EccCurveTableInit(void);
/* Frees all groups and clears the table. */
void EccCurveTableFree(void);

#endif
