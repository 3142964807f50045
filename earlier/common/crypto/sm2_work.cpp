/*
 * Moves values between 32-byte arrays and the big-number layer, and brackets that work with the
 * lock and the curve setup. A caller opens with Sm2Begin, loads, checks, draws and stores through
 * the helpers, frees its numbers and ends with Sm2End. The nonce source is the one variable kept
 * here; failures of the layer travel in its own error record, which the helpers read after their
 * work.
 */
#include "common/crypto/sm2_work.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/lifecycle.h"
#include "common/crypto/rand_pool.h"
#include "common/crypto/sm2_raw.h"

namespace {
Sm2NonceSource g_nonce;
}

void Sm2SetNonceSource(Sm2NonceSource source) { g_nonce = source; }

ClErrorCode Sm2Begin(const Sm2Curve** curve)
{
    ClErrorCode rc = LibCryptoLock();
    if (rc != 0)
        return rc;
    rc = Sm2CurveSetup(curve);
    // The setup's code is the answer, so the result of the unlock is dropped.
    if (rc != 0)
        LibCryptoUnlock(0);
    return rc;
}

ClErrorCode Sm2End(ClErrorCode rc) { return LibCryptoUnlock(rc); }

void Sm2Kill(std::initializer_list<big> numbers)
{
    for (big x : numbers)
        mirkill(x);
}

void Sm2FreePoints(std::initializer_list<epoint*> points)
{
    for (epoint* p : points)
        epoint_free(p);
}

void Sm2Load(const uint8_t* bytes, big x) { bytes_to_big((int)SM2_BYTES, (const char*)bytes, x); }

bool Sm2Store(big x, uint8_t* bytes)
{
    uint8_t tmp[SM2_BYTES];
    // The value is right-justified with leading zeros: 5 becomes 31 zero bytes and then 05.
    const bool ok = big_to_bytes((int)SM2_BYTES, x, (char*)tmp, 1) == (int)SM2_BYTES && mr_error() == 0;
    if (ok)
        memcpy(bytes, tmp, SM2_BYTES);
    MemWipe(tmp, sizeof tmp);
    return ok;
}

ClErrorCode Sm2SetPoint(const Sm2Curve* curve, const uint8_t* x, const uint8_t* y, epoint* p)
{
    if (!curve || !p)
        return SM2_RC_FAILED;
    big bx = mirvar(0), by = mirvar(0);
    ClErrorCode rc = SM2_RC_NOT_POINT;
    Sm2Load(x, bx);
    Sm2Load(y, by);
    if (mr_error() != 0)
        rc = mr_error();
    else if (epoint_x(bx) && epoint_set(bx, by, 0, p))
        rc = 0;
    Sm2Kill({bx, by});
    return rc;
}

bool Sm2GetPoint(epoint* p, uint8_t* x, uint8_t* y)
{
    if (point_at_infinity(p))
        return false;
    big bx = mirvar(0), by = mirvar(0);
    epoint_norm(p);
    epoint_get(p, bx, by);
    bool ok = mr_error() == 0;
    // x may already be written when y fails, so a caller that needs both or neither passes local
    // buffers, as NewPairLocked does.
    if (ok && x)
        ok = Sm2Store(bx, x);
    if (ok && y)
        ok = Sm2Store(by, y);
    Sm2Kill({bx, by});
    return ok;
}

ClErrorCode Sm2DrawBelow(big bound, big k, bool nonce)
{
    if (nonce && g_nonce) {
        uint8_t b[SM2_BYTES];
        ClErrorCode rc = g_nonce(b);
        if (rc == 0) {
            Sm2Load(b, k);
            rc = exsign(k) > 0 && size(k) != 0 && mr_compare(k, bound) < 0 ? 0 : SM2_RC_FAILED;
        }
        MemWipe(b, sizeof b);
        return rc;
    }
    /* The layer's generator draws from the system's; the seed is taken from
     * there too, so nothing about the draw follows from the clock. */
    uint32_t seed = 0;
    if (RandBytes(&seed, sizeof seed) != 0)
        return CL_ERR_RANDOM_FAILED;
    irand(seed);
    MemWipe(&seed, sizeof seed);
    big w = mirvar(0);
    // bigrand gives 0..w-1, so one is taken off the bound and added to the result: for a bound of
    // 7, w is 6, the draw 0..5 and k 1..6.
    decr(bound, 1, w);
    bigrand(w, k);
    incr(k, 1, k);
    mirkill(w);
    return mr_error();
}

ClErrorCode Sm2ZLocked(const Sm2Curve* curve, const uint8_t* id, uint32_t idLength,
                       const uint8_t* x, const uint8_t* y, uint8_t* z)
{
    epoint* p = epoint_init();
    ClErrorCode rc = p ? Sm2SetPoint(curve, x, y, p) : mr_error();
    epoint_free(p);
    if (rc != 0)
        return rc;
    // The 16-byte default id has 128 bits, so entl is 00 80.
    const uint32_t bits = idLength * 8;
    const uint8_t entl[2] = {(uint8_t)(bits >> 8), (uint8_t)bits};
    Sm3Context h;
    Sm3Init(&h);
    Sm3Update(&h, entl, 2);
    Sm3Update(&h, id, idLength);
    // The indices from a to Gy must stay adjacent and in this order, since Z hashes the parameters
    // so.
    for (int i = SM2_CURVE_A; i <= SM2_CURVE_GY; ++i)
        Sm3Update(&h, kSm2CurveParams[i], SM2_CURVE_BYTES);
    Sm3Update(&h, x, SM2_BYTES);
    Sm3Update(&h, y, SM2_BYTES);
    Sm3Final(&h, z);
    MemWipe(&h, sizeof h);
    return 0;
}

void Sm2Kdf(const uint8_t* seed, uint32_t seedLength, uint32_t* counter, uint8_t* out,
            uint32_t length)
{
    uint8_t block[SM3_DIGEST_SIZE];
    Sm3Context h;
    for (uint32_t done = 0; done < length;) {
        const uint32_t ct = (*counter)++;
        const uint8_t c[4] = {(uint8_t)(ct >> 24), (uint8_t)(ct >> 16), (uint8_t)(ct >> 8), (uint8_t)ct};
        Sm3Init(&h);
        Sm3Update(&h, seed, seedLength);
        Sm3Update(&h, c, 4);
        Sm3Final(&h, block);
        // The last block is cut: 40 bytes take 32 and then 8, moving a counter of 1 to 3. The 24
        // bytes left over are dropped, so a following call starts on a new block.
        const uint32_t n = length - done < SM3_DIGEST_SIZE ? length - done : SM3_DIGEST_SIZE;
        memcpy(out + done, block, n);
        done += n;
    }
    MemWipe(block, sizeof block);
    MemWipe(&h, sizeof h);
}

bool Sm2AllZero(const uint8_t* p, uint32_t length)
{
    uint8_t acc = 0;
    for (uint32_t i = 0; i < length; ++i)
        acc |= p[i];
    return acc == 0;
}
