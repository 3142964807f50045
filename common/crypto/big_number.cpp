/*
 * Wraps OpenSSL's BIGNUM arithmetic in calls that check their pointers and report failure by a
 * null result or an error code. Most operations pass a lambda to IntoResult, which computes in a
 * temporary number and copies it to the caller's result, or to a new number that the caller must
 * release. The two wrapping subtractions share SubWrapInto, which imitates fixed-width unsigned
 * arithmetic. Each call makes its own BN_CTX, so nothing is shared between calls.
 */
#include "common/crypto/big_number.h"

#include <limits.h>
#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"

namespace {

/* Runs op into a work number of a fresh context, then copies the work number
 * into the result (made when null). Working apart from the result lets the
 * result be one of the operands whatever OpenSSL allows for each call. */
template <typename Op>
BIGNUM* IntoResult(BIGNUM* result, Op op)
{
    BIGNUM* out = result ? result : BN_new();
    BN_CTX* ctx = BN_CTX_new();
    int ok = 0;
    if (out && ctx) {
        BN_CTX_start(ctx);
        BIGNUM* work = BN_CTX_get(ctx);
        // The copy comes last, so an op that fails leaves the caller's result as it was.
        ok = work && op(work, ctx) == 1 && BN_copy(out, work) != nullptr;
        BN_CTX_end(ctx);
    }
    BN_CTX_free(ctx); /* clears the pool's numbers */
    if (!ok) {
        // Only a number made here is released; one passed in stays the caller's even on failure.
        if (!result)
            BN_clear_free(out);
        return nullptr;
    }
    return out;
}

/* The wrapped difference of BnSubWrap into work (a context's number). */
int SubWrapInto(BIGNUM* work, const BIGNUM* a, uint32_t aLen, const BIGNUM* b, uint32_t bLen,
                uint8_t* borrow)
{
    // The lengths given may count leading zero bytes that a BIGNUM does not keep, so each
    // operand's width is the larger of the given and the actual size.
    uint32_t wa = aLen > (uint32_t)BN_num_bytes(a) ? aLen : (uint32_t)BN_num_bytes(a);
    uint32_t wb = bLen > (uint32_t)BN_num_bytes(b) ? bLen : (uint32_t)BN_num_bytes(b);
    uint32_t width = wa > wb ? wa : wb;
    if (BN_cmp(a, b) >= 0) {
        *borrow = 0;
        return BN_sub(work, a, b);
    }
    // The bit index 8 * width must fit the int that BN_set_bit takes.
    if (width > (uint32_t)(INT_MAX / 8) - 1)
        return 0;
    *borrow = 1;
    // Since a < b, bit 8 * width is still clear in a, and setting it adds 256^width. For a = 3, b
    // = 5 and one-byte lengths: 3 + 256 - 5 = 254, with borrow 1.
    return BN_copy(work, a) && BN_set_bit(work, (int)(8 * width)) && BN_sub(work, work, b);
}

} // namespace

BIGNUM* BnNew(void) { return BN_new(); }

void BnFree(BIGNUM* n) { BN_clear_free(n); }

BIGNUM* BnFromBytes(const uint8_t* bytes, uint32_t length, BIGNUM* result)
{
    // An empty input is refused, not read as zero. With a null result BN_bin2bn makes the number,
    // which the caller then owns.
    if (!bytes || length == 0 || length > (uint32_t)INT_MAX)
        return nullptr;
    return BN_bin2bn(bytes, (int)length, result);
}

ClErrorCode BnToBytes(const BIGNUM* n, uint8_t* out, uint32_t outLen)
{
    if (!n || !out || outLen == 0)
        return CL_ERR_INVALID_PARAM;
    // Cleared before the later failure exits, so old contents of out do not pass for a result.
    MemWipe(out, outLen);
    uint32_t need = (uint32_t)BN_num_bytes(n);
    // Enough room: the number is padded with zeros on the left, so 0x010203 in 5 bytes gives 00 00
    // 01 02 03.
    if (outLen >= need) {
        if (outLen > (uint32_t)INT_MAX)
            return CL_ERR_BAD_DATA;
        return BN_bn2binpad(n, out, (int)outLen) == (int)outLen ? CL_OK : CL_ERR_BAD_DATA;
    }

    /* Shorter output: the whole number goes into a work area, its tail out. */
    ClErrorCode rc = CL_OK;
    uint8_t stackArea[4096];
    uint8_t* area = stackArea;
    uint8_t* heapArea = nullptr;
    if (need > sizeof(stackArea)) {
        if (MemAlloc(&heapArea, nullptr, need) != CL_OK)
            return CL_ERR_NO_MEMORY;
        area = heapArea;
    }
    // Keeps the low-order bytes, n mod 256^outLen: 0x010203 in 2 bytes gives 02 03. The answer is
    // still CL_OK, so callers who must not lose high bytes compare BnNumBytes first.
    if (BN_bn2binpad(n, area, (int)need) == (int)need)
        memcpy(out, area + (need - outLen), outLen);
    else
        rc = CL_ERR_BAD_DATA;
    MemWipe(area, need);
    MemFree(&heapArea);
    return rc;
}

uint32_t BnNumBits(const BIGNUM* n) { return n ? (uint32_t)BN_num_bits(n) : 0; }

uint32_t BnNumBytes(const BIGNUM* n) { return (BnNumBits(n) + 7) / 8; }

int BnCompare(const BIGNUM* a, const BIGNUM* b)
{
    // A null sorts below any number, and two nulls are equal.
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    int c = BN_cmp(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A null is not zero here: it answers 0, the same as a non-zero number.
int BnIsZero(const BIGNUM* n) { return n && BN_is_zero(n) ? 1 : 0; }

BIGNUM* BnAddWord(BIGNUM* n, uint32_t word)
{
    if (!n)
        return nullptr;
    return BN_add_word(n, word) == 1 ? n : nullptr;
}

BIGNUM* BnAdd(const BIGNUM* a, const BIGNUM* b, BIGNUM* result)
{
    if (!a || !b)
        return nullptr;
    return IntoResult(result, [&](BIGNUM* w, BN_CTX*) { return BN_add(w, a, b); });
}

BIGNUM* BnSubWrap(const BIGNUM* a, uint32_t aLen, const BIGNUM* b, uint32_t bLen,
                  BIGNUM* result, uint8_t* borrow)
{
    if (!a || !b || !borrow)
        return nullptr;
    uint8_t flag = 0;
    BIGNUM* r = IntoResult(result, [&](BIGNUM* w, BN_CTX*) {
        return SubWrapInto(w, a, aLen, b, bLen, &flag);
    });
    // *borrow is written only on success.
    if (r)
        *borrow = flag;
    return r;
}

BIGNUM* BnMul(const BIGNUM* a, const BIGNUM* b, BIGNUM* result)
{
    if (!a || !b)
        return nullptr;
    return IntoResult(result, [&](BIGNUM* w, BN_CTX* ctx) { return BN_mul(w, a, b, ctx); });
}

ClErrorCode BnDivMod(BIGNUM* quotient, BIGNUM* remainder, const BIGNUM* dividend,
                     const BIGNUM* divisor)
{
    // One number cannot take both results, as the second copy would overwrite the first. Either
    // may be the dividend or divisor, because the division runs on context numbers.
    if (!quotient || !remainder || !dividend || !divisor || quotient == remainder ||
        BN_is_zero(divisor))
        return CL_ERR_INVALID_PARAM;
    BN_CTX* ctx = BN_CTX_new();
    if (!ctx)
        return CL_ERR_NO_MEMORY;
    ClErrorCode rc = CL_ERR_BAD_DATA;
    BN_CTX_start(ctx);
    BIGNUM* q = BN_CTX_get(ctx);
    BIGNUM* r = BN_CTX_get(ctx);
    // Testing r covers q too: once BN_CTX_get fails, later calls on that context fail as well.
    if (r && BN_div(q, r, dividend, divisor, ctx) == 1 && BN_copy(quotient, q) &&
        BN_copy(remainder, r))
        rc = CL_OK;
    BN_CTX_end(ctx);
    BN_CTX_free(ctx);
    return rc;
}

BIGNUM* BnMod(const BIGNUM* a, const BIGNUM* m, BIGNUM* result)
{
    if (!a || !m)
        return nullptr;
    // The remainder takes the sign of a, unlike BN_mod_add's, which is never negative. A zero m
    // makes BN_div fail, giving null.
    return IntoResult(result, [&](BIGNUM* w, BN_CTX* ctx) { return BN_div(nullptr, w, a, m, ctx); });
}

BIGNUM* BnModAdd(const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BIGNUM* result)
{
    if (!a || !b || !m)
        return nullptr;
    return IntoResult(result, [&](BIGNUM* w, BN_CTX* ctx) { return BN_mod_add(w, a, b, m, ctx); });
}

BIGNUM* BnModSubWrap(const BIGNUM* a, uint32_t aLen, const BIGNUM* b, uint32_t bLen,
                     const BIGNUM* m, BIGNUM* result)
{
    if (!a || !b || !m)
        return nullptr;
    // Reduces the wrapped difference, not a - b itself: for a = 3, b = 5, one-byte lengths and m =
    // 7 it gives 254 mod 7 = 2, where (3 - 5) mod 7 would be 5.
    return IntoResult(result, [&](BIGNUM* w, BN_CTX* ctx) {
        uint8_t borrow = 0;
        BIGNUM* diff = BN_CTX_get(ctx);
        return diff && SubWrapInto(diff, a, aLen, b, bLen, &borrow) == 1 ?
                   BN_div(nullptr, w, diff, m, ctx) : 0;
    });
}

BIGNUM* BnModMul(const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BIGNUM* result)
{
    if (!a || !b || !m)
        return nullptr;
    return IntoResult(result, [&](BIGNUM* w, BN_CTX* ctx) { return BN_mod_mul(w, a, b, m, ctx); });
}

BIGNUM* BnModExp(const BIGNUM* a, const BIGNUM* e, const BIGNUM* m, BIGNUM* result)
{
    if (!a || !e || !m)
        return nullptr;
    return IntoResult(result, [&](BIGNUM* w, BN_CTX* ctx) {
        // The flag is set on a copy because e is const and belongs to the caller.
        BIGNUM* secret = BN_CTX_get(ctx);
        if (!secret || !BN_copy(secret, e))
            return 0;
        /* OpenSSL's constant-time exponentiation exists for odd moduli only. */
        if (BN_is_odd(m))
            BN_set_flags(secret, BN_FLG_CONSTTIME);
        return BN_mod_exp(w, a, secret, m, ctx);
    });
}

BIGNUM* BnModInverse(const BIGNUM* a, const BIGNUM* m, BIGNUM* result)
{
    if (!a || !m)
        return nullptr;
    // Without an inverse, when a and m share a factor, the op answers 0 and the caller gets null.
    return IntoResult(result, [&](BIGNUM* w, BN_CTX* ctx) {
        return BN_mod_inverse(w, a, m, ctx) ? 1 : 0;
    });
}

// Finds s and t with a*s + b*t = g. For a = 12, b = 18: g = 6, a' = 2, b' = 3, s = 2, t = (1 - 4)
// / 3 = -1, and 24 - 18 = 6.
BIGNUM* BnExtGcd(const BIGNUM* a, const BIGNUM* b, BIGNUM* g, BIGNUM* s, BIGNUM* t)
{
    if (!a || !b || !s || !t || s == t || g == s || g == t)
        return nullptr;
    // Kept outside the context because they must outlive IntoResult; s and t are filled only after
    // a and b have been read for the last time.
    BIGNUM* sw = BN_new();
    BIGNUM* tw = BN_new();
    BIGNUM* r = nullptr;
    if (sw && tw) {
        r = IntoResult(g, [&](BIGNUM* gw, BN_CTX* ctx) {
            BIGNUM* a1 = BN_CTX_get(ctx);
            BIGNUM* b1 = BN_CTX_get(ctx);
            BIGNUM* prod = BN_CTX_get(ctx);
            if (!prod || !BN_gcd(gw, a, b, ctx))
                return 0;
            // Must precede the divisions: with a and b both zero, gw is 0 and cannot divide.
            if (BN_is_zero(b)) /* gcd(a, 0) = a = a*1 + 0*0 */
                return BN_set_word(sw, 1) && BN_set_word(tw, 0) ? 1 : 0;
            if (!BN_div(a1, nullptr, a, gw, ctx) || !BN_div(b1, nullptr, b, gw, ctx))
                return 0;
            if (BN_is_one(b1)) /* b divides a: g = b = a*0 + b*1 */
                return BN_set_word(sw, 0) && BN_set_word(tw, 1) ? 1 : 0;
            /* s = a'^-1 mod b', t = (1 - a's) / b' (an exact division). */
            if (!BN_mod_inverse(sw, a1, b1, ctx) || !BN_mul(prod, a1, sw, ctx) ||
                !BN_sub(prod, BN_value_one(), prod))
                return 0;
            return BN_div(tw, nullptr, prod, b1, ctx);
        });
    }
    // A given g already holds the gcd here, so a null return does not promise unchanged outputs.
    if (r && (!BN_copy(s, sw) || !BN_copy(t, tw))) {
        if (!g)
            BN_clear_free(r);
        r = nullptr;
    }
    BN_clear_free(sw);
    BN_clear_free(tw);
    return r;
}
