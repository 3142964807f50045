/* The current curve and its points. */
#include <stdlib.h>

#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include "compat/miracl/mr_state.h"

using mr::Fail;
using mr::Ready;

namespace {
/* Curves OpenSSL knows with their order: a curve given by the same p, a and
 * b is taken from here, so that scalar multiplication can use OpenSSL's
 * constant-time ladder. */
const int kNamedCurves[] = {NID_sm2, NID_X9_62_prime192v1, NID_secp224r1, NID_X9_62_prime256v1,
                            NID_secp384r1, NID_secp521r1, NID_secp192k1, NID_secp224k1,
                            NID_secp256k1};
const int kNamedCount = sizeof kNamedCurves / sizeof kNamedCurves[0];

// The scratch context belongs to the instance and is read without a null check, so callers go
// through Ready first.
BN_CTX* Ctx() { return mr::State()->ctx; }

// Compares by value, using temporaries of its own. A failed allocation or lookup gives the same
// answer as a mismatch, so false doesn't prove that the curves differ.
bool SameCurve(const EC_GROUP* g, const BIGNUM* a, const BIGNUM* b, const BIGNUM* p)
{
    BIGNUM* ga = BN_new();
    BIGNUM* gb = BN_new();
    BIGNUM* gp = BN_new();
    const bool same = ga && gb && gp && EC_GROUP_get_curve(g, gp, ga, gb, Ctx())
                      && BN_cmp(gp, p) == 0 && BN_cmp(ga, a) == 0 && BN_cmp(gb, b) == 0;
    BN_free(ga);
    BN_free(gb);
    BN_free(gp);
    return same;
}

// Answers a group the caller owns, or null when no table entry matches.
EC_GROUP* NamedCurve(const BIGNUM* a, const BIGNUM* b, const BIGNUM* p)
{
    MrState* s = mr::State();
    if (!s->named) {
        s->named = static_cast<EC_GROUP**>(calloc(kNamedCount, sizeof(EC_GROUP*)));
        if (!s->named)
            return nullptr;
        // An entry stays null when OpenSSL can't build that curve, and the search below skips it.
        for (int i = 0; i < kNamedCount; ++i)
            s->named[i] = EC_GROUP_new_by_curve_name(kNamedCurves[i]);
    }
    for (int i = 0; i < kNamedCount; ++i)
        if (s->named[i] && SameCurve(s->named[i], a, b, p))
            return EC_GROUP_dup(s->named[i]);
    return nullptr;
}

/* The point belongs to the current curve. */
bool OnCurrent(std::initializer_list<const epoint*> points)
{
    MrState* s = mr::State();
    if (!s->curve) {
        Fail(CL_ERR_FAILED);
        return false;
    }
    for (const epoint* p : points) {
        if (p->curve != s->curveGeneration) {
            Fail(CL_ERR_FAILED);
            return false;
        }
    }
    return true;
}

/* Coordinates must be field elements. */
bool InField(const BIGNUM* v)
{
    BIGNUM* p = BN_new();
    const bool in = p && EC_GROUP_get_curve(mr::State()->curve, p, nullptr, nullptr, Ctx())
                    && !BN_is_negative(v) && BN_cmp(v, p) < 0;
    BN_free(p);
    return in;
}
}

namespace mr {
void FreeCurves(MrState* state)
{
    if (!state->named)
        return;
    for (int i = 0; i < kNamedCount; ++i)
        EC_GROUP_free(state->named[i]);
    free(state->named);
    // With the pointer cleared, a later NamedCurve call would build the table again instead of
    // reading freed memory.
    state->named = nullptr;
}
}

int ecurve_init(big a, big b, big p, int type)
{
    if (!Ready({a, b, p}))
        return 0;
    if (type != MR_PROJECTIVE && type != MR_AFFINE) {
        Fail(CL_ERR_FAILED);
        return 0;
    }
    MrState* s = mr::State();
    // Returning before the generation changes keeps points made earlier under this same curve
    // usable.
    if (s->curve && SameCurve(s->curve, a->bn, b->bn, p->bn))
        return 1;   /* set up again for every operation: keep what is there */
    // A rejected curve is an expected outcome, so whatever OpenSSL queues up to the matching pop
    // is dropped from its error queue.
    ERR_set_mark();
    EC_GROUP* g = NamedCurve(a->bn, b->bn, p->bn);
    // Only a curve missing from the table pays for the primality test. More than 2 bits and odd
    // means p is at least 5: 3 has two bits and is refused, 5 has three. The group built here has
    // coefficients but no generator or order.
    if (!g && BN_num_bits(p->bn) > 2 && BN_is_odd(p->bn)
        && BN_check_prime(p->bn, Ctx(), nullptr) == 1)
        g = EC_GROUP_new_curve_GFp(p->bn, a->bn, b->bn, Ctx());
    ERR_pop_to_mark();
    if (!g) {
        Fail(CL_ERR_FAILED);
        return 0;
    }
    // The old curve is released only once the new one exists, so a failed call leaves the previous
    // curve and its points in use. Raising the generation then cuts off every point made before.
    EC_GROUP_free(s->curve);
    s->curve = g;
    ++s->curveGeneration;
    return 1;
}

epoint* epoint_init(void)
{
    if (!Ready({}))
        return nullptr;
    MrState* s = mr::State();
    if (!s->curve) {
        Fail(CL_ERR_FAILED);
        return nullptr;
    }
    epoint* p = static_cast<epoint*>(mr::Alloc(sizeof(epoint)));
    if (p)
        p->point = EC_POINT_new(s->curve);
    if (!p || !p->point) {
        // Here either p is null or its point is, so freeing the record alone leaks nothing.
        free(p);
        Fail(CL_ERR_NO_MEMORY);
        return nullptr;
    }
    p->curve = s->curveGeneration;
    return p;   /* a new point is at infinity */
}

void epoint_free(epoint* p)
{
    if (!p)
        return;
    EC_POINT_clear_free(p->point);
    free(p);
}

// Coordinates that name no point are an ordinary answer of 0 with no failure recorded, so mr_error
// doesn't tell about them; y without x is recorded.
int epoint_set(big x, big y, int cb, epoint* p)
{
    if (!Ready({p}) || !OnCurrent({p}))
        return 0;
    const EC_GROUP* g = mr::State()->curve;
    if (!x && !y)
        return EC_POINT_set_to_infinity(g, p->point);
    if (!x) {
        Fail(CL_ERR_FAILED);
        return 0;
    }
    ERR_set_mark();
    // Range checks come first because the OpenSSL setters below would reduce a value that is too
    // large.
    int ok = InField(x->bn) && (!y || InField(y->bn));
    if (ok)
        ok = y ? EC_POINT_set_affine_coordinates(g, p->point, x->bn, y->bn, Ctx())
               : EC_POINT_set_compressed_coordinates(g, p->point, x->bn, cb & 1, Ctx());
    // Only explicit coordinates need this test, as decompression derives y from the curve
    // equation. The OpenSSL call can also answer -1 for an error, hence the comparison with 1.
    if (ok && y)
        ok = EC_POINT_is_on_curve(g, p->point, Ctx()) == 1;
    ERR_pop_to_mark();
    if (!ok)
        EC_POINT_set_to_infinity(g, p->point);
    return ok ? 1 : 0;
}

int epoint_get(epoint* p, big x, big y)
{
    if (!Ready({p}) || !OnCurrent({p}))
        return 0;
    const EC_GROUP* g = mr::State()->curve;
    BIGNUM* px = BN_new();
    BIGNUM* py = BN_new();
    int lsb = 0;
    if (!px || !py) {
        Fail(CL_ERR_NO_MEMORY);
    } else {
        // Infinity has no affine coordinates and OpenSSL refuses to give them; px and py then keep
        // the zero they were created with.
        if (!EC_POINT_is_at_infinity(g, p->point)
            && !EC_POINT_get_affine_coordinates(g, p->point, px, py, Ctx()))
            Fail(CL_ERR_FAILED);
        if (x)
            mr::Store(x->bn, px);
        if (y)
            mr::Store(y->bn, py);
        // Taken from the local y, so the bit is right even when the caller passes no y. With x it
        // is what epoint_set needs as cb to rebuild the point.
        lsb = BN_is_bit_set(py, 0);
    }
    BN_clear_free(px);
    BN_clear_free(py);
    return lsb;
}

int epoint_norm(epoint* p)
{
    if (!Ready({p}) || !OnCurrent({p}))
        return 0;
    // Only the internal representation changes; the point stays the same.
    if (!EC_POINT_make_affine(mr::State()->curve, p->point, Ctx())) {
        Fail(CL_ERR_FAILED);
        return 0;
    }
    return 1;
}

int epoint_x(big x)
{
    if (!Ready({x}))
        return 0;
    const EC_GROUP* g = mr::State()->curve;
    if (!g) {
        Fail(CL_ERR_FAILED);
        return 0;
    }
    EC_POINT* t = EC_POINT_new(g);
    if (!t) {
        Fail(CL_ERR_NO_MEMORY);
        return 0;
    }
    ERR_set_mark();
    // Asking for an even y is enough: the roots y and p - y differ in parity because p is odd, and
    // a lone root y = 0 is even too. The point itself is thrown away.
    const int ok = InField(x->bn) && EC_POINT_set_compressed_coordinates(g, t, x->bn, 0, Ctx());
    ERR_pop_to_mark();
    EC_POINT_free(t);
    return ok ? 1 : 0;
}

int point_at_infinity(epoint* p)
{
    if (!p || !mr::State() || !mr::State()->curve)
        return 1;
    return EC_POINT_is_at_infinity(mr::State()->curve, p->point) == 1;
}

void ecurve_add(epoint* p, epoint* pa)
{
    if (!Ready({p, pa}) || !OnCurrent({p, pa}))
        return;
    // OpenSSL lets the result be one of the operands, and adding a point to itself doubles it, so
    // p and pa may be the same.
    if (!EC_POINT_add(mr::State()->curve, pa->point, pa->point, p->point, Ctx()))
        Fail(CL_ERR_FAILED);
}

void ecurve_sub(epoint* p, epoint* pa)
{
    if (!Ready({p, pa}) || !OnCurrent({p, pa}))
        return;
    const EC_GROUP* g = mr::State()->curve;
    // The negation is done on a copy so that p keeps its value, also when p and pa are the same
    // point and the result is infinity.
    EC_POINT* minus = EC_POINT_dup(p->point, g);
    if (!minus) {
        Fail(CL_ERR_NO_MEMORY);
        return;
    }
    if (!EC_POINT_invert(g, minus, Ctx()) || !EC_POINT_add(g, pa->point, pa->point, minus, Ctx()))
        Fail(CL_ERR_FAILED);
    EC_POINT_free(minus);
}

void ecurve_mult(big e, epoint* pa, epoint* pt)
{
    if (!Ready({e, pa, pt}) || !OnCurrent({pa, pt}))
        return;
    const EC_GROUP* g = mr::State()->curve;
    // The sign and the flags are changed below, so work on a copy and leave the caller's e alone.
    BIGNUM* k = BN_dup(e->bn);
    if (!k) {
        Fail(CL_ERR_NO_MEMORY);
        return;
    }
    // A negative scalar is handled as (-k)P = -(kP): for e = -3 the code computes 3P and then
    // inverts the result.
    const bool negative = BN_is_negative(k);
    BN_set_negative(k, 0);
    /* The scalar may be private (a key or a nonce). With the curve's order
     * known OpenSSL multiplies by a single point with its ladder. */
    BN_set_flags(k, BN_FLG_CONSTTIME);
    if (!EC_POINT_mul(g, pt->point, nullptr, pa->point, k, Ctx())
        || (negative && !EC_POINT_invert(g, pt->point, Ctx())))
        Fail(CL_ERR_FAILED);
    // The copy may hold a private scalar, so it is wiped before being freed.
    BN_clear_free(k);
}
