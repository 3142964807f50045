/* What the layer's files share: the numbers' and points' records, the
 * instance's hidden state and the helpers every call goes through. */
#ifndef COMPAT_MIRACL_MR_STATE_H
#define COMPAT_MIRACL_MR_STATE_H

#include <stddef.h>
#include <initializer_list>

#include <openssl/bn.h>
#include <openssl/ec.h>

#include "compat/miracl/miracl.h"

struct bigtype {
    BIGNUM* bn;
};

struct epoint {
    EC_POINT* point;
    unsigned curve;    /* generation of the curve it belongs to */
};

struct MrState {
    ClErrorCode error;          /* first failure, 0 none */
    BN_CTX* ctx;
    int capacityBits;           /* largest number, in bits */
    EC_GROUP* curve;            /* current curve, or null */
    unsigned curveGeneration;   /* changes with every new curve */
    EC_GROUP** named;           /* OpenSSL's named curves, built on first use */
};

namespace mr {
/* The instance's state, or null. */
MrState* State();
/* Records the failure unless one is recorded already. */
void Fail(ClErrorCode code);
/* 1 when there is an instance and every given number is set; otherwise
 * records the failure and answers 0. */
bool Ready(std::initializer_list<const void*> args);
/* The layer's own allocations (zeroed), with the test seam. */
void* Alloc(size_t bytes);
/* Records a failure when x exceeds the instance's capacity. */
void CheckFits(const BIGNUM* x);
/* Sets y to x (BN_copy), recording failures and checking the capacity. */
void Store(BIGNUM* y, const BIGNUM* x);
/* Random bytes from the source; records a failure and answers false. */
bool Random(void* buffer, size_t length);
/* Wipes and frees the named curves. */
void FreeCurves(MrState* state);
}

#endif
