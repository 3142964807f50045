/* Numbers: creation, comparison, arithmetic, modular arithmetic and bytes. */
#include <stdlib.h>

#include <openssl/crypto.h>

#include "compat/miracl/mr_state.h"

using mr::Fail;
using mr::Ready;
using mr::Store;

namespace {
// The scratch context is shared by the operations here that need one.
BN_CTX* Ctx() { return mr::State()->ctx; }

/* A temporary that frees itself. */
struct Tmp {
    // Allocation may fail, so ok() has to be asked before bn is used.
    BIGNUM* bn = BN_new();
    ~Tmp() { BN_clear_free(bn); }
    bool ok() const
    {
        if (!bn)
            Fail(CL_ERR_NO_MEMORY);
        return bn != nullptr;
    }
};

void SetInt(BIGNUM* x, long long n)
{
    const bool negative = n < 0;
    // Negating as unsigned avoids overflow for the most negative value.
    const unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(n)
                                                  : static_cast<unsigned long long>(n);
    if (!BN_set_word(x, static_cast<BN_ULONG>(magnitude)))
        Fail(CL_ERR_NO_MEMORY);
    // Must follow BN_set_word, which resets the sign.
    BN_set_negative(x, negative);
}
}

big mirvar(int initial)
{
    if (!Ready({}))
        return nullptr;
    big x = static_cast<big>(mr::Alloc(sizeof(bigtype)));
    if (x)
        x->bn = BN_new();
    // Covers a failure of either allocation; free accepts a null x.
    if (!x || !x->bn) {
        free(x);
        Fail(CL_ERR_NO_MEMORY);
        return nullptr;
    }
    SetInt(x->bn, initial);
    return x;
}

void mirkill(big x)
{
    if (!x)
        return;
    // Clears the digits before freeing, as the number may be secret.
    BN_clear_free(x->bn);
    x->bn = nullptr;
    free(x);
}

void zero(big x)
{
    if (Ready({x}))
        BN_zero(x->bn);
}

void convert(int n, big x)
{
    if (Ready({x}))
        SetInt(x->bn, n);
}

// The source comes first here, while Store takes the destination first.
void copy(big x, big y)
{
    if (Ready({x, y}) && x != y)
        Store(y->bn, x->bn);
}

void negify(big x, big y)
{
    if (!Ready({x, y}))
        return;
    if (x != y)
        Store(y->bn, x->bn);
    // BN_set_negative leaves zero non-negative, so negating 0 gives plain 0.
    BN_set_negative(y->bn, !BN_is_negative(y->bn));
}

// Zero counts as positive and gives 1.
int exsign(big x)
{
    return (Ready({x}) && BN_is_negative(x->bn)) ? -1 : 1;
}

int size(big x)
{
    if (!Ready({x}))
        return 0;
    const int sign = BN_is_negative(x->bn) ? -1 : 1;
    // Clamps instead of truncating: 5000000000 gives 0x7FFFFFFF, and its negative gives
    // -0x7FFFFFFF. Up to 31 bits the value fits an int exactly.
    if (BN_num_bits(x->bn) > 31)
        return sign * 0x7FFFFFFF;
    return sign * static_cast<int>(BN_get_word(x->bn));
}

int mr_compare(big x, big y)
{
    if (!Ready({x, y}))
        return 0;
    const int c = BN_cmp(x->bn, y->bn);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// This is the bit length, not the logarithm: 8 gives 4, and 0 gives 0.
int logb2(big x)
{
    return Ready({x}) ? BN_num_bits(x->bn) : 0;
}

// The sum is built in a temporary, so z may be the same number as x or y; the other operations
// follow the same pattern.
void add(big x, big y, big z)
{
    Tmp t;
    if (!Ready({x, y, z}) || !t.ok())
        return;
    if (!BN_add(t.bn, x->bn, y->bn))
        Fail(CL_ERR_NO_MEMORY);
    Store(z->bn, t.bn);
}

void subtract(big x, big y, big z)
{
    Tmp t;
    if (!Ready({x, y, z}) || !t.ok())
        return;
    if (!BN_sub(t.bn, x->bn, y->bn))
        Fail(CL_ERR_NO_MEMORY);
    Store(z->bn, t.bn);
}

void incr(big x, int n, big z)
{
    Tmp t;
    if (!Ready({x, z}) || !t.ok())
        return;
    SetInt(t.bn, n);
    // t is both addend and sum, which BN_add permits.
    if (!BN_add(t.bn, x->bn, t.bn))
        Fail(CL_ERR_NO_MEMORY);
    Store(z->bn, t.bn);
}

void decr(big x, int n, big z)
{
    incr(x, -n, z);
}

void multiply(big x, big y, big z)
{
    Tmp t;
    if (!Ready({x, y, z}) || !t.ok())
        return;
    if (!BN_mul(t.bn, x->bn, y->bn, Ctx()))
        Fail(CL_ERR_NO_MEMORY);
    Store(z->bn, t.bn);
}

// Leaves the remainder in x and the quotient in z: 17 by 5 makes x = 2 and z = 3. A null z asks
// for the remainder alone; z equal to x asks for the quotient alone.
void divide(big x, big y, big z)
{
    Tmp q, r;
    if (!Ready({x, y}) || !q.ok() || !r.ok())
        return;
    if (BN_is_zero(y->bn)) {
        Fail(CL_ERR_FAILED);
        return;
    }
    if (!BN_div(q.bn, r.bn, x->bn, y->bn, Ctx())) {
        Fail(CL_ERR_NO_MEMORY);
        return;
    }
    if (x != z)
        Store(x->bn, r.bn);
    if (z)
        Store(z->bn, q.bn);
}

int remain(big x, int n)
{
    if (!Ready({x}))
        return 0;
    if (n == 0) {
        Fail(CL_ERR_FAILED);
        return 0;
    }
    // Widened before negating, since the lowest int has no positive counterpart.
    const BN_ULONG m = static_cast<BN_ULONG>(n < 0 ? -static_cast<long long>(n) : n);
    const BN_ULONG r = BN_mod_word(x->bn, m);
    if (r == static_cast<BN_ULONG>(-1)) {
        Fail(CL_ERR_FAILED);
        return 0;
    }
    // BN_mod_word works on the magnitude, so the sign of x is put back: -17 with n = 5 gives -2.
    return BN_is_negative(x->bn) ? -static_cast<int>(r) : static_cast<int>(r);
}

// Computes x * y + z, then divides by w: 7 * 8 + 3 over 10 gives q = 5 and r = 9. A null z adds
// nothing, and q or r may be null when not wanted.
void mad(big x, big y, big z, big w, big q, big r)
{
    Tmp t, quotient, rest;
    if (!Ready({x, y, w}) || !t.ok() || !quotient.ok() || !rest.ok())
        return;
    if (BN_is_zero(w->bn)) {
        Fail(CL_ERR_FAILED);
        return;
    }
    if (!BN_mul(t.bn, x->bn, y->bn, Ctx()) || (z && !BN_add(t.bn, t.bn, z->bn))
        || !BN_div(quotient.bn, rest.bn, t.bn, w->bn, Ctx())) {
        Fail(CL_ERR_NO_MEMORY);
        return;
    }
    // Passing w as q means no quotient is wanted and keeps the modulus from being overwritten by
    // it. When r is q, the remainder is not stored.
    if (q && q != w)
        Store(q->bn, quotient.bn);
    if (r && r != q)
        Store(r->bn, rest.bn);
}

void powmod(big x, big y, big n, big w)
{
    Tmp base, exponent, result;
    if (!Ready({x, y, n, w}) || !base.ok() || !exponent.ok() || !result.ok())
        return;
    if (BN_is_negative(y->bn) || BN_is_negative(n->bn) || BN_is_zero(n->bn)) {
        Fail(CL_ERR_FAILED);
        return;
    }
    // Brings the base into 0 to n - 1, so -2 modulo 7 becomes 5. The exponent is copied so that
    // the flag set below stays off the caller's number.
    if (!BN_nnmod(base.bn, x->bn, n->bn, Ctx()) || !BN_copy(exponent.bn, y->bn)) {
        Fail(CL_ERR_NO_MEMORY);
        return;
    }
    /* The exponent may be private: OpenSSL's constant-time path needs an odd
     * modulus (Montgomery), which every modulus of RSA and its primes are. */
    if (BN_is_odd(n->bn))
        BN_set_flags(exponent.bn, BN_FLG_CONSTTIME);
    if (!BN_mod_exp(result.bn, base.bn, exponent.bn, n->bn, Ctx())) {
        Fail(CL_ERR_FAILED);
        return;
    }
    Store(w->bn, result.bn);
}

// Finds xd and yd with x * xd + y * yd = gcd when the gcd is 1, for positive y. If the gcd is
// larger, both are stored as 0, so the caller must check the returned gcd before using them. The
// return value is clamped to 0x7FFFFFFF; z receives the full gcd.
int xgcd(big x, big y, big xd, big yd, big z)
{
    Tmp g, xr, inverse, product, other;
    if (!Ready({x, y}) || !g.ok() || !xr.ok() || !inverse.ok() || !product.ok() || !other.ok())
        return 0;
    if (BN_is_negative(y->bn) || BN_is_zero(y->bn)) {
        Fail(CL_ERR_FAILED);
        return 0;
    }
    if (!BN_nnmod(xr.bn, x->bn, y->bn, Ctx()) || !BN_gcd(g.bn, xr.bn, y->bn, Ctx())) {
        Fail(CL_ERR_NO_MEMORY);
        return 0;
    }
    if (BN_is_one(y->bn)) {
        BN_one(other.bn);   /* x * 0 + 1 * 1 = 1: every number is 0 mod 1 */
    } else if (BN_is_one(g.bn)) {
        /* Private values (RSA's d and the CRT coefficient) come from here. */
        BN_set_flags(xr.bn, BN_FLG_CONSTTIME);
        // yd follows from xd as (1 - x * xd) / y, which divides exactly. For x = 3 and y = 7: xd =
        // 5, then (1 - 15) / 7 = -2, and 3 * 5 - 7 * 2 = 1.
        if (!BN_mod_inverse(inverse.bn, xr.bn, y->bn, Ctx())
            || !BN_mul(product.bn, inverse.bn, x->bn, Ctx())
            || !BN_sub(product.bn, BN_value_one(), product.bn)
            || !BN_div(other.bn, nullptr, product.bn, y->bn, Ctx())) {
            Fail(CL_ERR_FAILED);
            return 0;
        }
    }
    if (z)
        Store(z->bn, g.bn);
    if (yd && yd != xd)
        Store(yd->bn, other.bn);
    if (xd)
        Store(xd->bn, inverse.bn);
    return BN_num_bits(g.bn) > 31 ? 0x7FFFFFFF : static_cast<int>(BN_get_word(g.bn));
}

// Reads the bytes as an unsigned number, highest byte first; a length of 0 gives zero even with a
// null ptr.
void bytes_to_big(int len, const char* ptr, big x)
{
    if (!Ready({x}))
        return;
    if (len < 0 || (len > 0 && !ptr)) {
        Fail(CL_ERR_FAILED);
        return;
    }
    if (len == 0) {
        BN_zero(x->bn);
        return;
    }
    if (!BN_bin2bn(reinterpret_cast<const unsigned char*>(ptr), len, x->bn))
        Fail(CL_ERR_NO_MEMORY);
    mr::CheckFits(x->bn);
}

// Writes the magnitude, highest byte first, and returns the bytes written. With max = 4, 0x1234
// becomes 00 00 12 34 when justified, otherwise 12 34 with a result of 2. Without justify, max = 0
// turns the length check off, so ptr must have room for the whole number. An unjustified zero
// writes nothing and returns 0, just as a failure does.
int big_to_bytes(int max, big x, char* ptr, int justify)
{
    if (!Ready({x, ptr}))
        return 0;
    const int length = BN_num_bytes(x->bn);
    if (max < 0 || (max > 0 && length > max) || (justify && max == 0)) {
        Fail(CL_ERR_FAILED);
        return 0;
    }
    unsigned char* out = reinterpret_cast<unsigned char*>(ptr);
    if (justify)
        return BN_bn2binpad(x->bn, out, max);
    return BN_bn2bin(x->bn, out);
}
