/*
 * Computes raw RSA powers, verifies signatures, and makes and checks keys with MIRACL numbers. An
 * operation checks its arguments, takes the crypto lock, creates its numbers, loads them from
 * bytes, calculates, and frees them before unlocking. Byte results are built in a stack block and
 * reach the caller only after both the calculation and the unlock have succeeded. The big-number
 * error state is read while the lock is still held, because it decides the code handed to the
 * unlock.
 */
#include "common/crypto/rsa.h"

#include <string.h>

#include <initializer_list>

#include "common/base/bytes.h"
#include "common/base/lifecycle.h"
#include "compat/miracl/miracl.h"

namespace {

/* Frees (and so wipes) every number of an operation. */
void KillAll(std::initializer_list<big> numbers)
{
    for (big x : numbers)
        mirkill(x);
}

// Ors all bytes together instead of stopping at the first nonzero one, so the loop's length does
// not depend on the value, which may be a private exponent or a prime.
int ZeroBytes(const uint8_t* p, uint32_t n)
{
    uint8_t acc = 0;
    for (uint32_t i = 0; i < n; i++)
        acc |= p[i];
    return acc == 0;
}

// Even, because the CRT parts are each half the modulus length; the upper limit is the size of the
// stack blocks used here.
int ValidPrivateLength(uint32_t modulusBytes)
{
    return modulusBytes >= 2 && modulusBytes <= RSA_MAX_MODULUS_BYTES && modulusBytes % 2 == 0;
}

/* Writes x as exactly len bytes through a scratch block, so that out is
 * touched only once the whole number fitted. */
ClErrorCode WriteFixed(uint32_t len, big x, uint8_t* out)
{
    uint8_t tmp[RSA_MAX_MODULUS_BYTES];
    ClErrorCode rc = CL_ERR_FAILED;
    // The 1 asks for right-justified output with leading zeros, so a number that fits reports
    // exactly len bytes. Any other count means that it did not fit.
    if (big_to_bytes((int)len, x, (char*)tmp, 1) == (int)len && mr_error() == 0) {
        memcpy(out, tmp, len);
        rc = 0;
    }
    MemWipe(tmp, sizeof tmp);
    return rc;
}

/* in^e mod n into v (modulusBytes bytes); the caller holds the lock. */
ClErrorCode PublicLocked(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                         uint32_t exponentLength, const uint8_t* in, uint8_t* v)
{
    // The starting code is the answer for an input not below n; every other way out replaces it.
    ClErrorCode rc = CL_ERR_BAD_DATA;
    big bn = mirvar(0), be = mirvar(0), bx = mirvar(0), bw = mirvar(0);
    if (mr_error() != 0) {
        rc = mr_error();
        goto done;
    }
    bytes_to_big((int)modulusBytes, (const char*)n, bn);
    bytes_to_big((int)exponentLength, (const char*)exponent, be);
    bytes_to_big((int)modulusBytes, (const char*)in, bx);
    if (mr_error() != 0) {
        rc = mr_error();
        goto done;
    }
    // An input of n or more would be reduced silently: with n = 33, the inputs 2 and 35 would give
    // the same result.
    if (mr_compare(bx, bn) >= 0)
        goto done;
    powmod(bx, be, bn, bw);
    rc = mr_error() != 0 ? mr_error() : WriteFixed(modulusBytes, bw, v);
done:
    KillAll({bn, be, bx, bw});
    return rc;
}

int PublicArgsOk(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent, uint32_t exponentLength)
{
    return n && exponent && modulusBytes >= 1 && modulusBytes <= RSA_MAX_MODULUS_BYTES &&
           exponentLength >= 1 && exponentLength <= RSA_MAX_MODULUS_BYTES;
}

/* Runs one raw operation (op writes modulusBytes bytes into the block it is
 * given) under the crypto lock: out receives the result only on success,
 * and the work block is wiped either way. */
template <typename Op>
ClErrorCode RawUnderLock(uint32_t modulusBytes, uint8_t* out, Op op)
{
    // Holds the lock around the whole life of op's numbers. op must read all its input and fill v
    // before it returns; since out is written only afterwards, in and out may be the same buffer.
    ClErrorCode rc = LibCryptoLock();
    if (rc != 0)
        return rc;
    uint8_t v[RSA_MAX_MODULUS_BYTES];
    rc = op(v);
    // The unlock takes the operation's code and returns the final one, so out is filled only if
    // that is 0 too.
    rc = LibCryptoUnlock(rc);
    if (rc == 0)
        memcpy(out, v, modulusBytes);
    MemWipe(v, sizeof v);
    return rc;
}

}  // namespace

ClErrorCode RsaPublicRaw(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                         uint32_t exponentLength, const uint8_t* in, uint8_t* out)
{
    if (!PublicArgsOk(modulusBytes, n, exponent, exponentLength) || !in || !out)
        return CL_ERR_INVALID_PARAM;
    // A zero modulus is caught before the lock is taken, so the big-number layer is never asked to
    // divide by it.
    if (ZeroBytes(n, modulusBytes) || ZeroBytes(exponent, exponentLength))
        return CL_ERR_BAD_DATA;
    return RawUnderLock(modulusBytes, out, [&](uint8_t* v) {
        return PublicLocked(modulusBytes, n, exponent, exponentLength, in, v);
    });
}

ClErrorCode RsaPrivateRawNd(uint32_t modulusBytes, const uint8_t* n, const uint8_t* d,
                            const uint8_t* in, uint8_t* out)
{
    if (!ValidPrivateLength(modulusBytes) || !n || !d || !in || !out)
        return CL_ERR_INVALID_PARAM;
    if (ZeroBytes(n, modulusBytes) || ZeroBytes(d, modulusBytes))
        return CL_ERR_BAD_DATA;
    return RawUnderLock(modulusBytes, out, [&](uint8_t* v) {
        ClErrorCode rc = CL_ERR_BAD_DATA;
        big bn = mirvar(0), bd = mirvar(0), bx = mirvar(0), bw = mirvar(0);
        if (mr_error() == 0) {
            bytes_to_big((int)modulusBytes, (const char*)n, bn);
            bytes_to_big((int)modulusBytes, (const char*)d, bd);
            bytes_to_big((int)modulusBytes, (const char*)in, bx);
            // rc is still CL_ERR_BAD_DATA if this test fails, whether through a load error or an
            // input not below n.
            if (mr_error() == 0 && mr_compare(bx, bn) < 0) {
                powmod(bx, bd, bn, bw);
                rc = mr_error() != 0 ? mr_error() : WriteFixed(modulusBytes, bw, v);
            }
        }
        KillAll({bn, bd, bx, bw});
        return rc;
    });
}

// Works modulo p and q separately and joins the halves. Example with p = 3, q = 11, d = 7, so dP =
// 1, dQ = 7, qInv = 2, and input 2: m1 = 2, m2 = 7, h = -5, which becomes -2 and then 1, times
// qInv gives 2, and 7 + 2 * 11 = 29, which is 2^7 mod 33.
ClErrorCode RsaPrivateRawCrt(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q,
                             const uint8_t* dP, const uint8_t* dQ, const uint8_t* qInv,
                             const uint8_t* in, uint8_t* out)
{
    if (!ValidPrivateLength(modulusBytes) || !p || !q || !dP || !dQ || !qInv || !in || !out)
        return CL_ERR_INVALID_PARAM;
    const uint32_t half = modulusBytes / 2;
    if (ZeroBytes(p, half) || ZeroBytes(q, half))
        return CL_ERR_BAD_DATA;
    return RawUnderLock(modulusBytes, out, [&](uint8_t* v) {
        ClErrorCode rc = CL_ERR_BAD_DATA;
        big bp = mirvar(0), bq = mirvar(0), bdp = mirvar(0), bdq = mirvar(0), bqi = mirvar(0);
        big bc = mirvar(0), bn = mirvar(0), m1 = mirvar(0), m2 = mirvar(0), h = mirvar(0);
        big quot = mirvar(0), nil = mirvar(0);
        if (mr_error() == 0) {
            bytes_to_big((int)half, (const char*)p, bp);
            bytes_to_big((int)half, (const char*)q, bq);
            bytes_to_big((int)half, (const char*)dP, bdp);
            bytes_to_big((int)half, (const char*)dQ, bdq);
            bytes_to_big((int)half, (const char*)qInv, bqi);
            bytes_to_big((int)modulusBytes, (const char*)in, bc);
            // No modulus is passed in, so n is rebuilt from the primes for the range check.
            multiply(bp, bq, bn);
            if (mr_error() == 0 && mr_compare(bc, bn) < 0) {
                powmod(bc, bdp, bp, m1);    // m1 = c^dP mod p
                powmod(bc, bdq, bq, m2);    // m2 = c^dQ mod q
                subtract(m1, m2, h);
                // divide leaves the remainder in h and the quotient, which is not needed, in quot.
                divide(h, bp, quot);        // h = (m1 - m2) mod p, sign of h kept ...
                if (exsign(h) < 0)
                    add(h, bp, h);          // ... made non-negative
                // mad computes (h * bqi + nil) mod p; nil stays zero, so nothing is added.
                mad(h, bqi, nil, bp, quot, h);  // h = h.qInv mod p
                multiply(h, bq, h);
                add(h, m2, h);              // m = m2 + h.q
                rc = mr_error() != 0 ? mr_error() : WriteFixed(modulusBytes, h, v);
            }
        }
        KillAll({bp, bq, bdp, bdq, bqi, bc, bn, m1, m2, h, quot, nil});
        return rc;
    });
}

ClErrorCode RsaVerifyTail(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                          uint32_t exponentLength, const uint8_t* expected, uint32_t expectedLength,
                          const uint8_t* signature, uint32_t signatureLength)
{
    // The test for 12 must come before the subtraction: a shorter modulus would make modulusBytes
    // - 11 zero or wrap around.
    if (!PublicArgsOk(modulusBytes, n, exponent, exponentLength) || !expected || !signature ||
        modulusBytes < 12 || expectedLength < 1 || expectedLength > modulusBytes - 11)
        return CL_ERR_INVALID_PARAM;
    if (signatureLength != modulusBytes)
        return CL_ERR_VERIFY_FAILED;
    uint8_t v[RSA_MAX_MODULUS_BYTES];
    ClErrorCode rc = RsaPublicRaw(modulusBytes, n, exponent, exponentLength, signature, v);
    // The same code also stands for a zero modulus or exponent, so those too are reported as a
    // failed verification.
    if (rc == CL_ERR_BAD_DATA)
        rc = CL_ERR_VERIFY_FAILED;   // a signature not below n is simply not one
    if (rc == 0) {
        // The whole block is fixed by the expected bytes: 00 01, FF filler
        // of at least eight bytes, 00, the expected bytes ending the block.
        const uint32_t fill = modulusBytes - 3 - expectedLength;
        // diff stays 0 only if every byte matches, with no early exit. For a 128-byte modulus and
        // 35 expected bytes, fill is 90, the FF bytes are v[2] to v[91], the 00 is v[92], and the
        // expected bytes run from v[93] to v[127].
        uint8_t diff = (uint8_t)(v[0] | (v[1] ^ 1) | v[2 + fill]);
        for (uint32_t i = 0; i < fill; i++)
            diff |= (uint8_t)(v[2 + i] ^ 0xFF);
        for (uint32_t i = 0; i < expectedLength; i++)
            diff |= (uint8_t)(v[3 + fill + i] ^ expected[i]);
        rc = diff == 0 && fill >= 8 ? 0 : CL_ERR_VERIFY_FAILED;
    }
    MemWipe(v, sizeof v);
    return rc;
}

namespace {

// Being prime, it has an inverse modulo p - 1 whenever it does not divide p - 1. The exponent
// bytes written by RsaKeyGen must spell this same number.
const int kPublicExponent = 65537;
/* Draws before the generation gives up: a working generator needs a
 * handful, a broken one must not hang the caller. */
const int kMaxDraws = 2000;

/* p = a prime of exactly bits bits with p - 1 not divisible by 65537,
 * from a fresh random start; t is scratch. 0 when none was found. */
int DrawPrime(int bits, big p, big t)
{
    for (int draw = 0; draw < kMaxDraws && mr_error() == 0; draw++) {
        bigdig(bits, 2, t);
        if (!nxprime(t, p))
            return 0;
        for (;;) {
            // Steps on to further primes until p - 1 is not a multiple of the exponent; otherwise
            // d would not exist. An error also ends the loop, and the tests after it then refuse
            // p.
            decr(p, 1, t);
            if (remain(t, kPublicExponent) != 0 || mr_error() != 0)
                break;
            if (!nxprime(p, p))
                return 0;
        }
        // The search upwards can run past the wanted length: from the 4-bit start 14 the next
        // prime is 17, which has 5 bits. Such a prime is dropped and a new start drawn.
        if (mr_error() == 0 && logb2(p) == bits)
            return 1;
    }
    return 0;
}

/* The next prime above p with p - 1 not divisible by 65537. */
int NextPrime(big p, big t)
{
    // Does not check the length, so the caller must test whether p has outgrown its bits.
    do {
        if (!nxprime(p, p))
            return 0;
        decr(p, 1, t);
    } while (mr_error() == 0 && remain(t, kPublicExponent) == 0);
    return mr_error() == 0;
}

}  // namespace

ClErrorCode RsaKeyGen(uint32_t bits, uint8_t* n, uint8_t* e, uint8_t* d, uint8_t* p, uint8_t* q,
                      uint8_t* dP, uint8_t* dQ, uint8_t* qInv)
{
    // A multiple of 16 gives each prime a whole number of bytes.
    if (bits < 32 || bits > RSA_MAX_MODULUS_BYTES * 8 || bits % 16 != 0 || !n || !e || !d || !p || !q || !dP ||
        !dQ || !qInv)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = LibCryptoLock();
    if (rc != 0)
        return rc;
    const int h = (int)bits / 2;
    const uint32_t len = bits / 8, half = bits / 16;
    // n, d, then p, q, dP, dQ, qInv, written out only once all of them fit.
    uint8_t out[2 * RSA_MAX_MODULUS_BYTES + 5 * (RSA_MAX_MODULUS_BYTES / 2)];
    // Offsets into out. For 2048 bits, len is 256 and half is 128, so the parts start at 0, 256,
    // 512, 640, 768, 896 and 1024 and end at 1152, the size of out.
    uint8_t* const parts[7] = {out, out + len, out + 2 * len, out + 2 * len + half, out + 2 * len + 2 * half,
                               out + 2 * len + 3 * half, out + 2 * len + 4 * half};
    big bp = mirvar(0), bq = mirvar(0), bn = mirvar(0), be = mirvar(kPublicExponent), bd = mirvar(0);
    big bdp = mirvar(0), bdq = mirvar(0), bqi = mirvar(0), p1 = mirvar(0), q1 = mirvar(0), phi = mirvar(0);
    big t = mirvar(0), g = mirvar(0);
    int found = 0;
    if (mr_error() == 0 && DrawPrime(h, bp, t)) {
        for (int draw = 0; draw < kMaxDraws && !found && mr_error() == 0; draw++) {
            if (!DrawPrime(h, bq, t))
                break;
            if (mr_compare(bp, bq) == 0)
                continue;  // p = q is no RSA key
            multiply(bp, bq, bn);
            // Two h-bit primes can give a product one bit short: 17 * 19 = 323 has 9 bits, not 10.
            // p is then moved up, or redrawn if it outgrows h bits, and the next round draws a new
            // q.
            if (logb2(bn) == (int)bits) {
                found = 1;
            } else if (!NextPrime(bp, t) || logb2(bp) != h) {
                if (!DrawPrime(h, bp, t))
                    break;
            }
        }
    }
    if (found && mr_error() == 0) {
        decr(bp, 1, p1);
        decr(bq, 1, q1);
        multiply(p1, q1, phi);
        // With the same number passed for both coefficients, xgcd leaves just the inverse: d = 1/e
        // mod phi and qInv = 1/q mod p. A gcd other than 1 means there is none, and the key is
        // given up.
        found = xgcd(be, phi, bd, bd, g) == 1 && xgcd(bq, bp, bqi, bqi, g) == 1;
        // divide overwrites its first argument with the remainder, so d is copied first to keep
        // the full value.
        copy(bd, bdp);
        divide(bdp, p1, t);  // dP = d mod (p - 1)
        copy(bd, bdq);
        divide(bdq, q1, t);  // dQ = d mod (q - 1)
        const big values[7] = {bn, bd, bp, bq, bdp, bdq, bqi};
        for (int i = 0; i < 7 && found; i++) {
            const int width = (int)(i < 2 ? len : half);
            found = big_to_bytes(width, values[i], (char*)parts[i], 1) == width;
        }
    }
    // All causes end in one code, including a big-number error recorded after found was set.
    rc = found && mr_error() == 0 ? 0 : RSA_KEYGEN_FAILED;
    KillAll({bp, bq, bn, be, bd, bdp, bdq, bqi, p1, q1, phi, t, g});
    rc = LibCryptoUnlock(rc);
    if (rc == 0) {
        memcpy(n, parts[0], len);
        memcpy(d, parts[1], len);
        uint8_t* const halves[5] = {p, q, dP, dQ, qInv};
        for (int i = 0; i < 5; i++)
            memcpy(halves[i], parts[2 + i], half);
        // 00 01 00 01 is 65536 + 1 = 65537.
        const uint8_t exponent[4] = {0, 1, 0, 1};
        memcpy(e, exponent, 4);
    }
    MemWipe(out, sizeof out);
    return rc;
}

ClErrorCode RsaKeyConsistent(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                             uint32_t exponentLength, const uint8_t* d, const uint8_t* p, const uint8_t* q,
                             const uint8_t* dP, const uint8_t* dQ, const uint8_t* qInv)
{
    if (!ValidPrivateLength(modulusBytes) || !PublicArgsOk(modulusBytes, n, exponent, exponentLength) || !d ||
        !p || !q || !dP || !dQ || !qInv)
        return CL_ERR_INVALID_PARAM;
    const uint32_t half = modulusBytes / 2;
    // Zero primes are refused here because p is used as a divisor below even after an earlier
    // check has failed.
    if (ZeroBytes(p, half) || ZeroBytes(q, half) || ZeroBytes(d, modulusBytes))
        return CL_ERR_BAD_DATA;
    ClErrorCode rc = LibCryptoLock();
    if (rc != 0)
        return rc;
    big bn = mirvar(0), be = mirvar(0), bd = mirvar(0), bp = mirvar(0), bq = mirvar(0), bdp = mirvar(0);
    big bdq = mirvar(0), bqi = mirvar(0), p1 = mirvar(0), q1 = mirvar(0), t = mirvar(0), quot = mirvar(0);
    big nil = mirvar(0);
    int ok = mr_error() == 0;
    if (ok) {
        bytes_to_big((int)modulusBytes, (const char*)n, bn);
        bytes_to_big((int)exponentLength, (const char*)exponent, be);
        bytes_to_big((int)modulusBytes, (const char*)d, bd);
        bytes_to_big((int)half, (const char*)p, bp);
        bytes_to_big((int)half, (const char*)q, bq);
        bytes_to_big((int)half, (const char*)dP, bdp);
        bytes_to_big((int)half, (const char*)dQ, bdq);
        bytes_to_big((int)half, (const char*)qInv, bqi);
        multiply(bp, bq, t);
        // More than one bit means at least 2, so p - 1 and q - 1 are not zero when the loop
        // divides by them; a failed ok keeps the loop from running.
        ok = mr_compare(t, bn) == 0 && logb2(bp) > 1 && logb2(bq) > 1;
        decr(bp, 1, p1);
        decr(bq, 1, q1);
        // dP and dQ are d reduced, and each inverts e modulo its p - 1.
        const big mods[2] = {p1, q1}, parts[2] = {bdp, bdq};
        // With p = 3, q = 11, e = 3, d = 7: 7 mod 2 = 1 is dP and 3 * 1 mod 2 = 1; 7 mod 10 = 7 is
        // dQ and 3 * 7 mod 10 = 1.
        for (int i = 0; i < 2 && ok; i++) {
            copy(bd, t);
            divide(t, mods[i], quot);
            ok = mr_compare(t, parts[i]) == 0;
            mad(be, parts[i], nil, mods[i], quot, t);
            ok = ok && size(t) == 1;
        }
        // Continuing the example, qInv = 2 gives 2 * 11 mod 3 = 1. The comparison with p also
        // refuses an unreduced inverse such as 5.
        mad(bqi, bq, nil, bp, quot, t);
        ok = ok && size(t) == 1 && mr_compare(bqi, bp) < 0;
    }
    // A recorded big-number error goes first, since ok means nothing once a calculation has
    // failed.
    rc = mr_error() != 0 ? mr_error() : ok ? 0 : CL_ERR_BAD_DATA;
    KillAll({bn, be, bd, bp, bq, bdp, bdq, bqi, p1, q1, t, quot, nil});
    return LibCryptoUnlock(rc);
}
