/*
 * Hashes messages to numbers of key-bytes length and signs or verifies such numbers as raw r || s
 * pairs, each half key bytes long. SM2 keys go to the SM2 routines; all others pass through
 * EcdsaInput into OpenSSL's ECDSA. EccSign and EccSignDigest use the private value held in the
 * EccKey, so EccSetPrivate has to run before them; the WithKey entry points make both calls and
 * leave d loaded. Verification against an explicit point builds a temporary EC_KEY and leaves the
 * key's own point alone.
 */
#include "common/crypto/ecc_signature.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/ecc_nonce.h"
#include "common/crypto/sm2_signature.h"

namespace {

bool IsSm2(const EccKey* key) { return key->curveId == KEY_TYPE_SM2; }

/* The digest bytes to hand OpenSSL so that its ECDSA works on exactly the
 * number e of a key-bytes digest: OpenSSL keeps the leftmost order-bits bits
 * of what it gets, so it gets (e mod n) shifted left by the bits it drops,
 * in key bytes. */
bool EcdsaInput(const EccKey* key, const uint8_t* digest, uint8_t* in, BN_CTX* ctx)
{
    // With a 521-bit order, kb is 66 and shift is 7. The reduced e is below 2^521, so e shifted
    // left by 7 still fits 66 bytes, and OpenSSL's right shift by 7 gives e back. The reduction
    // has to come before the shift: a digest with its top bits set would otherwise outgrow kb
    // bytes and fail the padding call.
    const BIGNUM* n = EC_GROUP_get0_order(key->group);
    const int kb = key->keyBytes;
    const int shift = 8 * kb - key->keyBits;
    BN_CTX_start(ctx);
    BIGNUM* e = BN_CTX_get(ctx);
    bool ok = e && n && BN_bin2bn(digest, kb, e) && BN_nnmod(e, e, n, ctx) == 1 &&
              BN_lshift(e, e, shift) == 1 && BN_bn2binpad(e, in, kb) == kb;
    BN_CTX_end(ctx);
    return ok;
}

/* kinv = k^-1 mod n and r = x(k*G) mod n for a test's pinned k. */
bool EcdsaPinnedSetup(const EccKey* key, BIGNUM* kinv, BIGNUM* r)
{
    const BIGNUM* n = EC_GROUP_get0_order(key->group);
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* k = BN_new();
    BIGNUM* x = BN_new();
    EC_POINT* kg = EC_POINT_new(key->group);
    // The chain stops at the first step that fails, and an r of zero fails too instead of drawing
    // a second k. kinv and r come from the same k and are only usable as a pair.
    bool ok = ctx && k && x && kg && n && EccDrawNonce(n, k) == 1 &&
              EC_POINT_mul(key->group, kg, k, nullptr, nullptr, ctx) == 1 &&
              EC_POINT_get_affine_coordinates(key->group, kg, x, nullptr, ctx) == 1 &&
              BN_nnmod(r, x, n, ctx) == 1 && !BN_is_zero(r) &&
              BN_mod_inverse(kinv, k, n, ctx) != nullptr;
    // One signature together with its k gives away d, so k and its point are cleared, not just
    // freed. The free calls accept null, which covers a partly failed allocation.
    BN_clear_free(k);
    BN_free(x);
    EC_POINT_clear_free(kg);
    BN_CTX_free(ctx);
    return ok;
}

/* Verification of a key-bytes digest with the key's shape on the EC_KEY ec
 * (the key's own, or one made from a point). */
ClErrorCode VerifyOn(EccKey* key, EC_KEY* ec, const uint8_t* digest, const uint8_t* sig)
{
    const uint32_t kb = key->keyBytes;
    // Both raw verifiers must return exactly 1. A mismatch (0) and an error (-1) give the caller
    // the same CL_ERR_VERIFY_FAILED.
    if (IsSm2(key))
        return Sm2VerifyRaw(digest, kb, sig, 2 * kb, ec) == 1 ? CL_OK : CL_ERR_VERIFY_FAILED;
    uint8_t in[ECC_MAX_KEY_BYTES];
    ClErrorCode rc = CL_ERR_VERIFY_FAILED;
    if (EcdsaInput(key, digest, in, key->ctx) && EcdsaVerifyRaw(in, kb, sig, 2 * kb, ec) == 1)
        rc = CL_OK;
    return rc;
}

} // namespace

ClErrorCode EccDigest(EccKey* key, const uint8_t* xy, int zFlag, HashId hashId,
                      const uint8_t* msg, uint32_t length, uint8_t* out)
{
    if (!key || !key->key || !msg || length == 0 || !out)
        return CL_ERR_INVALID_PARAM;
    const uint32_t kb = key->keyBytes;

    // SM2 with SM3 hashes over a public point as well as the message: the caller's xy or, when
    // that is null, the point stored in the key. A key loaded without its public point is
    // therefore refused here. SM2 with another hash takes the plain path below and ignores xy and
    // zFlag.
    if (IsSm2(key) && hashId == HASH_ALG_SM3) {
        uint8_t own[2 * ECC_MAX_KEY_BYTES];
        const uint8_t* point = xy;
        if (!point) {
            const EC_POINT* pub = EC_KEY_get0_public_key(key->key);
            if (!pub || EccPointToXY(key, pub, own) != CL_OK)
                return CL_ERR_INVALID_PARAM;
            point = own;
        }
        return kb == 32 ? Sm2HashForSign(point, zFlag, msg, length, out) : CL_ERR_INVALID_PARAM;
    }

    uint32_t size = 0;
    ClErrorCode rc = HashGetSizesById(hashId, nullptr, nullptr, &size);
    if (rc != CL_OK)
        return rc;
    uint8_t digest[HASH_MAX_DIGEST_SIZE];
    // The size is checked against the buffer before HashData writes into it.
    if (size == 0 || size > sizeof(digest) || HashData(hashId, msg, length, digest) != size)
        return CL_ERR_INVALID_PARAM;
    /* The leftmost key-bits bits of the digest, as ECDSA takes them. */
    const uint32_t bits = key->keyBits;
    uint32_t take = size;
    int shift = 0;
    // A 225-bit order with a 32-byte digest takes 29 bytes (232 bits) and shifts right by 7,
    // leaving 225 bits. A 521-bit order with a 64-byte digest takes it whole, and the padding
    // below puts two zero bytes in front to fill 66.
    if (bits < 8 * size) {
        take = (bits + 7) / 8;
        shift = bits % 8 ? (int)(8 - bits % 8) : 0;
    }
    BIGNUM* e = BN_bin2bn(digest, (int)take, nullptr);
    if (!e)
        rc = CL_ERR_NO_MEMORY;
    else if (BN_rshift(e, e, shift) != 1 || BN_bn2binpad(e, out, (int)kb) != (int)kb)
        rc = CL_ERR_INVALID_PARAM;
    BN_free(e);
    MemWipe(digest, sizeof(digest));
    return rc;
}

ClErrorCode EccSignDigest(EccKey* key, const uint8_t* digest, uint8_t* sig)
{
    if (!key || !key->key || !digest || !sig)
        return CL_ERR_INVALID_PARAM;
    const uint32_t kb = key->keyBytes;
    uint32_t len = 2 * kb;
    ClErrorCode rc = CL_ERR_BAD_DATA;
    // The digest must be key bytes long and right-aligned, as EccDigest writes it, and sig must
    // hold 2 * kb bytes.
    if (IsSm2(key)) {
        if (Sm2SignRaw(digest, kb, sig, &len, key->key) == 1 && len == 2 * kb)
            rc = CL_OK;
    } else {
        uint8_t in[ECC_MAX_KEY_BYTES];
        BIGNUM* kinv = nullptr;
        BIGNUM* r = nullptr;
        bool ready = EcdsaInput(key, digest, in, key->ctx);
        // Without a nonce source kinv and r stay null, and OpenSSL draws its own k.
        if (ready && EccNonceSourceIsSet()) {
            kinv = BN_new();
            r = BN_new();
            ready = kinv && r && EcdsaPinnedSetup(key, kinv, r);
        }
        if (ready && EcdsaSignRaw(in, kb, sig, &len, kinv, r, key->key) == 1 && len == 2 * kb)
            rc = CL_OK;
        BN_clear_free(kinv);
        BN_clear_free(r);
    }
    // A failure can come after r was already written, so the whole output is wiped and no half
    // signature remains.
    if (rc != CL_OK)
        MemWipe(sig, 2 * kb);
    return rc;
}

ClErrorCode EccSignDigestWithD(EccCurveId id, const uint8_t* d, const uint8_t* digest,
                               uint8_t* sig)
{
    if (!d || !digest || !sig)
        return CL_ERR_INVALID_PARAM;
    EccKey* key = EccNewKey(id);
    if (!key)
        return CL_ERR_INVALID_PARAM;
    // No public point is computed, since signing a finished digest needs only d. For SM2 the
    // caller must already have worked the point into the digest.
    ClErrorCode rc = EccSetPrivate(key, d, 0);
    if (rc == CL_OK)
        rc = EccSignDigest(key, digest, sig);
    EccKeyFree(&key);
    return rc;
}

ClErrorCode EccSign(EccKey* key, HashId hashId, const uint8_t* msg, uint32_t length,
                    uint8_t* sig)
{
    if (!key || !sig)
        return CL_ERR_INVALID_PARAM;
    // Sized for the largest key bytes, ECC_MAX_KEY_BYTES, because EccDigest writes kb bytes
    // whatever the hash length. It also checks msg and length.
    uint8_t e[256];
    ClErrorCode rc = EccDigest(key, nullptr, 1, hashId, msg, length, e);
    if (rc == CL_OK)
        rc = EccSignDigest(key, e, sig);
    MemWipe(e, sizeof(e));
    return rc;
}

ClErrorCode EccVerify(EccKey* key, const uint8_t* digest, const uint8_t* sig)
{
    if (!key || !key->key || !digest || !sig)
        return CL_ERR_INVALID_PARAM;
    return VerifyOn(key, key->key, digest, sig);
}

ClErrorCode EccVerifyDigestXY(EccKey* key, const uint8_t* xy, const uint8_t* digest,
                              const uint8_t* sig)
{
    if (!key || !key->group || !xy || !digest || !sig)
        return CL_ERR_INVALID_PARAM;
    EC_KEY* ec = EccNewPublicEcKey(key->group, xy, key->keyBytes, key->ctx);
    if (!ec)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = VerifyOn(key, ec, digest, sig);
    EC_KEY_free(ec);
    return rc;
}

EC_KEY* EccNewPublicEcKey(const EC_GROUP* group, const uint8_t* xy, uint32_t keyBytes,
                          BN_CTX* ctx)
{
    // Coordinates may be longer than the field, as with a 29-byte order over a 28-byte field, but
    // not shorter.
    if (!group || !xy || keyBytes == 0 || keyBytes < EccFieldBytes(group))
        return nullptr;
    EC_POINT* point = EccPointFromCoords(group, xy, keyBytes, ctx);
    EC_KEY* key = point ? EC_KEY_new() : nullptr;
    if (key && (EC_KEY_set_group(key, group) != 1 || EC_KEY_set_public_key(key, point) != 1)) {
        EC_KEY_free(key);
        key = nullptr;
    }
    // EC_KEY_set_group and EC_KEY_set_public_key store copies, so the point is freed on success
    // too. The caller frees the returned key.
    EC_POINT_free(point);
    return key;
}

void EccTrimLeadingZeros(const uint8_t** data, uint32_t* length)
{
    if (!data || !*data || !length)
        return;
    // Moves the caller's pointer within the same buffer, so a buffer to be freed needs its start
    // kept elsewhere. 00 00 05 becomes 05, while 00 00 keeps one 00, so zero still has a digit.
    while (*length > 1 && **data == 0) {
        ++*data;
        --*length;
    }
}

int EcdsaSignRaw(const uint8_t* digest, uint32_t digestLen, uint8_t* sig, uint32_t* sigLen,
                 const BIGNUM* kinv, const BIGNUM* r, EC_KEY* key)
{
    // Zero for a null key, which the check below then refuses. *sigLen is the buffer's capacity on
    // entry and the signature's length on return, 0 on failure.
    const uint32_t size = EccSignatureSize(key);
    if (!sigLen)
        return 0;
    if (!digest || digestLen == 0 || digestLen > 0x7FFFFFFF || !sig || size == 0 ||
        *sigLen < size) {
        *sigLen = 0;
        return 0;
    }
    int ok = 0;
    const int half = (int)(size / 2);
    ECDSA_SIG* s = ECDSA_do_sign_ex(digest, (int)digestLen, kinv, r, key);
    // r and s are padded to a fixed width, because a reader splits the signature in the middle.
    // For a 256-bit order each takes 32 bytes, even when its top bytes are zero.
    if (s && BN_bn2binpad(ECDSA_SIG_get0_r(s), sig, half) == half &&
        BN_bn2binpad(ECDSA_SIG_get0_s(s), sig + half, half) == half)
        ok = 1;
    ECDSA_SIG_free(s);
    *sigLen = ok ? size : 0;
    return ok;
}

int EcdsaVerifyRaw(const uint8_t* digest, uint32_t digestLen, const uint8_t* sig,
                   uint32_t sigLen, EC_KEY* key)
{
    if (!digest || digestLen == 0 || digestLen > 0x7FFFFFFF || !sig || sigLen == 0 ||
        sigLen % 2 != 0 || sigLen > 0x7FFFFFFF || !key)
        return -1;
    const int half = (int)(sigLen / 2);
    int result = -1;
    ECDSA_SIG* s = ECDSA_SIG_new();
    BIGNUM* r = BN_bin2bn(sig, half, nullptr);
    BIGNUM* sv = BN_bin2bn(sig + half, half, nullptr);
    // ECDSA_SIG_set0 takes ownership only when it succeeds. Clearing r and sv then prevents a
    // double free below; after a failure they are still freed here.
    if (s && r && sv && ECDSA_SIG_set0(s, r, sv) == 1) {
        r = sv = nullptr; /* owned by s now */
        result = ECDSA_do_verify(digest, (int)digestLen, s, key);
        if (result != 1 && result != 0)
            result = -1;
    }
    BN_free(r);
    BN_free(sv);
    ECDSA_SIG_free(s);
    return result;
}

/* --- entry points ------------------------------------------------------------ */

ClErrorCode EccSignDigestWithKey(EccKey* key, const uint8_t* d, const uint8_t* digest,
                                 uint8_t* sig)
{
    if (!key || !d || !digest || !sig)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = EccSetPrivate(key, d, 0);
    return rc == CL_OK ? EccSignDigest(key, digest, sig) : rc;
}

ClErrorCode EccSignWithKey(EccKey* key, const uint8_t* d, HashId hashId, const uint8_t* msg,
                           uint32_t length, uint8_t* sig)
{
    if (!key || !d || !msg || !sig)
        return CL_ERR_INVALID_PARAM;
    /* SM2 with SM3 signs over the Z of d's own point. */
    ClErrorCode rc = EccSetPrivate(key, d, IsSm2(key) && hashId == HASH_ALG_SM3);
    return rc == CL_OK ? EccSign(key, hashId, msg, length, sig) : rc;
}

ClErrorCode EccVerifyDigestWithPoint(EccKey* key, const uint8_t* xy, const uint8_t* digest,
                                     const uint8_t* sig)
{
    return EccVerifyDigestXY(key, xy, digest, sig);
}

ClErrorCode EccVerifyWithPoint(EccKey* key, const uint8_t* xy, HashId hashId,
                               const uint8_t* msg, uint32_t length, const uint8_t* sig)
{
    if (!key || !xy || !sig)
        return CL_ERR_INVALID_PARAM;
    uint8_t e[256];
    ClErrorCode rc = EccDigest(key, xy, 1, hashId, msg, length, e);
    // The same xy serves twice: in the SM2 digest and as the verifying key. A failed digest
    // returns its own error code, not CL_ERR_VERIFY_FAILED.
    if (rc == CL_OK)
        rc = EccVerifyDigestXY(key, xy, e, sig);
    return rc;
}
