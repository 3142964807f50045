/*
 * Encrypts and decrypts with an SM2 key pair, in one call or as a stream of parts. The public
 * functions check arguments and answer size queries before they take the curve with Sm2Begin; the
 * Locked functions then do the point work, and their code goes through Sm2End. DrawPointsLocked
 * supplies C1 and the shared point to both encryption paths. The mask is generated straight into
 * the output buffer and the input is XORed over it. A stream keeps the shared point, KDF counter
 * and running hash in the caller's Sm2StreamState, so its parts must come in order.
 */
#include "common/crypto/sm2_encryption.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/size_query.h"
#include "common/crypto/sm2_check_value.h"
#include "common/crypto/sm2_raw.h"
#include "common/crypto/sm2_work.h"

namespace {

/* A fixed nonce repeats its k: redraws are bounded. */
const int kMaxDraws = 16;

/* A fresh k for the point P: C1 = k.G into c1, k.P into x2 || y2. */
ClErrorCode DrawPointsLocked(const Sm2Curve* c, epoint* p, uint8_t* c1, uint8_t* x2y2)
{
    // Each step runs only while rc is 0, and every path reaches the release of k and the points at
    // the end.
    big k = mirvar(0);
    epoint *g = epoint_init(), *kg = epoint_init(), *kp = epoint_init();
    ClErrorCode rc = mr_error();
    if (rc == 0)
        rc = Sm2SetPoint(c, kSm2CurveParams[SM2_CURVE_GX], kSm2CurveParams[SM2_CURVE_GY], g);
    if (rc == 0)
        rc = Sm2DrawBelow(c->n, k, true);
    if (rc == 0) {
        ecurve_mult(k, g, kg);
        ecurve_mult(k, p, kp);
        // A point that cannot be read without a layer error still becomes SM2_RC_FAILED, so
        // success means that both c1 and x2y2 are filled.
        if (!Sm2GetPoint(kg, c1, c1 + SM2_BYTES) || !Sm2GetPoint(kp, x2y2, x2y2 + SM2_BYTES))
            rc = mr_error() ? mr_error() : SM2_RC_FAILED;
    }
    Sm2Kill({k});
    Sm2FreePoints({g, kg, kp});
    return rc;
}

// The point is stored in *p before it is checked, so the caller has to free it even when the
// coordinates are refused.
ClErrorCode PublicPointLocked(const Sm2Curve* c, const uint8_t* x, const uint8_t* y, epoint** p)
{
    *p = epoint_init();
    if (!*p)
        return mr_error();
    return Sm2SetPoint(c, x, y, *p);
}

/* C1, then the message masked at c2 and its C3 at c3 (both inside out). */
ClErrorCode EncryptLocked(const Sm2Curve* c, const uint8_t* x, const uint8_t* y,
                          const uint8_t* in, uint32_t length, uint8_t* out, uint32_t layout)
{
    // For a 10-byte message, C1C3C2 puts C3 at 64 and C2 at 96; C1C2C3 puts C2 at 64 and C3 at 74.
    uint8_t* c2 = out + SM2_C1_BYTES + (layout == SM2_LAYOUT_C1C3C2 ? SM2_C3_BYTES : 0);
    uint8_t* c3 = layout == SM2_LAYOUT_C1C3C2 ? out + SM2_C1_BYTES : out + SM2_C1_BYTES + length;
    uint8_t x2y2[2 * SM2_BYTES];
    epoint* p = nullptr;
    ClErrorCode rc = PublicPointLocked(c, x, y, &p);
    for (int draw = 0; rc == 0; ++draw) {
        if (draw == kMaxDraws) {
            rc = SM2_RC_FAILED;
            break;
        }
        if ((rc = DrawPointsLocked(c, p, out, x2y2)) != 0)
            break;
        // A new k gives a new mask, so the counter starts again at 1 on each draw.
        uint32_t counter = 1;
        Sm2Kdf(x2y2, sizeof x2y2, &counter, c2, length);
        if (Sm2AllZero(c2, length))
            continue;   /* the message would go out in clear */
        MemXor(in, c2, length);
        // C3 covers the plaintext, read from in after c2 has been written; this is one reason why
        // input and output must not overlap.
        Sm2CheckValue(x2y2, in, length, c3);
        break;
    }
    MemWipe(x2y2, sizeof x2y2);
    epoint_free(p);
    return rc;
}

// Handles one part. A fresh state first draws k and writes C1; a started one resumes from the
// stored x2, y2 and counter. Only a fresh part can go round the loop again, because a started
// stream has already sent its C1 and is bound to that k.
ClErrorCode StreamLocked(const Sm2Curve* c, const uint8_t* x, const uint8_t* y, int final,
                         Sm2StreamState* state, const uint8_t* in, uint32_t length,
                         uint8_t* out, uint32_t* written)
{
    const bool fresh = !state->started;
    uint8_t* c2 = out + (fresh ? SM2_C1_BYTES : 0);
    ClErrorCode rc = 0;
    epoint* p = nullptr;
    if (fresh)
        rc = PublicPointLocked(c, x, y, &p);
    for (int draw = 0; rc == 0; ++draw) {
        if (fresh) {
            if (draw == kMaxDraws) {
                rc = SM2_RC_FAILED;
                break;
            }
            uint8_t x2y2[2 * SM2_BYTES];
            rc = DrawPointsLocked(c, p, out, x2y2);
            if (rc == 0) {
                memcpy(state->x2, x2y2, SM2_BYTES);
                memcpy(state->y2, x2y2 + SM2_BYTES, SM2_BYTES);
                state->counter = 1;
                // The hash restarts with each draw, so x2 of a rejected k does not stay in C3.
                Sm3Init(&state->sm3);
                Sm3Update(&state->sm3, state->x2, SM2_BYTES);
            }
            MemWipe(x2y2, sizeof x2y2);
            if (rc != 0)
                break;
        }
        uint8_t x2y2[2 * SM2_BYTES];
        memcpy(x2y2, state->x2, SM2_BYTES);
        memcpy(x2y2 + SM2_BYTES, state->y2, SM2_BYTES);
        // The KDF advances a copy; the state takes it over only once the mask is accepted.
        uint32_t counter = state->counter;
        Sm2Kdf(x2y2, sizeof x2y2, &counter, c2, length);
        MemWipe(x2y2, sizeof x2y2);
        // An empty part, such as a final call that only adds C3, has no mask to reject.
        if (length && Sm2AllZero(c2, length)) {
            if (fresh)
                continue;   /* C1 is not out yet: another k */
            rc = SM2_RC_FAILED;
            break;
        }
        // With 32 bytes per KDF block, a first part of 128 bytes uses counters 1 to 4 and leaves 5
        // for the next part.
        state->counter = counter;
        state->started = 1;
        MemXor(in, c2, length);
        Sm3Update(&state->sm3, in, length);
        *written = (fresh ? SM2_C1_BYTES : 0) + length;
        // The final part closes the hash begun with x2 and fed by all parts, then writes C3
        // directly behind this part's C2.
        if (final) {
            Sm3Update(&state->sm3, state->y2, SM2_BYTES);
            Sm3Final(&state->sm3, c2 + length);
            *written += SM2_C3_BYTES;
        }
        break;
    }
    epoint_free(p);
    return rc;
}

ClErrorCode DecryptLocked(const Sm2Curve* c, const uint8_t* d, const uint8_t* in,
                          uint32_t length, uint8_t* out, uint32_t mode)
{
    // Sm2DecryptEx has refused inputs below 96 bytes, so this cannot wrap.
    const uint32_t m = length - SM2_CIPHER_EXTRA;
    big bd = mirvar(0);
    epoint *c1 = epoint_init(), *shared = epoint_init();
    uint8_t x2y2[2 * SM2_BYTES];
    ClErrorCode rc = mr_error();
    if (rc != 0)
        goto done;
    Sm2Load(d, bd);
    // d must lie in 1 to n - 1; zero and values from n upwards are refused before any point work.
    if (size(bd) == 0 || mr_compare(bd, c->n) >= 0) {
        rc = CL_ERR_INVALID_PARAM;
        goto done;
    }
    // C1 is taken from the ciphertext, so it has to pass as a curve point before d is applied to
    // it.
    if ((rc = Sm2SetPoint(c, in, in + SM2_BYTES, c1)) != 0)
        goto done;
    ecurve_mult(bd, c1, shared);
    if (!Sm2GetPoint(shared, x2y2, x2y2 + SM2_BYTES)) {
        rc = mr_error() ? mr_error() : SM2_RC_FAILED;
        goto done;
    }
    {
        uint32_t counter = 1;
        Sm2Kdf(x2y2, sizeof x2y2, &counter, out, m);
    }
    // Failure is the default from here on; only a matching C3 sets rc to 0.
    rc = SM2_RC_FAILED;
    if (Sm2AllZero(out, m))
        goto done;
    /* The mask sits in out; each form XORs its C2 in and, when C3 does not
     * match, out again. */
    for (uint32_t form : {SM2_DECRYPT_C1C3C2, SM2_DECRYPT_C1C2C3}) {
        if (!(mode & form))
            continue;
        // For a 106-byte input m is 10: the first form reads C3 at 64 and C2 at 96, the second C2
        // at 64 and C3 at 74.
        const uint8_t* c2 = in + SM2_C1_BYTES + (form == SM2_DECRYPT_C1C3C2 ? SM2_C3_BYTES : 0);
        const uint8_t* c3 = form == SM2_DECRYPT_C1C3C2 ? in + SM2_C1_BYTES : in + SM2_C1_BYTES + m;
        MemXor(c2, out, m);
        uint8_t u[SM3_DIGEST_SIZE];
        Sm2CheckValue(x2y2, out, m, u);
        // The differences of all 32 bytes are collected before the decision, so the loop takes the
        // same number of steps wherever a mismatch lies.
        uint8_t diff = 0;
        for (uint32_t i = 0; i < SM2_C3_BYTES; ++i)
            diff |= (uint8_t)(u[i] ^ c3[i]);
        if (diff == 0) {
            rc = 0;
            break;
        }
        MemXor(c2, out, m);
    }
done:
    MemWipe(x2y2, sizeof x2y2);
    Sm2Kill({bd});
    Sm2FreePoints({c1, shared});
    return rc;
}

/* A one-shot operation of needed output bytes, run with the curve held:
 * on success *outLength = needed, on failure those bytes of out are wiped
 * (no unchecked plaintext or partial ciphertext is left behind). */
template <typename Op>
ClErrorCode OneShotOnCurve(uint8_t* out, uint32_t* outLength, uint32_t needed, Op op)
{
    // When Sm2Begin fails, the operation has not run, so out is left as it was and Sm2End is not
    // called.
    const Sm2Curve* c = nullptr;
    ClErrorCode rc = Sm2Begin(&c);
    if (rc != 0)
        return rc;
    // op runs to its end before Sm2End is entered, so all layer numbers and points are released
    // while the curve is still held.
    rc = Sm2End(op(c));
    if (rc == 0)
        *outLength = needed;
    else
        MemWipe(out, needed);
    return rc;
}

}  // namespace

ClErrorCode Sm2EncryptEx(const uint8_t* x, const uint8_t* y, const uint8_t* input,
                         uint32_t inputLength, uint8_t* out, uint32_t* outLength,
                         uint32_t layout)
{
    if (!x || !y || !input || !outLength || inputLength == 0 || inputLength > SM2_MAX_MESSAGE ||
        (layout != SM2_LAYOUT_C1C2C3 && layout != SM2_LAYOUT_C1C3C2))
        return CL_ERR_INVALID_PARAM;
    // The limit on inputLength keeps this sum within 32 bits.
    const uint32_t needed = inputLength + SM2_CIPHER_EXTRA;
    ClErrorCode rc = CL_OK;
    if (SizeQueryAnswered(out, outLength, needed, &rc))
        return rc;
    return OneShotOnCurve(out, outLength, needed, [&](const Sm2Curve* c) {
        return EncryptLocked(c, x, y, input, inputLength, out, layout);
    });
}

ClErrorCode Sm2PublicEncrypt(const uint8_t* x, const uint8_t* y, const uint8_t* input,
                             uint32_t inputLength, uint8_t* out, uint32_t* outLength)
{
    return Sm2EncryptEx(x, y, input, inputLength, out, outLength, SM2_LAYOUT_C1C3C2);
}

ClErrorCode Sm2DecryptEx(const uint8_t* d, const uint8_t* input, uint32_t inputLength,
                         uint8_t* out, uint32_t* outLength, uint32_t mode)
{
    if (!d || !input || !outLength || mode > SM2_DECRYPT_ANY || inputLength < SM2_CIPHER_EXTRA)
        return CL_ERR_INVALID_PARAM;
    const uint32_t needed = inputLength - SM2_CIPHER_EXTRA;
    ClErrorCode rc = CL_OK;
    if (SizeQueryAnswered(out, outLength, needed, &rc))
        return rc;
    // Placed after the size query, so a caller with no form selected can still learn the size; no
    // curve is needed to fail.
    if (mode == 0) {
        MemWipe(out, needed);
        return SM2_RC_FAILED;
    }
    return OneShotOnCurve(out, outLength, needed, [&](const Sm2Curve* c) {
        return DecryptLocked(c, d, input, inputLength, out, mode);
    });
}

ClErrorCode Sm2PrivateDecrypt(const uint8_t* d, const uint8_t* input, uint32_t inputLength,
                              uint8_t* out, uint32_t* outLength)
{
    return Sm2DecryptEx(d, input, inputLength, out, outLength, SM2_DECRYPT_ANY);
}

ClErrorCode Sm2StreamEncryptCall(const uint8_t* x, const uint8_t* y, int final,
                                 Sm2StreamState* state, const uint8_t* input,
                                 uint32_t inputLength, uint8_t* out, uint32_t* outLength)
{
    if (!state || !outLength || (!input && inputLength) || state->started > 1 ||
        (!state->started && (!x || !y)))
        return CL_ERR_INVALID_PARAM;
    // 64 bytes are two whole KDF blocks. A shorter remainder would leave part of a block unused,
    // and the next part would continue with the wrong mask bytes.
    if (!final && inputLength % 64 != 0)
        return SM2_RC_CHECK;
    const uint32_t extra = (state->started ? 0 : SM2_C1_BYTES) + (final ? SM2_C3_BYTES : 0);
    // On a fresh final part extra is 96, so inputLength may be at most 0xFFFFFF9F.
    if (inputLength > 0xFFFFFFFFu - extra)
        return CL_ERR_INVALID_PARAM;
    const uint32_t needed = inputLength + extra;
    ClErrorCode rc = CL_OK;
    if (SizeQueryAnswered(out, outLength, needed, &rc))
        return rc;
    const Sm2Curve* c = nullptr;
    if ((rc = Sm2Begin(&c)) != 0)
        return rc;
    uint32_t written = 0;
    // Stands in for a null input of length 0, so the XOR and hash calls get a valid pointer.
    static const uint8_t kNothing = 0;
    rc = Sm2End(StreamLocked(c, x, y, final, state, input ? input : &kNothing, inputLength, out,
                             &written));
    if (rc == 0) {
        *outLength = written;
        if (final)
            MemWipe(state, sizeof *state);   /* x2 and y2 are secrets */
    } else {
        MemWipe(out, needed);
        MemWipe(state, sizeof *state);   /* a failed part ends the stream */
    }
    return rc;
}
