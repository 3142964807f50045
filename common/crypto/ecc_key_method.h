/* The library's part in OpenSSL's EC key method.
 *
 * EccKeyMethodSetup runs once per process, from the step of the library's
 * first start that also installs the random method (crypto_methods). It
 * installs nothing: OpenSSL's default EC key method stays in place. */
#ifndef COMMON_CRYPTO_ECC_KEY_METHOD_H
#define COMMON_CRYPTO_ECC_KEY_METHOD_H

void EccKeyMethodSetup(void);

#endif
