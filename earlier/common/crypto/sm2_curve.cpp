/*
 * Defines Sm2CurveFree with an empty body; calling it changes nothing.
 */
#include "common/crypto/sm2_curve.h"

void Sm2CurveFree(void) {}
