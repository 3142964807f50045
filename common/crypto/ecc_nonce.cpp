#include "common/crypto/ecc_nonce.h"

#include <openssl/rand.h>

namespace {
EccNonceSource g_source;
void* g_context;
}

void EccSetNonceSource(EccNonceSource source, void* context)
{
    g_source = source;
    g_context = source ? context : nullptr;
}

int EccNonceSourceIsSet(void) { return g_source ? 1 : 0; }

int EccDrawNonce(const BIGNUM* order, BIGNUM* k)
{
    if (!order || !k || BN_is_zero(order) || BN_is_negative(order))
        return 0;
    BN_set_flags(k, BN_FLG_CONSTTIME);
    if (g_source)
        return g_source(g_context, order, k) == 1 && !BN_is_zero(k) && !BN_is_negative(k) &&
               BN_cmp(k, order) < 0;
    /* Zero has a chance of 1 in n; a few tries bound the loop all the same. */
    for (int tries = 0; tries < 64; ++tries) {
        if (BN_priv_rand_range(k, order) != 1)
            return 0;
        if (!BN_is_zero(k))
            return 1;
    }
    return 0;
}
