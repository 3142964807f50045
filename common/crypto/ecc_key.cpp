/*
 * Wraps an OpenSSL EC_KEY in an EccKey and does point and key arithmetic on raw big-endian
 * numbers. Objects are made by EccNewKey or EccNewKeyFromParams, both ending in WrapKey, which
 * fixes the sizes from the group's order. Byte strings become points through EccPointFromXY and
 * EccPointFromCoords and go back through EccPointToXY, so padding and refusals are settled there.
 * Operations on a key share its one BN_CTX, so a key must not be used by two threads at once. The
 * entry points at the end forward to the methods above them.
 */
#include "common/crypto/ecc_key.h"

#include <string.h>

#include <openssl/crypto.h>

#include "common/base/bytes.h"
#include "common/base/hex.h"
#include "common/base/memory.h"

namespace {

/* Room for one encoded point 04 || X || Y of the longest coordinates a key
 * can have. */
const uint32_t kMaxPointBytes = 1 + 2 * ECC_MAX_KEY_BYTES;

/* A text held within its field (a NUL inside it). */
bool FieldHoldsText(const char* field, size_t size) { return memchr(field, 0, size) != nullptr; }

/* A non-negative hex number taking the whole (non-empty) text. */
BIGNUM* HexNumber(const char* text)
{
    BIGNUM* n = nullptr;
    size_t len = strlen(text);
    if (len == 0 || len > 0x7FFFFFFF)
        return nullptr;
    // BN_hex2bn answers how many characters it took, so 12G gives 2 of 3 and is refused. A minus
    // sign is counted as taken, hence the separate sign test.
    if (BN_hex2bn(&n, text) != (int)len || BN_is_negative(n)) {
        BN_free(n);
        return nullptr;
    }
    return n;
}

/* A number as exactly 2 * bytes upper-case digits into a field of size
 * characters; false when it does not fit. */
bool WriteHexField(const BIGNUM* n, uint32_t bytes, char* field, size_t size)
{
    uint8_t buf[ECC_MAX_KEY_BYTES];
    // The + 1 leaves room for a closing NUL: 32 bytes need a field of 65. BN_bn2binpad adds
    // leading zeros and fails on a number longer than bytes, so no digits are cut off silently.
    if (bytes > sizeof(buf) || 2 * (size_t)bytes + 1 > size || BN_is_negative(n) ||
        BN_bn2binpad(n, buf, (int)bytes) != (int)bytes)
        return false;
    StrBytesToHexUnchecked(buf, bytes, field);
    return true;
}

void CopyText(char* dst, const char* src)
{
    // Longer text is cut to ECC_CURVE_TEXT_SIZE - 1 characters, so dst ends in a NUL either way;
    // src must be terminated.
    size_t n = strlen(src);
    if (n >= ECC_CURVE_TEXT_SIZE)
        n = ECC_CURVE_TEXT_SIZE - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}

/* A new key object around an EC_KEY (taken over) with the given id and
 * text; null (and the EC_KEY freed) on failure. */
EccKey* WrapKey(EC_KEY* ecKey, EccCurveId id, const char* text)
{
    EccKey* key = nullptr;
    BN_CTX* ctx = ecKey ? BN_CTX_new() : nullptr;
    const EC_GROUP* group = ecKey ? EC_KEY_get0_group(ecKey) : nullptr;
    // The key size follows the order, not the field. On secp224k1 the order has 225 bits, so
    // keyBytes is (225 + 7) / 8 = 29 although a coordinate needs 28.
    int bits = group ? EC_GROUP_order_bits(group) : 0;
    if (ctx && bits > 0 && bits <= 8 * (int)ECC_MAX_KEY_BYTES &&
        MemAlloc(&key, nullptr, sizeof(EccKey)) == CL_OK) {
        key->curveId = id;
        key->fieldType = ECC_FIELD_PRIME;
        key->keyBits = (uint16_t)bits;
        key->keyBytes = (uint16_t)((bits + 7) / 8);
        key->ctx = ctx;
        key->key = ecKey;
        // Borrowed from ecKey, which owns it: valid as long as the key and not freed on its own.
        key->group = group;
        CopyText(key->curveText, text);
        return key;
    }
    BN_CTX_free(ctx);
    EC_KEY_free(ecKey);
    return nullptr;
}

/* Same p, a, b, generator, order and cofactor. (EC_GROUP_cmp cannot say:
 * it compares generators only between groups of one point method, and a
 * built-in group may have its own, P-256's on x86.) */
bool SameCurve(const EC_GROUP* x, const EC_GROUP* y, BN_CTX* ctx)
{
    bool same = false;
    BN_CTX_start(ctx);
    BIGNUM* v[10];
    for (BIGNUM*& n : v)
        n = BN_CTX_get(ctx);
    // Once BN_CTX_get fails it keeps answering null, so testing the last number covers all ten.
    // v[0..2] and v[3..5] are p, a, b of x and y; v[6..7] and v[8..9] are their generators.
    if (v[9] && EC_GROUP_get_curve(x, v[0], v[1], v[2], ctx) == 1 &&
        EC_GROUP_get_curve(y, v[3], v[4], v[5], ctx) == 1 &&
        EC_GROUP_get0_generator(x) && EC_GROUP_get0_generator(y) &&
        EC_POINT_get_affine_coordinates(x, EC_GROUP_get0_generator(x), v[6], v[7], ctx) == 1 &&
        EC_POINT_get_affine_coordinates(y, EC_GROUP_get0_generator(y), v[8], v[9], ctx) == 1) {
        const BIGNUM* nx = EC_GROUP_get0_order(x);
        const BIGNUM* ny = EC_GROUP_get0_order(y);
        const BIGNUM* hx = EC_GROUP_get0_cofactor(x);
        const BIGNUM* hy = EC_GROUP_get0_cofactor(y);
        same = BN_cmp(v[0], v[3]) == 0 && BN_cmp(v[1], v[4]) == 0 && BN_cmp(v[2], v[5]) == 0 &&
               BN_cmp(v[6], v[8]) == 0 && BN_cmp(v[7], v[9]) == 0 && nx && ny && hx && hy &&
               BN_cmp(nx, ny) == 0 && BN_cmp(hx, hy) == 0;
    }
    BN_CTX_end(ctx);
    return same;
}

/* d (key bytes) as a number marked for OpenSSL's constant-time paths. */
BIGNUM* SecretNumber(const EccKey* key, const uint8_t* d)
{
    // d is read as keyBytes big-endian bytes. The caller releases the number with BN_clear_free,
    // which wipes it.
    BIGNUM* n = BN_bin2bn(d, key->keyBytes, nullptr);
    if (n)
        BN_set_flags(n, BN_FLG_CONSTTIME);
    return n;
}

} // namespace

/* --- key objects ---------------------------------------------------------- */

EccKey* EccNewKey(EccCurveId id)
{
    const EccCurveInfo* curve = EccCurveById(id);
    if (!curve)
        return nullptr;
    // The curve can be known and its group still absent, when the table has not been built; the
    // answer is null then too.
    EC_KEY* ecKey = EccNewEcKey(id);
    return ecKey ? WrapKey(ecKey, id, curve->text) : nullptr;
}

EccKey* EccNewKeyFromParams(const EccCurveParams* params)
{
    // bytes must be bits rounded up: 521 bits need (521 + 7) / 8 = 66.
    if (!params || params->bytes < 1 || params->bytes > ECC_MAX_KEY_BYTES ||
        params->bytes != (params->bits + 7) / 8 || params->fieldType != ECC_FIELD_PRIME)
        return nullptr;
    // HexNumber and CopyText use strlen, which would run past a field that has no NUL.
    if (!FieldHoldsText(params->p, sizeof(params->p)) ||
        !FieldHoldsText(params->a, sizeof(params->a)) ||
        !FieldHoldsText(params->b, sizeof(params->b)) ||
        !FieldHoldsText(params->gx, sizeof(params->gx)) ||
        !FieldHoldsText(params->gy, sizeof(params->gy)) ||
        !FieldHoldsText(params->n, sizeof(params->n)) ||
        !FieldHoldsText(params->curveName, sizeof(params->curveName)))
        return nullptr;

    EccKey* result = nullptr;
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* p = HexNumber(params->p);
    BIGNUM* a = HexNumber(params->a);
    BIGNUM* b = HexNumber(params->b);
    BIGNUM* n = HexNumber(params->n);
    BIGNUM* gx = HexNumber(params->gx);
    BIGNUM* gy = HexNumber(params->gy);
    BIGNUM* h = BN_new();
    EC_GROUP* group = nullptr;
    EC_POINT* g = nullptr;
    EC_POINT* ng = nullptr;
    // One chain, each step needing the ones before it; the first failure leaves result null and
    // falls to the frees below, which accept null for whatever was not made.
    if (ctx && p && a && b && n && gx && gy && h && BN_set_word(h, params->cofactor) &&
        (group = EC_GROUP_new_curve_GFp(p, a, b, ctx)) != nullptr &&
        (g = EC_POINT_new(group)) != nullptr &&
        /* Both coordinates below p, as a decoded point would be. */
        BN_cmp(gx, p) < 0 && BN_cmp(gy, p) < 0 &&
        EC_POINT_set_affine_coordinates(group, g, gx, gy, ctx) == 1 &&
        EC_POINT_is_on_curve(group, g, ctx) == 1 &&
        EC_GROUP_set_generator(group, g, n, h) == 1 &&
        /* n must be the generator's order (OpenSSL checks only its size):
         * signatures modulo another number would be worthless. */
        (ng = EC_POINT_new(group)) != nullptr &&
        EC_POINT_mul(group, ng, nullptr, g, n, ctx) == 1 && EC_POINT_is_at_infinity(group, ng) == 1) {
        // Parameters equal to a built-in curve give an ordinary key of that curve, with its id and
        // text; params->curveName is then not used.
        const EccCurveInfo* match = nullptr;
        for (uint32_t i = 0; i < ECC_CURVE_COUNT && !match; ++i) {
            const EccCurveInfo* c = EccCurveAt(i);
            const EC_GROUP* builtIn = EccGetGroup(c->id);
            if (builtIn && SameCurve(group, builtIn, ctx))
                match = c;
        }
        if (match) {
            result = EccNewKey(match->id);
        } else {
            EC_KEY* ecKey = EC_KEY_new();
            // The key takes its own copy, so group is still this method's to free.
            if (ecKey && EC_KEY_set_group(ecKey, group) != 1) {
                EC_KEY_free(ecKey);
                ecKey = nullptr;
            }
            if (ecKey)
                result = WrapKey(ecKey, KEY_TYPE_ECC_EXPLICIT, params->curveName);
        }
    }
    EC_POINT_free(ng);
    EC_POINT_free(g);
    EC_GROUP_free(group);
    BN_free(p);
    BN_free(a);
    BN_free(b);
    BN_free(n);
    BN_free(gx);
    BN_free(gy);
    BN_free(h);
    BN_CTX_free(ctx);
    return result;
}

ClErrorCode EccExportParams(const EccKey* key, EccCurveId* id, EccCurveParams* params)
{
    if (!key || !key->group || !id || !params)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = CL_OK;
    // The record is built here and copied out at the end, so a failure leaves *id and *params as
    // they were.
    EccCurveParams out;
    memset(&out, 0, sizeof(out));
    uint8_t gxy[2 * ECC_MAX_KEY_BYTES];
    BN_CTX* ctx = key->ctx;
    BN_CTX_start(ctx);
    BIGNUM* p = BN_CTX_get(ctx);
    BIGNUM* a = BN_CTX_get(ctx);
    BIGNUM* b = BN_CTX_get(ctx);
    BIGNUM* gx = BN_CTX_get(ctx);
    BIGNUM* gy = BN_CTX_get(ctx);
    const BIGNUM* n = EC_GROUP_get0_order(key->group);
    const BIGNUM* h = EC_GROUP_get0_cofactor(key->group);
    const EC_POINT* g = EC_GROUP_get0_generator(key->group);
    // All six numbers are written at the order's width: on secp224k1 p has 28 bytes but gets 58
    // digits, the first two being zeros.
    const uint32_t bytes = key->keyBytes;
    // gy was taken last, so it is null if any of the five failed.
    if (!gy) {
        rc = CL_ERR_NO_MEMORY;
    } else if (EC_GROUP_get_curve(key->group, p, a, b, ctx) != 1 || !n || !h || !g ||
               EccPointToXY(key, g, gxy) != CL_OK || !BN_bin2bn(gxy, bytes, gx) ||
               !BN_bin2bn(gxy + bytes, bytes, gy)) {
        rc = CL_ERR_BAD_DATA;
    } else if (!WriteHexField(p, bytes, out.p, sizeof(out.p)) ||
               !WriteHexField(a, bytes, out.a, sizeof(out.a)) ||
               !WriteHexField(b, bytes, out.b, sizeof(out.b)) ||
               !WriteHexField(gx, bytes, out.gx, sizeof(out.gx)) ||
               !WriteHexField(gy, bytes, out.gy, sizeof(out.gy)) ||
               !WriteHexField(n, bytes, out.n, sizeof(out.n))) {
        rc = CL_ERR_BAD_LENGTH;
    } else {
        out.reserved = 0;
        out.bits = key->keyBits;
        out.bytes = key->keyBytes;
        out.fieldType = key->fieldType;
        out.cofactor = (uint8_t)(BN_get_word(h) & 0xFF);
        CopyText(out.curveName, key->curveText);
        *params = out;
        *id = key->curveId;
    }
    BN_CTX_end(ctx);
    return rc;
}

uint32_t EccKeyGetBytes(const EccKey* key) { return key ? key->keyBytes : 0; }

uint32_t EccKeyGetBits(const EccKey* key) { return key ? key->keyBits : 0; }

void EccKeyFree(EccKey** pp)
{
    if (!pp || !*pp)
        return;
    // ctx and key go first, since the wipe destroys the pointers to them; group needs no call
    // because it belongs to key.
    BN_CTX_free((*pp)->ctx);
    EC_KEY_free((*pp)->key); /* clears its private value */
    MemWipe(*pp, sizeof(EccKey));
    MemFree(pp);
}

/* --- keys and points ------------------------------------------------------- */

ClErrorCode EccKeyPairGen(EccKey* key, uint8_t* d, uint8_t* xy)
{
    if (!key || !key->key || !d || !xy)
        return CL_ERR_INVALID_PARAM;
    const int bytes = key->keyBytes;
    ClErrorCode rc = CL_ERR_BAD_DATA;
    // The new pair is also stored in the key object, replacing what it held.
    if (EC_KEY_generate_key(key->key) == 1) {
        const BIGNUM* priv = EC_KEY_get0_private_key(key->key);
        const EC_POINT* pub = EC_KEY_get0_public_key(key->key);
        if (priv && pub && BN_bn2binpad(priv, d, bytes) == bytes)
            rc = EccPointToXY(key, pub, xy) == CL_OK ? CL_OK : CL_ERR_BAD_DATA;
    }
    // d may already hold the private value when the public point fails to convert.
    if (rc != CL_OK)
        MemWipe(d, key->keyBytes);
    return rc;
}

ClErrorCode EccSetPrivate(EccKey* key, const uint8_t* d, int computePublic)
{
    if (!key || !key->key || !d)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = CL_OK;
    EC_POINT* pub = nullptr;
    // EC_KEY_set_private_key keeps a copy, so priv is wiped and freed below whatever the outcome.
    BIGNUM* priv = SecretNumber(key, d);
    if (!priv || EC_KEY_set_private_key(key->key, priv) != 1) {
        rc = CL_ERR_INVALID_PARAM;
    } else if (computePublic) {
        pub = EccMulGenerator(key->group, priv, key->ctx);
        if (!pub || EC_KEY_set_public_key(key->key, pub) != 1)
            rc = CL_ERR_BAD_DATA;
    }
    if (rc != CL_OK || !computePublic) {
        /* No point left over from an earlier value: it would belong to
         * another key. (OpenSSL answers 0 when clearing it.) */
        EC_KEY_set_public_key(key->key, nullptr);
        // Whether the point is really gone is judged by looking, because the call's own answer
        // does not tell.
        if (EC_KEY_get0_public_key(key->key) && rc == CL_OK)
            rc = CL_ERR_BAD_DATA;
    }
    EC_POINT_free(pub);
    BN_clear_free(priv);
    return rc;
}

ClErrorCode EccPublicFromPrivate(EccKey* key, const uint8_t* d, uint8_t* xy)
{
    if (!key || !key->group || !d || !xy)
        return CL_ERR_INVALID_PARAM;
    // Works from d alone and leaves the pair stored in the key untouched. A d of 0 or of the order
    // gives the point at infinity, which EccPointToXY refuses, so the answer is CL_ERR_BAD_DATA.
    BIGNUM* priv = SecretNumber(key, d);
    EC_POINT* pub = priv ? EccMulGenerator(key->group, priv, key->ctx) : nullptr;
    ClErrorCode rc = pub && EccPointToXY(key, pub, xy) == CL_OK ? CL_OK : CL_ERR_BAD_DATA;
    EC_POINT_free(pub);
    BN_clear_free(priv);
    return rc;
}

ClErrorCode EccCheckPoint(EccKey* key, const uint8_t* xy, uint32_t length)
{
    if (!key || !key->group || !xy)
        return CL_ERR_INVALID_PARAM;
    if (length != 2u * key->keyBytes)
        return CL_ERR_BAD_DATA;
    ClErrorCode rc = CL_OK;
    EC_POINT* point = nullptr;
    EC_POINT* product = EC_POINT_new(key->group);
    BN_CTX_start(key->ctx);
    BIGNUM* x = BN_CTX_get(key->ctx);
    BIGNUM* y = BN_CTX_get(key->ctx);
    BIGNUM* p = BN_CTX_get(key->ctx);
    const BIGNUM* n = EC_GROUP_get0_order(key->group);
    // p was taken last and stands for all three numbers. The tests then go from cheap to costly:
    // decoding, which refuses a point off the curve, both coordinates below the prime, and n times
    // the point being infinity, which shows that the point's order divides n.
    if (!product || !p) {
        rc = CL_ERR_NO_MEMORY;
    } else if ((point = EccPointFromXY(key, xy, length)) == nullptr ||
               EC_POINT_get_affine_coordinates(key->group, point, x, y, key->ctx) != 1 ||
               EC_GROUP_get_curve(key->group, p, nullptr, nullptr, key->ctx) != 1 ||
               BN_cmp(x, p) >= 0 || BN_cmp(y, p) >= 0 || !n ||
               EC_POINT_mul(key->group, product, nullptr, point, n, key->ctx) != 1 ||
               EC_POINT_is_at_infinity(key->group, product) != 1) {
        rc = CL_ERR_BAD_DATA;
    }
    BN_CTX_end(key->ctx);
    EC_POINT_free(point);
    EC_POINT_free(product);
    return rc;
}

// k and p are both turned into OpenSSL objects before out is written, so out may be the same
// buffer as either. A product at infinity has no coordinates and gives CL_ERR_BAD_DATA.
ClErrorCode EccPointMul(EccKey* key, const uint8_t* k, const uint8_t* p, uint8_t* out)
{
    if (!key || !key->group || !k || !p || !out)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = CL_OK;
    EC_POINT* point = nullptr;
    EC_POINT* product = EC_POINT_new(key->group);
    BIGNUM* scalar = SecretNumber(key, k);
    if (!product || !scalar)
        rc = CL_ERR_NO_MEMORY;
    else if ((point = EccPointFromXY(key, p, 2u * key->keyBytes)) == nullptr ||
             EC_POINT_mul(key->group, product, nullptr, point, scalar, key->ctx) != 1 ||
             EccPointToXY(key, product, out) != CL_OK)
        rc = CL_ERR_BAD_DATA;
    BN_clear_free(scalar);
    EC_POINT_free(point);
    EC_POINT_free(product);
    return rc;
}

// Equal points are doubled by EC_POINT_add; a point and its negative add up to infinity, which
// gives CL_ERR_BAD_DATA with out zeroed.
ClErrorCode EccPointAdd(EccKey* key, const uint8_t* p, const uint8_t* q, uint8_t* out)
{
    if (!key || !key->group || !p || !q || !out)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = CL_OK;
    EC_POINT* a = nullptr;
    EC_POINT* b = nullptr;
    EC_POINT* sum = EC_POINT_new(key->group);
    if (!sum)
        rc = CL_ERR_NO_MEMORY;
    else if ((a = EccPointFromXY(key, p, 2u * key->keyBytes)) == nullptr ||
             (b = EccPointFromXY(key, q, 2u * key->keyBytes)) == nullptr ||
             EC_POINT_add(key->group, sum, a, b, key->ctx) != 1 ||
             EccPointToXY(key, sum, out) != CL_OK)
        rc = CL_ERR_BAD_DATA;
    EC_POINT_free(a);
    EC_POINT_free(b);
    EC_POINT_free(sum);
    return rc;
}

/* --- shared steps ---------------------------------------------------------- */

uint32_t EccSignatureSize(const EC_KEY* key)
{
    const EC_GROUP* group = key ? EC_KEY_get0_group(key) : nullptr;
    int bits = group ? EC_GROUP_order_bits(group) : 0;
    // Two numbers, each as wide as the order: 64 bytes for 256 bits, 2 * 66 = 132 for 521.
    return bits > 0 ? 2u * (((uint32_t)bits + 7) / 8) : 0;
}

uint32_t EccFieldBytes(const EC_GROUP* group)
{
    return group ? ((uint32_t)EC_GROUP_get_degree(group) + 7) / 8 : 0;
}

EC_POINT* EccPointFromCoords(const EC_GROUP* group, const uint8_t* xy, uint32_t coordLen,
                             BN_CTX* ctx)
{
    if (!group || !xy || coordLen == 0 || coordLen > ECC_MAX_KEY_BYTES)
        return nullptr;
    /* OpenSSL takes coordinates of the field's length, which may differ from
     * the order's: cut (only zeros) or pad each one to it. */
    const uint32_t fb = EccFieldBytes(group);
    // enc has room for two coordinates of ECC_MAX_KEY_BYTES, so a wider field must stop here.
    if (fb == 0 || fb > ECC_MAX_KEY_BYTES)
        return nullptr;
    uint8_t enc[kMaxPointBytes];
    memset(enc, 0, sizeof(enc));
    enc[0] = 0x04;
    for (uint32_t half = 0; half < 2; ++half) {
        const uint8_t* c = xy + half * coordLen;
        uint8_t* dst = enc + 1 + half * fb;
        // For secp224k1 coordLen is 29 and fb 28: the one leading byte must be zero and the other
        // 28 are copied. Dropping a non-zero byte would decode a different number.
        if (coordLen >= fb) {
            for (uint32_t i = 0; i < coordLen - fb; ++i)
                if (c[i] != 0)
                    return nullptr;
            memcpy(dst, c + (coordLen - fb), fb);
        } else {
            memcpy(dst + (fb - coordLen), c, coordLen);
        }
    }
    EC_POINT* point = EC_POINT_new(group);
    // EC_POINT_oct2point fails for a point that is not on the curve, so a returned point has
    // passed that test.
    if (point && EC_POINT_oct2point(group, point, enc, 1 + 2 * fb, ctx) != 1) {
        EC_POINT_free(point);
        point = nullptr;
    }
    return point;
}

EC_POINT* EccPointFromXY(const EccKey* key, const uint8_t* xy, uint32_t length)
{
    if (!key || !key->group || !xy || length != 2u * key->keyBytes)
        return nullptr;
    return EccPointFromCoords(key->group, xy, key->keyBytes, key->ctx);
}

ClErrorCode EccPointToXY(const EccKey* key, const EC_POINT* point, uint8_t* xy)
{
    if (!key || !key->group || !point || !xy)
        return CL_ERR_INVALID_PARAM;
    const size_t kb = key->keyBytes;
    // Cleared first so that shorter coordinates end up with leading zeros, and so that a failure
    // after this line leaves zeros.
    memset(xy, 0, 2 * kb);
    unsigned char* buf = nullptr;
    size_t n = EC_POINT_point2buf(key->group, point, POINT_CONVERSION_UNCOMPRESSED, &buf,
                                  key->ctx);
    ClErrorCode rc = CL_ERR_BAD_DATA;
    // An uncompressed point is 04 and two equal halves, so n is odd: 57 on secp224k1, with c = 28
    // and kb = 29, puts X at offset 1 and Y at 30. Infinity encodes as a single byte and fails n
    // >= 3.
    if (n >= 3 && n % 2 == 1 && n <= 2 * kb + 1 && buf[0] == 0x04) {
        size_t c = (n - 1) / 2;
        memcpy(xy + (kb - c), buf + 1, c);
        memcpy(xy + (2 * kb - c), buf + 1 + c, c);
        rc = CL_OK;
    }
    OPENSSL_free(buf);
    return rc;
}

EC_POINT* EccMulGenerator(const EC_GROUP* group, const BIGNUM* d, BN_CTX* ctx)
{
    if (!group || !d)
        return nullptr;
    // A context is made only when the caller brings none, and is then freed here; the caller's
    // stays its own.
    BN_CTX* own = ctx ? nullptr : BN_CTX_new();
    EC_POINT* r = EC_POINT_new(group);
    if (r && (!(ctx || own) ||
              EC_POINT_mul(group, r, d, nullptr, nullptr, ctx ? ctx : own) != 1)) {
        EC_POINT_free(r);
        r = nullptr;
    }
    BN_CTX_free(own);
    return r;
}

void EccSplitXY(const uint8_t* xy, uint32_t coordLen, uint8_t* x, uint8_t* y)
{
    if (!xy || !x || !y)
        return;
    // memmove lets x be xy itself. x must not reach into the second half of xy, which is read
    // afterwards.
    memmove(x, xy, coordLen);
    memmove(y, xy + coordLen, coordLen);
}

void EccJoinXY(const uint8_t* x, const uint8_t* y, uint32_t coordLen, uint8_t* xy)
{
    if (!x || !y || !xy)
        return;
    // y may already sit in the second half of xy, but not in the first, which this copy
    // overwrites.
    memmove(xy, x, coordLen);
    memmove(xy + coordLen, y, coordLen);
}

/* --- entry points ---------------------------------------------------------- */

ClErrorCode EccKeyCreate(EccCurveId id, EccKey** out)
{
    if (!out)
        return CL_ERR_INVALID_PARAM;
    *out = EccNewKey(id);
    // EccNewKey gives no reason, so a failed allocation is reported as CL_ERR_INVALID_PARAM as
    // well.
    return *out ? CL_OK : CL_ERR_INVALID_PARAM;
}

ClErrorCode EccKeyCreateFromParams(const EccCurveParams* params, EccKey** out)
{
    if (out)
        *out = nullptr;
    if (!params || !out || params->reserved != 0 || params->bytes > ECC_MAX_KEY_BYTES ||
        params->bytes != (params->bits + 7) / 8)
        return CL_ERR_INVALID_PARAM;
    *out = EccNewKeyFromParams(params);
    return *out ? CL_OK : CL_ERR_INVALID_PARAM;
}

ClErrorCode EccGetParams(const EccKey* key, EccCurveId* id, EccCurveParams* params)
{
    if (!key)
        return CL_ERR_INVALID_PARAM;
    // EccExportParams needs both outputs; the locals here let the caller leave out id, params or
    // both.
    EccCurveParams record;
    memset(&record, 0, sizeof(record));
    EccCurveId curve = 0;
    ClErrorCode rc = EccExportParams(key, &curve, &record);
    if (rc == CL_OK) {
        if (id)
            *id = curve;
        if (params)
            *params = record;
    }
    return rc;
}

ClErrorCode EccDestroyKey(EccKey** pp)
{
    // A null pointer or an already null key is a plain no-op and still answers CL_OK.
    EccKeyFree(pp);
    return CL_OK;
}

ClErrorCode EccValidatePoint(EccKey* key, const uint8_t* xy, uint32_t length)
{
    return EccCheckPoint(key, xy, length);
}

ClErrorCode EccMultiplyPoint(EccKey* key, const uint8_t* k, const uint8_t* p, uint8_t* out)
{
    return EccPointMul(key, k, p, out);
}

ClErrorCode EccAddPoints(EccKey* key, const uint8_t* p, const uint8_t* q, uint8_t* out)
{
    return EccPointAdd(key, p, q, out);
}

ClErrorCode EccComputePublic(EccKey* key, const uint8_t* d, uint8_t* xy)
{
    return EccPublicFromPrivate(key, d, xy);
}

ClErrorCode EccGenerate(EccKey* key, uint8_t* d, uint8_t* xy)
{
    return EccKeyPairGen(key, d, xy);
}
