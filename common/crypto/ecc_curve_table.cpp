#include "common/crypto/ecc_curve_table.h"

ClErrorCode EccCurveTableInit(void) { return CL_OK; }
void EccCurveTableFree(void) {}
