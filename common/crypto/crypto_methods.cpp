/*
 * Puts the pool's random method and the EC key method set-up behind one CRYPTO_ONCE, so repeated
 * or concurrent calls run InstallOnce a single time.
 */
#include "common/crypto/crypto_methods.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "common/crypto/ecc_key_method.h"
#include "common/crypto/rand_pool.h"

namespace {
CRYPTO_ONCE g_methodsOnce = CRYPTO_ONCE_STATIC_INIT;

void InstallOnce()
{
    RAND_set_rand_method(RandFrontMethod()); /* on failure OpenSSL's own generator stays */
    EccKeyMethodSetup();
}
}  // namespace

void CryptoMethodsInstall(void)
{
    CRYPTO_THREAD_run_once(&g_methodsOnce, InstallOnce);
}
