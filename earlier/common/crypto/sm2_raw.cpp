/*
 * Makes SM2 key pairs, Z values, digests and signatures, and checks signatures, from plain byte
 * arrays. The entry points that use the curve test their pointers, take the crypto mutex with
 * Sm2Begin, run one worker and pass its result to Sm2End, which gives the mutex back. The workers
 * load bytes into big numbers, compute, and free their numbers and points while the mutex is still
 * held. Their results pass through local buffers, so a failure leaves the caller's memory as it
 * was.
 */
#include "common/crypto/sm2_raw.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/sm2_work.h"
#include "common/crypto/sm3.h"

namespace {

/* A new pair under the lock: d in 1..n-2, P = d.G, and P's checks. */
ClErrorCode NewPairLocked(const Sm2Curve* c, uint8_t* d, uint8_t* x, uint8_t* y)
{
    // Everything the cleanup touches is declared before the first goto, since C++ forbids a jump
    // over an initialised variable.
    big bd = mirvar(0), w = mirvar(0);
    epoint *g = epoint_init(), *p = epoint_init(), *check = epoint_init(), *np = epoint_init();
    uint8_t td[SM2_BYTES], tx[SM2_BYTES], ty[SM2_BYTES];
    ClErrorCode rc = mr_error();
    if (rc != 0)
        goto done;
    rc = Sm2SetPoint(c, kSm2CurveParams[SM2_CURVE_GX], kSm2CurveParams[SM2_CURVE_GY], g);
    if (rc != 0)
        goto done;
    decr(c->n, 1, w);   /* d - 1 below n - 2: d in 1..n-2 */
    if ((rc = Sm2DrawBelow(w, bd, false)) != 0)
        goto done;
    ecurve_mult(bd, g, p);
    if ((rc = mr_error()) != 0)
        goto done;
    if (point_at_infinity(p)) {
        rc = SM2_RC_NOT_POINT;
        goto done;
    }
    if (!Sm2GetPoint(p, tx, ty) || !Sm2Store(bd, td)) {
        rc = mr_error() ? mr_error() : SM2_RC_FAILED;
        goto done;
    }
    // The stored bytes, not the computed point, go back through the curve equation, so the values
    // the caller gets are the ones checked.
    if (Sm2SetPoint(c, tx, ty, check) != 0) {
        rc = SM2_RC_CHECK;
        goto done;
    }
    // P = d.G lies in the group of G, whose order is n, so any result but infinity means the
    // arithmetic went wrong.
    ecurve_mult(c->n, check, np);
    if (!point_at_infinity(np)) {
        rc = SM2_RC_ORDER;
        goto done;
    }
    rc = mr_error();
    if (rc == 0) {
        memcpy(d, td, SM2_BYTES);
        memcpy(x, tx, SM2_BYTES);
        memcpy(y, ty, SM2_BYTES);
    }
done:
    MemWipe(td, sizeof td);
    Sm2Kill({bd, w});
    Sm2FreePoints({g, p, check, np});
    return rc;
}

// Computes r = (e + x1) mod n with x1 from k.G, then s = (1 + d)^-1 (k - r.d) mod n. A k that
// leads to an unusable r or s is dropped and another try draws a new one.
ClErrorCode SignLocked(const Sm2Curve* c, const uint8_t* d, const uint8_t* digest, uint8_t* r,
                       uint8_t* s)
{
    big bd = mirvar(0), e = mirvar(0), k = mirvar(0), x1 = mirvar(0), br = mirvar(0),
        bs = mirvar(0), t = mirvar(0), inv = mirvar(0), q = mirvar(0);
    epoint *g = epoint_init(), *kg = epoint_init();
    uint8_t tr[SM2_BYTES], ts[SM2_BYTES];
    ClErrorCode rc = mr_error();
    if (rc != 0)
        goto done;
    Sm2Load(d, bd);
    Sm2Load(digest, e);
    // The limit is n - 1 itself: with d = n - 1, 1 + d is n, which is 0 mod n and has no inverse.
    decr(c->n, 1, t);
    /* 1 + d must be invertible: d in 1..n-2. */
    if (size(bd) == 0 || mr_compare(bd, t) >= 0) {
        rc = CL_ERR_BAD_DATA;
        goto done;
    }
    if ((rc = Sm2SetPoint(c, kSm2CurveParams[SM2_CURVE_GX], kSm2CurveParams[SM2_CURVE_GY], g)) != 0)
        goto done;
    incr(bd, 1, t);
    xgcd(t, c->n, inv, inv, inv);   /* (1 + d)^-1 mod n */
    // This stays the answer when all 64 tries are used up or a result does not fit its bytes.
    rc = SM2_RC_FAILED;
    /* A fixed nonce gives the same k again: the tries are bounded. */
    for (int tries = 0; tries < 64 && mr_error() == 0; ++tries) {
        ClErrorCode drawn = Sm2DrawBelow(c->n, k, true);
        if (drawn != 0) {
            rc = drawn;
            break;
        }
        ecurve_mult(k, g, kg);
        if (point_at_infinity(kg))
            continue;
        epoint_norm(kg);
        epoint_get(kg, x1, nullptr);
        add(e, x1, br);
        divide(br, c->n, q);   /* br = (e + x1) mod n */
        // br and k are each at most n - 1, so their sum stays below 2n and n is the only multiple
        // to test for. With r + k = n, s would equal k itself and give the private key away.
        add(br, k, t);
        if (size(br) == 0 || mr_compare(t, c->n) == 0)
            continue;
        multiply(br, bd, t);
        subtract(k, t, t);     /* k - r.d */
        // k - r.d is often negative and the remainder keeps that sign, so n is added once: with n
        // = 11, -7 becomes 4.
        mad(inv, t, nullptr, c->n, q, bs);
        if (exsign(bs) < 0)
            add(bs, c->n, bs);
        if (size(bs) == 0)
            continue;
        if (Sm2Store(br, tr) && Sm2Store(bs, ts)) {
            memcpy(r, tr, SM2_BYTES);
            memcpy(s, ts, SM2_BYTES);
            rc = 0;
        }
        break;
    }
    if (mr_error() != 0)
        rc = mr_error();
done:
    MemWipe(tr, sizeof tr);
    MemWipe(ts, sizeof ts);
    Sm2Kill({bd, e, k, x1, br, bs, t, inv, q});
    Sm2FreePoints({g, kg});
    return rc;
}

// Since s(1 + d) = k - r.d, k equals s + (r + s)d, so s.G + t.P with t = (r + s) mod n gives the
// signer's point k.G again. Its x plus e, mod n, must then be r.
ClErrorCode VerifyLocked(const Sm2Curve* c, const uint8_t* x, const uint8_t* y,
                         const uint8_t* digest, const uint8_t* r, const uint8_t* s)
{
    big e = mirvar(0), br = mirvar(0), bs = mirvar(0), t = mirvar(0), x1 = mirvar(0),
        q = mirvar(0);
    epoint *g = epoint_init(), *p = epoint_init(), *tp = epoint_init(), *sum = epoint_init();
    ClErrorCode rc = mr_error();
    if (rc != 0)
        goto done;
    // The key is checked before r and s are looked at, so a point off the curve gives -2 even with
    // a bad signature.
    if ((rc = Sm2SetPoint(c, x, y, p)) != 0)
        goto done;
    if ((rc = Sm2SetPoint(c, kSm2CurveParams[SM2_CURVE_GX], kSm2CurveParams[SM2_CURVE_GY], g)) != 0)
        goto done;
    rc = SM2_RC_FAILED;
    Sm2Load(digest, e);
    Sm2Load(r, br);
    Sm2Load(s, bs);
    if (size(br) == 0 || mr_compare(br, c->n) >= 0 || size(bs) == 0 || mr_compare(bs, c->n) >= 0)
        goto done;
    add(br, bs, t);
    divide(t, c->n, q);
    if (size(t) == 0)
        goto done;
    ecurve_mult(bs, g, sum);
    ecurve_mult(t, p, tp);
    ecurve_add(tp, sum);
    if (point_at_infinity(sum))
        goto done;
    epoint_norm(sum);
    epoint_get(sum, x1, nullptr);
    add(e, x1, t);
    divide(t, c->n, q);
    if (mr_error() == 0 && mr_compare(t, br) == 0)
        rc = 0;
done:
    Sm2Kill({e, br, bs, t, x1, q});
    Sm2FreePoints({g, p, tp, sum});
    return rc;
}

}  // namespace

ClErrorCode Sm2NewKeyPair(uint8_t* d, uint8_t* x, uint8_t* y)
{
    if (!d || !x || !y)
        return CL_ERR_INVALID_PARAM;
    const Sm2Curve* c = nullptr;
    ClErrorCode rc = Sm2Begin(&c);
    if (rc != 0)
        return rc;
    return Sm2End(NewPairLocked(c, d, x, y));
}

ClErrorCode Sm2SignDigest(const uint8_t* d, const uint8_t* digest, uint8_t* r, uint8_t* s)
{
    if (!d || !digest || !r || !s)
        return CL_ERR_INVALID_PARAM;
    const Sm2Curve* c = nullptr;
    ClErrorCode rc = Sm2Begin(&c);
    if (rc != 0)
        return rc;
    return Sm2End(SignLocked(c, d, digest, r, s));
}

ClErrorCode Sm2VerifyDigest(const uint8_t* x, const uint8_t* y, const uint8_t* digest,
                            const uint8_t* r, const uint8_t* s)
{
    if (!x || !y || !digest || !r || !s)
        return CL_ERR_INVALID_PARAM;
    const Sm2Curve* c = nullptr;
    ClErrorCode rc = Sm2Begin(&c);
    if (rc != 0)
        return rc;
    return Sm2End(VerifyLocked(c, x, y, digest, r, s));
}

ClErrorCode Sm2GetZ(const char* userId, const uint8_t* x, const uint8_t* y, uint8_t* z)
{
    if (!x || !y || !z)
        return CL_ERR_INVALID_PARAM;
    const char* id = userId ? userId : SM2_DEFAULT_ID;
    const size_t idLength = strlen(id);
    // 8191 bytes are 65528 bits and fit ENTL; 8192 would be 65536 and wrap to 0.
    if (idLength > SM2_MAX_ID_BYTES)
        return CL_ERR_INVALID_PARAM;
    const Sm2Curve* c = nullptr;
    ClErrorCode rc = Sm2Begin(&c);
    if (rc != 0)
        return rc;
    uint8_t tz[SM3_DIGEST_SIZE];
    rc = Sm2End(Sm2ZLocked(c, (const uint8_t*)id, (uint32_t)idLength, x, y, tz));
    if (rc == 0)
        memcpy(z, tz, sizeof tz);
    return rc;
}

uint32_t Sm2DigestForKey(int zFlag, const KeyBlob* keyBlob, const uint8_t* message,
                         uint32_t messageLength, uint8_t* out)
{
    if (!keyBlob || !out || (!message && messageLength))
        return CL_ERR_INVALID_PARAM;
    uint8_t z[SM3_DIGEST_SIZE];
    if (zFlag == 1) {
        /* A key off the curve has no Z: its failure goes to the caller
         * rather than a digest over an unset Z. */
        const ClErrorCode rc = Sm2GetZ(nullptr, keyBlob->sm2.x, keyBlob->sm2.y, z);
        if (rc != 0)
            return rc;
    }
    Sm3Context h;
    Sm3Init(&h);
    if (zFlag == 1)
        Sm3Update(&h, z, sizeof z);
    // An empty message may be null; the digest then covers Z alone, or nothing.
    if (messageLength)
        Sm3Update(&h, message, messageLength);
    Sm3Final(&h, out);
    MemWipe(&h, sizeof h);
    return SM3_DIGEST_SIZE;
}

ClErrorCode Sm2VerifyRecordDigest(const KeyBlob* keyBlob, HashId hashId, const uint8_t* digest,
                                  const uint8_t* sig, uint32_t sigLength)
{
    uint32_t digestSize = 0;
    if (!keyBlob || !digest || !sig || sigLength != SM2_SIGNATURE_BYTES ||
        HashGetSizesById(hashId, nullptr, nullptr, &digestSize) != 0 || digestSize != SM2_BYTES)
        return SM2_RC_FAILED;
    // r is bytes 0..31 of sig and s bytes 32..63; the length test above guarantees both halves.
    return Sm2VerifyDigest(keyBlob->sm2.x, keyBlob->sm2.y, digest, sig, sig + SM2_BYTES);
}
