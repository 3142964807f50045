/* The per-signature (and per-encryption) secret k of the library's
 * elliptic-curve algorithms, and the test seam that pins it.
 *
 * In use k comes from OpenSSL's private generator, whose random method is
 * the library's entropy pool. A test may set a source of its own to
 * reproduce published vectors (SM2 signatures and encryption, ECDSA with
 * its k); the source is process-wide and meant for tests only. */
#ifndef COMMON_CRYPTO_ECC_NONCE_H
#define COMMON_CRYPTO_ECC_NONCE_H

#include <openssl/bn.h>

/* Writes a k with 1 <= k < order into k; 1 on success, 0 on failure. */
typedef int (*EccNonceSource)(void* context, const BIGNUM* order, BIGNUM* k);

/* Sets the source of k (null restores the generator). */
void EccSetNonceSource(EccNonceSource source, void* context);
/* 1 while a test's source is set. */
int EccNonceSourceIsSet(void);

/* A fresh k in [1, order - 1] into k, flagged for constant-time use; 1, or
 * 0 when no number can be had (the test source's k is checked too). */
int EccDrawNonce(const BIGNUM* order, BIGNUM* k);

#endif
