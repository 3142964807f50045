/* The steps the earlier library's SM2 modules share, all run by a caller
 * that holds the crypto mutex and has set the curve up (Sm2Begin). Numbers
 * and points are the layer's; every helper leaves a failure of the layer
 * recorded for the caller's final answer. */
#ifndef COMMON_CRYPTO_SM2_WORK_H
#define COMMON_CRYPTO_SM2_WORK_H

#include <stdint.h>

#include <initializer_list>

#include "common/base/error_codes.h"
#include "common/crypto/sm2_curve.h"
#include "common/crypto/sm3.h"

/* Takes the crypto mutex and sets the curve up. 0 with *curve set: the
 * caller ends with Sm2End; otherwise the failure (the mutex not held). */
ClErrorCode Sm2Begin(const Sm2Curve** curve);
/* Gives the mutex back; answers rc, or the layer's recorded failure when
 * rc is 0. */
ClErrorCode Sm2End(ClErrorCode rc);

/* Frees (and so wipes) numbers and points; nulls are skipped. */
void Sm2Kill(std::initializer_list<big> numbers);
void Sm2FreePoints(std::initializer_list<epoint*> points);
/* x = the 32 big-endian bytes. */
void Sm2Load(const uint8_t* bytes, big x);
/* x as 32 bytes; false when it does not fit or the layer failed. */
bool Sm2Store(big x, uint8_t* bytes);

/* The point check: p = (X, Y). 0; -1 without a curve, -2 when X is not a
 * curve abscissa or (X, Y) not on the curve. */
ClErrorCode Sm2SetPoint(const Sm2Curve* curve, const uint8_t* x, const uint8_t* y, epoint* p);
/* p's affine X, Y (either may be null); false for infinity or a failure. */
bool Sm2GetPoint(epoint* p, uint8_t* x, uint8_t* y);

/* k in 1..bound-1: the nonce source when one is set (its value checked),
 * else the layer's generator seeded from the system's. 0, -1 for a refused
 * value, or the layer's failure. */
ClErrorCode Sm2DrawBelow(big bound, big k, bool nonce);

/* Z of the id (idLength bytes) and the point; the point checked first. */
ClErrorCode Sm2ZLocked(const Sm2Curve* curve, const uint8_t* id, uint32_t idLength,
                       const uint8_t* x, const uint8_t* y, uint8_t* z);

/* length bytes of SM3(seed || ct) blocks, ct from counter (big-endian),
 * into out; *counter is advanced past the blocks used. The block buffer is
 * wiped. */
void Sm2Kdf(const uint8_t* seed, uint32_t seedLength, uint32_t* counter, uint8_t* out,
            uint32_t length);

/* 1 when every byte is zero (length 0 counts as zero). */
bool Sm2AllZero(const uint8_t* p, uint32_t length);

#endif
