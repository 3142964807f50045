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

int ZeroBytes(const uint8_t* p, uint32_t n)
{
    uint8_t acc = 0;
    for (uint32_t i = 0; i < n; i++)
        acc |= p[i];
    return acc == 0;
}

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

}  // namespace

ClErrorCode RsaPublicRaw(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                         uint32_t exponentLength, const uint8_t* in, uint8_t* out)
{
    if (!PublicArgsOk(modulusBytes, n, exponent, exponentLength) || !in || !out)
        return CL_ERR_INVALID_PARAM;
    if (ZeroBytes(n, modulusBytes) || ZeroBytes(exponent, exponentLength))
        return CL_ERR_BAD_DATA;
    ClErrorCode rc = LibCryptoLock();
    if (rc != 0)
        return rc;
    uint8_t v[RSA_MAX_MODULUS_BYTES];
    rc = PublicLocked(modulusBytes, n, exponent, exponentLength, in, v);
    rc = LibCryptoUnlock(rc);
    if (rc == 0)
        memcpy(out, v, modulusBytes);
    MemWipe(v, sizeof v);
    return rc;
}

ClErrorCode RsaPrivateRawNd(uint32_t modulusBytes, const uint8_t* n, const uint8_t* d,
                            const uint8_t* in, uint8_t* out)
{
    if (!ValidPrivateLength(modulusBytes) || !n || !d || !in || !out)
        return CL_ERR_INVALID_PARAM;
    if (ZeroBytes(n, modulusBytes) || ZeroBytes(d, modulusBytes))
        return CL_ERR_BAD_DATA;
    ClErrorCode rc = LibCryptoLock();
    if (rc != 0)
        return rc;
    uint8_t v[RSA_MAX_MODULUS_BYTES];
    rc = CL_ERR_BAD_DATA;
    big bn = mirvar(0), bd = mirvar(0), bx = mirvar(0), bw = mirvar(0);
    if (mr_error() == 0) {
        bytes_to_big((int)modulusBytes, (const char*)n, bn);
        bytes_to_big((int)modulusBytes, (const char*)d, bd);
        bytes_to_big((int)modulusBytes, (const char*)in, bx);
        if (mr_error() == 0 && mr_compare(bx, bn) < 0) {
            powmod(bx, bd, bn, bw);
            rc = mr_error() != 0 ? mr_error() : WriteFixed(modulusBytes, bw, v);
        }
    }
    KillAll({bn, bd, bx, bw});
    rc = LibCryptoUnlock(rc);
    if (rc == 0)
        memcpy(out, v, modulusBytes);
    MemWipe(v, sizeof v);
    return rc;
}

ClErrorCode RsaPrivateRawCrt(uint32_t modulusBytes, const uint8_t* p, const uint8_t* q,
                             const uint8_t* dP, const uint8_t* dQ, const uint8_t* qInv,
                             const uint8_t* in, uint8_t* out)
{
    if (!ValidPrivateLength(modulusBytes) || !p || !q || !dP || !dQ || !qInv || !in || !out)
        return CL_ERR_INVALID_PARAM;
    const uint32_t half = modulusBytes / 2;
    if (ZeroBytes(p, half) || ZeroBytes(q, half))
        return CL_ERR_BAD_DATA;
    ClErrorCode rc = LibCryptoLock();
    if (rc != 0)
        return rc;
    uint8_t v[RSA_MAX_MODULUS_BYTES];
    rc = CL_ERR_BAD_DATA;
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
        multiply(bp, bq, bn);
        if (mr_error() == 0 && mr_compare(bc, bn) < 0) {
            powmod(bc, bdp, bp, m1);    // m1 = c^dP mod p
            powmod(bc, bdq, bq, m2);    // m2 = c^dQ mod q
            subtract(m1, m2, h);
            divide(h, bp, quot);        // h = (m1 - m2) mod p, sign of h kept ...
            if (exsign(h) < 0)
                add(h, bp, h);          // ... made non-negative
            mad(h, bqi, nil, bp, quot, h);  // h = h.qInv mod p
            multiply(h, bq, h);
            add(h, m2, h);              // m = m2 + h.q
            rc = mr_error() != 0 ? mr_error() : WriteFixed(modulusBytes, h, v);
        }
    }
    KillAll({bp, bq, bdp, bdq, bqi, bc, bn, m1, m2, h, quot, nil});
    rc = LibCryptoUnlock(rc);
    if (rc == 0)
        memcpy(out, v, modulusBytes);
    MemWipe(v, sizeof v);
    return rc;
}

ClErrorCode RsaVerifyTail(uint32_t modulusBytes, const uint8_t* n, const uint8_t* exponent,
                          uint32_t exponentLength, const uint8_t* expected, uint32_t expectedLength,
                          const uint8_t* signature, uint32_t signatureLength)
{
    if (!PublicArgsOk(modulusBytes, n, exponent, exponentLength) || !expected || !signature ||
        modulusBytes < 12 || expectedLength < 1 || expectedLength > modulusBytes - 11)
        return CL_ERR_INVALID_PARAM;
    if (signatureLength != modulusBytes)
        return CL_ERR_VERIFY_FAILED;
    uint8_t v[RSA_MAX_MODULUS_BYTES];
    ClErrorCode rc = RsaPublicRaw(modulusBytes, n, exponent, exponentLength, signature, v);
    if (rc == CL_ERR_BAD_DATA)
        rc = CL_ERR_VERIFY_FAILED;   // a signature not below n is simply not one
    if (rc == 0) {
        // The whole block is fixed by the expected bytes: 00 01, FF filler
        // of at least eight bytes, 00, the expected bytes ending the block.
        const uint32_t fill = modulusBytes - 3 - expectedLength;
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
