/* Random numbers and the prime search. */
#include <openssl/crypto.h>

#include "compat/miracl/mr_state.h"

using mr::Fail;
using mr::Ready;

namespace {
/* Draws one value below bound (2 to 256) without bias. */
bool Digit(unsigned bound, unsigned* digit)
{
    // The largest multiple of bound up to 256. For bound 10 it is 250: bytes 250 to 255 are
    // redrawn, as keeping them would favour digits 0 to 5.
    const unsigned limit = 256u - 256u % bound;
    for (int tries = 0; tries < 1000; ++tries) {
        unsigned char byte = 0;
        if (!mr::Random(&byte, 1))
            return false;
        if (byte < limit) {
            *digit = byte % bound;
            OPENSSL_cleanse(&byte, 1);
            return true;
        }
    }
    Fail(CL_ERR_RANDOM_FAILED);
    return false;
}
}

void irand(uint32_t)
{
    /* Every draw comes from the system's generator: nothing to seed. */
}

int brand(void)
{
    uint32_t v = 0;
    if (!Ready({}) || !mr::Random(&v, sizeof v))
        return 0;
    // Drops the top bit so the result is never negative. A failed draw also returns 0, which
    // cannot be told from a drawn 0.
    return static_cast<int>(v & 0x7FFFFFFFu);
}

// Puts a uniform value from 0 to w - 1 in x by redrawing until one falls below w; reducing modulo
// w instead would favour small values.
void bigrand(big w, big x)
{
    if (!Ready({w, x}))
        return;
    if (BN_is_negative(w->bn) || BN_is_zero(w->bn)) {
        Fail(CL_ERR_FAILED);
        return;
    }
    const int bits = BN_num_bits(w->bn);
    const int bytes = (bits + 7) / 8;
    unsigned char* buffer = static_cast<unsigned char*>(OPENSSL_malloc(bytes));
    BIGNUM* t = BN_new();
    bool done = false;
    if (!buffer || !t) {
        Fail(CL_ERR_NO_MEMORY);
    } else {
        /* Draws of the bound's bit length, below it at least half the time. */
        for (int tries = 0; tries < 1000 && !done; ++tries) {
            if (!mr::Random(buffer, bytes))
                break;
            // Trims the top byte to the bound's bit length. For w = 600, 10 bits take 2 bytes and
            // the mask is 3, so draws run from 0 to 1023 and those from 600 up are rejected.
            if (bits % 8)
                buffer[0] &= static_cast<unsigned char>((1u << (bits % 8)) - 1);
            if (!BN_bin2bn(buffer, bytes, t)) {
                Fail(CL_ERR_NO_MEMORY);
                break;
            }
            done = BN_cmp(t, w->bn) < 0;
        }
        if (done)
            mr::Store(x->bn, t);
        else
            Fail(CL_ERR_RANDOM_FAILED);
    }
    if (buffer)
        OPENSSL_clear_free(buffer, bytes);
    BN_clear_free(t);
}

// Builds a random number of n digits in base b, highest digit first: n = 3 and b = 10 gives 100 to
// 999.
void bigdig(int n, int b, big x)
{
    if (!Ready({x}))
        return;
    if (n <= 0 || b < 2 || b > 256) {
        Fail(CL_ERR_FAILED);
        return;
    }
    BIGNUM* t = BN_new();
    if (!t) {
        Fail(CL_ERR_NO_MEMORY);
        return;
    }
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        unsigned d = 0;
        /* The top digit is 1 to b - 1, so the number has exactly n digits. */
        ok = Digit(i == 0 ? b - 1 : b, &d);
        // Shifts the drawn 0 to b - 2 up by one. In base 2 the bound is 1, the draw is 0 and the
        // top digit becomes 1.
        if (ok && i == 0)
            ++d;
        // Moves the digits so far up one place and appends the new one: 4, 0, 7 in base 10 grow as
        // 4, 40, 407.
        if (ok && (!BN_mul_word(t, static_cast<BN_ULONG>(b)) || !BN_add_word(t, d))) {
            Fail(CL_ERR_NO_MEMORY);
            ok = false;
        }
    }
    if (ok)
        mr::Store(x->bn, t);
    BN_clear_free(t);
}

// Finds the first prime strictly above w and returns 1, or 0 on failure, when x is left alone: 7
// gives 11, and 0 or 1 gives 2.
int nxprime(big w, big x)
{
    if (!Ready({w, x}))
        return 0;
    if (BN_is_negative(w->bn)) {
        Fail(CL_ERR_FAILED);
        return 0;
    }
    BIGNUM* c = BN_dup(w->bn);
    int found = 0;
    if (!c || !BN_add_word(c, 1)) {
        Fail(CL_ERR_NO_MEMORY);
    } else if (BN_cmp(c, BN_value_one()) <= 0 || BN_is_word(c, 2)) {
        // 2 is handled apart because the search below visits odd numbers only.
        found = BN_set_word(c, 2);
    } else if (!BN_is_odd(c) && !BN_add_word(c, 1)) {
        Fail(CL_ERR_NO_MEMORY);
    } else {
        for (;;) {
            // The result is negative on error, which must not be taken for a prime.
            const int prime = BN_check_prime(c, mr::State()->ctx, nullptr);
            if (prime < 0) {
                Fail(CL_ERR_FAILED);
                break;
            }
            if (prime) {
                found = 1;
                break;
            }
            if (!BN_add_word(c, 2)) {
                Fail(CL_ERR_NO_MEMORY);
                break;
            }
        }
    }
    if (found)
        mr::Store(x->bn, c);
    BN_clear_free(c);
    return found;
}
