/* The recommended SM2 curve of the earlier library and the values the
 * big-number layer holds for it.
 *
 * Every SM2 operation sets the curve up again under the crypto mutex
 * (Sm2CurveSetup): the values held are released, p, a, b, Gx, Gy and n are
 * loaded from the constants, and the layer's curve is set to them. The
 * values then live until the next set-up or until the library stops
 * (LibCleanupBase calls Sm2CurveFree while the layer's instance exists). */
#ifndef COMMON_CRYPTO_SM2_CURVE_H
#define COMMON_CRYPTO_SM2_CURVE_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "compat/miracl/miracl.h"

#define SM2_CURVE_BYTES 32u

/* p, a, b, Gx, Gy, n: 32-byte big-endian constants, in this order. */
#define SM2_CURVE_P  0
#define SM2_CURVE_A  1
#define SM2_CURVE_B  2
#define SM2_CURVE_GX 3
#define SM2_CURVE_GY 4
#define SM2_CURVE_N  5
extern const uint8_t kSm2CurveParams[6][SM2_CURVE_BYTES];
/* The order once more, for the key exchange's t. */
extern const uint8_t kSm2Order[SM2_CURVE_BYTES];

/* The values as layer numbers, valid after a successful Sm2CurveSetup
 * until the next one or Sm2CurveFree. */
typedef struct Sm2Curve {
    big p, a, b, gx, gy, n;
} Sm2Curve;

/* Sets the curve up; the caller holds the crypto mutex. 0 with *curve the
 * values held; the layer's failure (CL_ERR_NO_MEMORY, CL_ERR_FAILED)
 * otherwise, nothing held then. */
ClErrorCode Sm2CurveSetup(const Sm2Curve** curve);

/* Releases the values; the library's stop calls it before the big-number
 * instance ends. Safe without values. */
void Sm2CurveFree(void);

#endif
