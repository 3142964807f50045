/* The library's OpenSSL methods, installed once per process.
 *
 * The library's first start (LibInit) calls CryptoMethodsInstall: once only,
 * under CRYPTO_THREAD_run_once, it makes the entropy pool OpenSSL's random
 * method (RAND_set_rand_method) and runs the EC key method's set-up. Stops
 * and later starts of the library leave both as they are. When the random
 * method cannot be installed OpenSSL keeps its own generator; nothing is
 * reported, and LibInit's result does not change. */
#ifndef COMMON_CRYPTO_CRYPTO_METHODS_H
#define COMMON_CRYPTO_CRYPTO_METHODS_H

void CryptoMethodsInstall(void);

#endif
