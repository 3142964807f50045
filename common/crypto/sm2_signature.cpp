/*
 * Makes and checks SM2 signatures with OpenSSL big numbers and curve points, and builds the digest
 * to be signed. A caller first hashes its message, with Z in front when the user id and key are to
 * be bound in, then hands the digest to the raw signing or verifying call. Those two convert bytes
 * to numbers and leave the arithmetic to the core functions, which need a key with a group and the
 * matching half of the key pair. No state is kept between calls.
 */
#include "common/crypto/sm2_signature.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/ecc_curve_table.h"
#include "common/crypto/ecc_key.h"
#include "common/crypto/ecc_nonce.h"
#include "common/crypto/sm3.h"

namespace {

/* Tries of k before a signature counts as failed: each retry has a chance
 * of about 3 in n, so only a pinned (test) k can run out of them. */
const int kSignTries = 64;

// BN_bn2binpad pads on the left to len bytes and fails for a number that does not fit, so the hash
// sees a fixed width: 5 with len 32 goes in as 31 zero bytes and 05. Unpadded, a coordinate with a
// leading zero byte would give another Z.
bool HashNumber(Sm3Context* sm3, const BIGNUM* v, uint8_t* buf, uint32_t len)
{
    if (BN_bn2binpad(v, buf, (int)len) != (int)len)
        return false;
    Sm3Update(sm3, buf, len);
    return true;
}

} // namespace

int Sm2ComputeZ(const EC_KEY* key, const uint8_t* id, uint32_t idLen, uint8_t* z)
{
    const EC_GROUP* group = key ? EC_KEY_get0_group(key) : nullptr;
    const EC_POINT* pub = key ? EC_KEY_get0_public_key(key) : nullptr;
    if (!group || !pub || !z || !EC_GROUP_get0_generator(group))
        return 0;
    if (!id || idLen == 0) {
        id = reinterpret_cast<const uint8_t*>(SM2_DEFAULT_USER_ID);
        idLen = SM2_DEFAULT_USER_ID_LENGTH;
    }
    if (idLen >= SM2_USER_ID_LIMIT)
        return 0;
    const uint32_t fb = EccFieldBytes(group);
    if (fb == 0 || fb > ECC_MAX_KEY_BYTES)
        return 0;

    int ok = 0;
    uint8_t buf[ECC_MAX_KEY_BYTES];
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* v[6] = {};
    if (ctx) {
        BN_CTX_start(ctx);
        for (BIGNUM*& n : v)
            n = BN_CTX_get(ctx);
    }
    // BN_CTX_get keeps failing once it has failed, so testing the last number covers all six. They
    // are filled in the order they are hashed: a, b, xG, yG, xA, yA.
    if (v[5] && EC_GROUP_get_curve(group, nullptr, v[0], v[1], ctx) == 1 &&
        EC_POINT_get_affine_coordinates(group, EC_GROUP_get0_generator(group), v[2], v[3], ctx) == 1 &&
        EC_POINT_get_affine_coordinates(group, pub, v[4], v[5], ctx) == 1) {
        Sm3Context sm3;
        Sm3Init(&sm3);
        // ENTL is the id's length in bits, high byte first: 16 bytes give 128, stored as 00 80.
        const uint8_t entl[2] = {(uint8_t)((idLen * 8) >> 8), (uint8_t)(idLen * 8)};
        Sm3Update(&sm3, entl, 2);
        Sm3Update(&sm3, id, idLen);
        ok = 1;
        for (const BIGNUM* n : v)
            ok = ok && HashNumber(&sm3, n, buf, fb);
        if (ok)
            Sm3Final(&sm3, z);
        MemWipe(&sm3, sizeof(sm3));
    }
    // The six numbers belong to ctx and go back with BN_CTX_end; they must not be freed one by
    // one.
    if (ctx)
        BN_CTX_end(ctx);
    BN_CTX_free(ctx);
    return ok;
}

ClErrorCode Sm2ComputeZFromXY(const char* id, const uint8_t* xy, uint8_t* z)
{
    if (!xy || !z)
        return CL_ERR_INVALID_PARAM;
    EC_KEY* key = EccNewSm2EcKey();
    if (!key)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = CL_ERR_BAD_DATA;
    EC_POINT* point = EccPointFromCoords(EC_KEY_get0_group(key), xy, 32, nullptr);
    size_t idLen = id ? strlen(id) : 0;
    // The length is compared as size_t before the cast to 32 bits, so an overlong id cannot wrap
    // to a short one. EC_KEY_set_public_key copies the point, which is why both are freed below.
    if (point && EC_KEY_set_public_key(key, point) == 1 && idLen < SM2_USER_ID_LIMIT &&
        Sm2ComputeZ(key, reinterpret_cast<const uint8_t*>(id), (uint32_t)idLen, z) == 1)
        rc = CL_OK;
    EC_POINT_free(point);
    EC_KEY_free(key);
    return rc;
}

ClErrorCode Sm2HashForSign(const uint8_t* xy, int zFlag, const uint8_t* msg, uint32_t length,
                           uint8_t* e)
{
    if (!e || (!msg && length) || (zFlag && !xy))
        return CL_ERR_INVALID_PARAM;
    uint8_t z[32];
    if (zFlag) {
        // Z is made before e is written, so a refused point returns with e untouched.
        ClErrorCode rc = Sm2ComputeZFromXY(nullptr, xy, z);
        if (rc != CL_OK)
            return rc;
    }
    Sm3Context sm3;
    Sm3Init(&sm3);
    if (zFlag)
        Sm3Update(&sm3, z, sizeof(z));
    if (length)
        Sm3Update(&sm3, msg, length);
    Sm3Final(&sm3, e);
    MemWipe(&sm3, sizeof(sm3)); /* it held the message */
    return CL_OK;
}

int Sm2SignCore(const EC_KEY* key, const BIGNUM* e, BIGNUM* r, BIGNUM* s)
{
    const EC_GROUP* group = key ? EC_KEY_get0_group(key) : nullptr;
    const BIGNUM* d = key ? EC_KEY_get0_private_key(key) : nullptr;
    const BIGNUM* n = group ? EC_GROUP_get0_order(group) : nullptr;
    if (!n || !d || !e || !r || !s)
        return 0;
    int ok = 0;
    BN_CTX* ctx = BN_CTX_new();
    EC_POINT* kg = EC_POINT_new(group);
    /* k and the numbers made from d are secrets: cleared when freed. */
    BIGNUM* k = BN_new();
    BIGNUM* dInv = BN_new();
    BIGNUM* rd = BN_new();
    BIGNUM* t = BN_new();
    BIGNUM* x1 = BN_new();
    if (ctx && kg && k && dInv && rd && t && x1 && BN_copy(t, d) && BN_add_word(t, 1)) {
        // The flag makes BN_mod_inverse take its constant-time path, since 1 + d gives d away.
        BN_set_flags(t, BN_FLG_CONSTTIME);
        /* (1 + d)^-1 mod n; none when d = n - 1. */
        ok = BN_mod_inverse(dInv, t, n, ctx) != nullptr;
        bool done = false;
        for (int tries = 0; ok && !done && tries < kSignTries; ++tries) {
            ok = EccDrawNonce(n, k) == 1 &&
                 EC_POINT_mul(group, kg, k, nullptr, nullptr, ctx) == 1 &&
                 EC_POINT_get_affine_coordinates(group, kg, x1, nullptr, ctx) == 1 &&
                 BN_mod_add(r, e, x1, n, ctx) == 1 && BN_add(t, r, k) == 1;
            // t is the unreduced r + k. If it equals n, then k = -r and s becomes (1 + d)^-1 *
            // -r(1 + d) = -r, so r + s is 0 mod n and the verifier refuses it. With ok still 1,
            // continue leads to another k; with ok 0 it ends the loop.
            if (!ok || BN_is_zero(r) || BN_cmp(t, n) == 0)
                continue;
            /* s = (1 + d)^-1 (k - r d) mod n */
            ok = BN_mod_mul(rd, r, d, n, ctx) == 1 && BN_mod_sub(t, k, rd, n, ctx) == 1 &&
                 BN_mod_mul(s, dInv, t, n, ctx) == 1;
            done = ok && !BN_is_zero(s);
        }
        ok = ok && done;
    }
    BN_clear_free(k);
    BN_clear_free(dInv);
    BN_clear_free(rd);
    BN_clear_free(t);
    BN_clear_free(x1);
    EC_POINT_clear_free(kg);
    BN_CTX_free(ctx);
    return ok;
}

int Sm2SignRaw(const uint8_t* digest, uint32_t digestLen, uint8_t* sig, uint32_t* sigLen,
               const EC_KEY* key)
{
    const uint32_t size = EccSignatureSize(key);
    if (!digest || digestLen == 0 || digestLen > 0x7FFFFFFF || !sig || !sigLen || size == 0 ||
        *sigLen < size)
        return -1;
    int result = -1;
    BIGNUM* e = BN_bin2bn(digest, (int)digestLen, nullptr);
    BIGNUM* r = BN_new();
    BIGNUM* s = BN_new();
    const int half = (int)(size / 2);
    // e may exceed n, as the core reduces it when adding x1. Both numbers are padded to half the
    // size, so a short r or s keeps its leading zeros and the verifier can split in the middle.
    if (e && r && s && Sm2SignCore(key, e, r, s) == 1 && BN_bn2binpad(r, sig, half) == half &&
        BN_bn2binpad(s, sig + half, half) == half) {
        *sigLen = size;
        result = 1;
    }
    BN_free(e);
    BN_free(r);
    BN_free(s);
    return result;
}

int Sm2VerifyCore(const EC_KEY* key, const BIGNUM* e, const BIGNUM* r, const BIGNUM* s)
{
    const EC_GROUP* group = key ? EC_KEY_get0_group(key) : nullptr;
    const EC_POINT* pub = key ? EC_KEY_get0_public_key(key) : nullptr;
    const BIGNUM* n = group ? EC_GROUP_get0_order(group) : nullptr;
    if (!n || !pub || !e || !r || !s)
        return -1;
    // Without the upper bound, s + n would pass as a second signature for the same digest.
    if (BN_is_negative(r) || BN_is_negative(s) || BN_is_zero(r) || BN_is_zero(s) ||
        BN_cmp(r, n) >= 0 || BN_cmp(s, n) >= 0)
        return 0;
    int result = -1;
    BN_CTX* ctx = BN_CTX_new();
    EC_POINT* pt = EC_POINT_new(group);
    BIGNUM* t = BN_new();
    BIGNUM* x1 = BN_new();
    // For a genuine signature s + t*d = s(1 + d) + r*d = k mod n, so the point computed below is
    // k*G and e + x1 gives r again.
    if (ctx && pt && t && x1 && BN_mod_add(t, r, s, n, ctx) == 1) {
        if (BN_is_zero(t))
            result = 0;
        else if (EC_POINT_mul(group, pt, s, pub, t, ctx) == 1) {
            if (EC_POINT_is_at_infinity(group, pt) == 1)
                result = 0;
            else if (EC_POINT_get_affine_coordinates(group, pt, x1, nullptr, ctx) == 1 &&
                     BN_mod_add(t, e, x1, n, ctx) == 1)
                result = BN_cmp(t, r) == 0 ? 1 : 0;
        }
    }
    BN_free(t);
    BN_free(x1);
    EC_POINT_free(pt);
    BN_CTX_free(ctx);
    return result;
}

int Sm2VerifyRaw(const uint8_t* digest, uint32_t digestLen, const uint8_t* sig,
                 uint32_t sigLen, const EC_KEY* key)
{
    if (!digest || digestLen == 0 || digestLen > 0x7FFFFFFF || !sig || sigLen == 0 ||
        sigLen % 2 != 0 || sigLen > 0x7FFFFFFF)
        return -1;
    // The split follows sigLen, not the curve's size; halves whose value is too large fall to the
    // core's range check.
    const int half = (int)(sigLen / 2);
    BIGNUM* e = BN_bin2bn(digest, (int)digestLen, nullptr);
    BIGNUM* r = BN_bin2bn(sig, half, nullptr);
    BIGNUM* s = BN_bin2bn(sig + half, half, nullptr);
    int result = (e && r && s) ? Sm2VerifyCore(key, e, r, s) : -1;
    BN_free(e);
    BN_free(r);
    BN_free(s);
    return result;
}
