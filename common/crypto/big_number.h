/* Multiprecision numbers for the library's own code, over OpenSSL's BIGNUM,
 * without OpenSSL contexts at the call site (each call that needs a BN_CTX
 * makes and frees its own).
 *
 * Numbers are OpenSSL BIGNUMs handed to the caller, who frees them with
 * BnFree (which clears them: they may hold key material).
 *
 * Functions with an optional result: a null result makes a new number (freed
 * again on failure); the function returns the result, or null on failure
 * (a given result may then hold anything). Every other argument is required:
 * a null one gives a null result, or CL_ERR_INVALID_PARAM where the function
 * answers a code. A result may be the same number as an operand.
 *
 * Byte forms are big-endian magnitudes (the sign is not written). */
#ifndef COMMON_CRYPTO_BIG_NUMBER_H
#define COMMON_CRYPTO_BIG_NUMBER_H

#include <stdint.h>
#include <openssl/bn.h>
#include "common/base/error_codes.h"

/* A new number (zero), or null. */
BIGNUM* BnNew(void);
/* Clears and frees the number; null allowed. */
void BnFree(BIGNUM* n);

/* The number of the big-endian bytes; null for null bytes or length 0. */
BIGNUM* BnFromBytes(const uint8_t* bytes, uint32_t length, BIGNUM* result);

/* Writes the number into exactly outLen bytes, after clearing them. When the
 * number fits it is left-padded with zeros; when it does not, its last
 * outLen bytes are written (the value modulo 256^outLen). The work area of
 * that cut is wiped.
 * CL_ERR_INVALID_PARAM: null number or output, outLen 0.
 * CL_ERR_NO_MEMORY: no work area for a number over 4096 bytes.
 * CL_ERR_BAD_DATA: the write did not fill the output. */
ClErrorCode BnToBytes(const BIGNUM* n, uint8_t* out, uint32_t outLen);

/* Bit length and byte length ((bits + 7) / 8); 0 for null. */
uint32_t BnNumBits(const BIGNUM* n);
uint32_t BnNumBytes(const BIGNUM* n);

/* -1, 0 or 1 as a < b, a = b, a > b (signed). A null number is smaller than
 * any number; two nulls are equal. */
int BnCompare(const BIGNUM* a, const BIGNUM* b);
/* 1 when zero, 0 otherwise (also for null). */
int BnIsZero(const BIGNUM* n);

/* n += word in place; n, or null. */
BIGNUM* BnAddWord(BIGNUM* n, uint32_t word);
/* a + b. */
BIGNUM* BnAdd(const BIGNUM* a, const BIGNUM* b, BIGNUM* result);
/* Subtraction that wraps at a byte width: width = max(aLen, bLen), each
 * raised to at least its own operand's byte length. a >= b: a - b, *borrow
 * 0. a < b: 2^(8*width) + a - b, *borrow 1. For non-negative operands. */
BIGNUM* BnSubWrap(const BIGNUM* a, uint32_t aLen, const BIGNUM* b, uint32_t bLen,
                  BIGNUM* result, uint8_t* borrow);
/* a * b. */
BIGNUM* BnMul(const BIGNUM* a, const BIGNUM* b, BIGNUM* result);

/* quotient = dividend / divisor (truncated), remainder with the dividend's
 * sign. 0; CL_ERR_INVALID_PARAM for a null argument or a zero divisor;
 * CL_ERR_NO_MEMORY without a context; CL_ERR_BAD_DATA when the division
 * fails. quotient and remainder must be different numbers. */
ClErrorCode BnDivMod(BIGNUM* quotient, BIGNUM* remainder, const BIGNUM* dividend,
                     const BIGNUM* divisor);
/* The remainder of a / m (sign of a); null for m = 0. */
BIGNUM* BnMod(const BIGNUM* a, const BIGNUM* m, BIGNUM* result);
/* (a + b) mod m, in [0, m). */
BIGNUM* BnModAdd(const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BIGNUM* result);
/* BnSubWrap (a, b) (borrow dropped), then its remainder modulo m. */
BIGNUM* BnModSubWrap(const BIGNUM* a, uint32_t aLen, const BIGNUM* b, uint32_t bLen,
                     const BIGNUM* m, BIGNUM* result);
/* (a * b) mod m, in [0, m). */
BIGNUM* BnModMul(const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BIGNUM* result);
/* a^e mod m (the exponent is treated as secret: constant-time for odd m). */
BIGNUM* BnModExp(const BIGNUM* a, const BIGNUM* e, const BIGNUM* m, BIGNUM* result);
/* a^-1 mod m; null when there is none. */
BIGNUM* BnModInverse(const BIGNUM* a, const BIGNUM* m, BIGNUM* result);

/* g = gcd(a, b) with a*s + b*t = g, for non-negative a and b. s and t are
 * existing numbers (required, distinct from each other and from g); g is
 * optional. When b divides a (a = b included) the answer is s = 0, t = 1;
 * for b = 0 it is s = 1, t = 0. Returns g, or null. */
BIGNUM* BnExtGcd(const BIGNUM* a, const BIGNUM* b, BIGNUM* g, BIGNUM* s, BIGNUM* t);

#endif
