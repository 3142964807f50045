/* The SM2 curve values the big-number layer holds between operations.
 * (Placeholder until the SM2 module is written: nothing is held.) */
#ifndef COMMON_CRYPTO_SM2_CURVE_H
#define COMMON_CRYPTO_SM2_CURVE_H

/* Releases the values; the library's stop calls it before the big-number
 * instance ends. */
void Sm2CurveFree(void);

#endif
