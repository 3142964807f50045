/*
 * Encrypts and decrypts with SM2 over OpenSSL points, whole or in parts, and supplies its key
 * derivation and the key exchange's scalar. Encryption draws k, expands k*P into a key stream,
 * XORs it with the message and adds an SM3 check value; decryption reaches the same point as d*C1
 * and keeps the message only if the check value agrees. One-shot output is C1, C3, C2, while
 * streamed output ends with C3, because its hash is complete only after the last part.
 * Sm2StreamState carries x2, y2, that hash and the KDF counter from call to call.
 */
#include "common/crypto/sm2_encryption.h"

#include <string.h>

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/ecc_curve_table.h"
#include "common/crypto/ecc_nonce.h"
#include "common/crypto/sm2_check_value.h"

// A change to a member, the SM3 context included, that alters the record's size stops the build
// here.
static_assert(sizeof(Sm2StreamState) == 176, "Sm2StreamState is a fixed record");

namespace {

const uint32_t kKdfBlock = SM3_DIGEST_SIZE;

/* A k whose t is all zero is passed over; with a working generator the
 * chance of needing even a second draw is 1 in 256 at most, so a few tries
 * bound the loop without ever ending a real encryption. */
const int kMaxDraws = 32;

/* The SM2 order n, held as the standard's constant. */
const uint8_t kSm2Order[32] = {
    0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x72, 0x03, 0xDF, 0x6B, 0x21, 0xC6, 0x05, 0x2B, 0x53, 0xBB, 0xF4, 0x09, 0x39, 0xD5, 0x41, 0x23};

// Rounds up, 33 bytes taking 2 blocks and 0 taking none; the 64-bit sum keeps lengths near 2^32
// from wrapping.
uint32_t BlocksFor(uint32_t length) { return (uint32_t)(((uint64_t)length + kKdfBlock - 1) / kKdfBlock); }

/* True when the KDF can give length more bytes after counter without the
 * counter passing 0xFFFFFFFF. */
bool CounterRoom(uint32_t counter, uint32_t length)
{
    // The counter is raised before each block, so this sum is the last value used: after
    // 0xFFFFFFFE, 32 more bytes still fit and 33 do not.
    return (uint64_t)counter + BlocksFor(length) <= 0xFFFFFFFFull;
}

/* out = in XOR KDF(x2 || y2) for length bytes, the KDF continuing after
 * *counter, one block at a time (no buffer of the message's size). *anySet
 * gets whether any mask byte was not zero. in may equal out. */
void MaskWithKdf(const uint8_t* x2y2, const uint8_t* in, uint32_t length, uint8_t* out,
                 uint32_t* counter, bool* anySet)
{
    uint8_t block[kKdfBlock];
    uint8_t seen = 0;
    for (uint32_t pos = 0; pos < length; pos += kKdfBlock) {
        uint32_t n = length - pos < kKdfBlock ? length - pos : kKdfBlock;
        // Each call asks for one block at most and so moves the counter by one, even when only
        // part of the block is used.
        Sm2KdfCore(block, n, counter, x2y2, 2 * SM2_COORD_BYTES); /* lengths checked by callers */
        for (uint32_t i = 0; i < n; ++i) {
            seen |= block[i];
            out[pos + i] = in[pos + i] ^ block[i];
        }
    }
    MemWipe(block, sizeof(block));
    *anySet = seen != 0;
}

/* A point's affine coordinates as two 32-byte values; false at infinity or
 * when a coordinate does not fit. */
bool PointToBytes(const EC_GROUP* group, const EC_POINT* point, BN_CTX* ctx, uint8_t* xy)
{
    // The frame lends x and y from ctx; BN_CTX_end takes them back, so they are not freed here.
    BN_CTX_start(ctx);
    BIGNUM* x = BN_CTX_get(ctx);
    BIGNUM* y = BN_CTX_get(ctx);
    // Once BN_CTX_get fails, later calls in the frame fail too, so testing y covers x.
    // BN_bn2binpad keeps leading zeros, giving each coordinate its full width.
    bool ok = y && EC_POINT_get_affine_coordinates(group, point, x, y, ctx) == 1 &&
              BN_bn2binpad(x, xy, SM2_COORD_BYTES) == (int)SM2_COORD_BYTES &&
              BN_bn2binpad(y, xy + SM2_COORD_BYTES, SM2_COORD_BYTES) == (int)SM2_COORD_BYTES;
    // The numbers return to the context's pool with their contents, and for k*P or d*C1 these are
    // secret, so they are cleared first.
    if (x)
        BN_clear(x);
    if (y)
        BN_clear(y);
    BN_CTX_end(ctx);
    return ok;
}

/* A new point of 04 || X || Y (OpenSSL checks that both coordinates are
 * below p and that the point lies on the curve); null when refused. */
EC_POINT* PointFromBytes(const EC_GROUP* group, const uint8_t* x, const uint8_t* y, BN_CTX* ctx)
{
    uint8_t enc[1 + 2 * SM2_COORD_BYTES];
    enc[0] = 0x04;
    memcpy(enc + 1, x, SM2_COORD_BYTES);
    memcpy(enc + 1 + SM2_COORD_BYTES, y, SM2_COORD_BYTES);
    EC_POINT* point = EC_POINT_new(group);
    if (point && EC_POINT_oct2point(group, point, enc, sizeof(enc), ctx) != 1) {
        EC_POINT_free(point);
        point = nullptr;
    }
    return point;
}

/* A fresh k, then C1 = k*G as x1 || y1 and k*P as x2 || y2 (both written
 * only on success; x2y2 is secret). */
ClErrorCode DrawPoints(const EC_GROUP* group, const EC_POINT* pub, BN_CTX* ctx, uint8_t* c1,
                       uint8_t* x2y2)
{
    ClErrorCode rc = CL_OK;
    // Results wait in local arrays until both multiplications and both conversions have succeeded.
    uint8_t c1Work[SM2_C1_BYTES];
    uint8_t secret[2 * SM2_COORD_BYTES];
    BIGNUM* k = BN_new();
    EC_POINT* kg = EC_POINT_new(group);
    EC_POINT* kp = EC_POINT_new(group);
    // The order belongs to the group and is not freed here.
    const BIGNUM* order = EC_GROUP_get0_order(group);
    if (!k || !kg || !kp) {
        rc = CL_ERR_NO_MEMORY;
    } else if (!order || EccDrawNonce(order, k) != 1) {
        rc = CL_ERR_BAD_DATA;
    } else if (EC_POINT_mul(group, kg, k, nullptr, nullptr, ctx) != 1 ||
               EC_POINT_mul(group, kp, nullptr, pub, k, ctx) != 1 ||
               !PointToBytes(group, kg, ctx, c1Work) || !PointToBytes(group, kp, ctx, secret)) {
        rc = CL_ERR_BAD_DATA;
    } else {
        memcpy(c1, c1Work, sizeof(c1Work));
        memcpy(x2y2, secret, sizeof(secret));
    }
    // Either k or k*P is enough to rebuild the key stream, so both are cleared; k*G is sent as C1
    // and needs only a plain free.
    MemWipe(secret, sizeof(secret));
    EC_POINT_clear_free(kp);
    EC_POINT_free(kg);
    BN_clear_free(k);
    return rc;
}

/* One-shot encryption with a work context; the checks of
 * Sm2EncryptOneShot are done. */
ClErrorCode EncryptCore(const EC_KEY* key, BN_CTX* ctx, const uint8_t* msg, uint32_t msgLen,
                        uint8_t* out, uint32_t* outCap)
{
    const EC_GROUP* group = EC_KEY_get0_group(key);
    const EC_POINT* pub = EC_KEY_get0_public_key(key);
    uint8_t x2y2[2 * SM2_COORD_BYTES];
    ClErrorCode rc = CL_ERR_BAD_DATA;
    // The whole capacity is cleared before msg is read, so msg must not overlap out.
    memset(out, 0, *outCap);
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        rc = DrawPoints(group, pub, ctx, out, x2y2);
        if (rc != CL_OK)
            break;
        // Each draw has a new x2 || y2, so its key stream starts again from the first block.
        uint32_t counter = 0;
        bool anySet = false;
        MaskWithKdf(x2y2, msg, msgLen, out + SM2_CIPHER_EXTRA, &counter, &anySet);
        // An empty message has no mask bytes and leaves anySet false; without the length test it
        // would use up every draw and fail.
        if (msgLen == 0 || anySet) {
            Sm2CheckValue(x2y2, msg, msgLen, out + SM2_C1_BYTES);
            break;
        }
        /* t all zero: C2 would be the message itself. */
        rc = CL_ERR_KDF_FAILED;
    }
    MemWipe(x2y2, sizeof(x2y2));
    // *outCap turns from capacity into length only on success, so the failure branch still clears
    // the full buffer, including a C1 already written there.
    if (rc == CL_OK)
        *outCap = msgLen + SM2_CIPHER_EXTRA;
    else
        memset(out, 0, *outCap);
    return rc;
}

/* One-shot decryption with a work context; the checks of
 * Sm2DecryptOneShot are done. */
ClErrorCode DecryptCore(const EC_KEY* key, BN_CTX* ctx, const uint8_t* ct, uint32_t ctLen,
                        uint8_t* out, uint32_t* outCap)
{
    const EC_GROUP* group = EC_KEY_get0_group(key);
    const BIGNUM* d = EC_KEY_get0_private_key(key);
    // Cannot wrap below zero, because both callers refuse a ctLen under SM2_CIPHER_EXTRA.
    const uint32_t msgLen = ctLen - SM2_CIPHER_EXTRA;
    uint8_t x2y2[2 * SM2_COORD_BYTES];
    uint8_t u[SM2_C3_BYTES];
    ClErrorCode rc = CL_ERR_BAD_DATA;
    EC_POINT* c1 = nullptr;
    EC_POINT* dc1 = nullptr;
    memset(x2y2, 0, sizeof(x2y2));
    // This overwrites out before ct is read, so the two must not overlap.
    memset(out, 0xFF, *outCap);
    // C1 must be a point of this curve before d is applied to it; for any other input c1 is null
    // and the result stays CL_ERR_BAD_DATA.
    c1 = PointFromBytes(group, ct, ct + SM2_COORD_BYTES, ctx);
    dc1 = c1 ? EC_POINT_new(group) : nullptr;
    if (dc1 && EC_POINT_mul(group, dc1, nullptr, c1, d, ctx) == 1 &&
        PointToBytes(group, dc1, ctx, x2y2)) {
        uint32_t counter = 0;
        bool anySet = false;
        MaskWithKdf(x2y2, ct + SM2_CIPHER_EXTRA, msgLen, out, &counter, &anySet);
        // The check value covers the recovered message, so the plaintext has to stand in out
        // before it can be judged; a mismatch wipes it below.
        Sm2CheckValue(x2y2, out, msgLen, u);
        // CRYPTO_memcmp takes the same time wherever the first difference lies.
        if (CRYPTO_memcmp(u, ct + SM2_C1_BYTES, SM2_C3_BYTES) == 0)
            rc = CL_OK;
    }
    MemWipe(x2y2, sizeof(x2y2));
    MemWipe(u, sizeof(u));
    EC_POINT_clear_free(dc1);
    EC_POINT_free(c1);
    if (rc == CL_OK)
        *outCap = msgLen;
    else
        MemWipe(out, *outCap);
    return rc;
}

/* An SM2 EC_KEY with the public point 04 || X || Y. */
ClErrorCode PublicKey(const uint8_t* x, const uint8_t* y, BN_CTX* ctx, EC_KEY** out)
{
    // On success the key passes to the caller, who frees it; on failure *out is left alone, so
    // callers start with a null pointer that EC_KEY_free accepts.
    EC_KEY* key = EccNewSm2EcKey();
    if (!key)
        return CL_ERR_INVALID_PARAM;
    uint8_t enc[1 + 2 * SM2_COORD_BYTES];
    enc[0] = 0x04;
    memcpy(enc + 1, x, SM2_COORD_BYTES);
    memcpy(enc + 1 + SM2_COORD_BYTES, y, SM2_COORD_BYTES);
    if (EC_KEY_oct2key(key, enc, sizeof(enc), ctx) != 1 || !EC_KEY_get0_public_key(key)) {
        EC_KEY_free(key);
        return CL_ERR_BAD_DATA;
    }
    *out = key;
    return CL_OK;
}

} // namespace

/* --- key derivation ------------------------------------------------------- */

int Sm2KdfCore(uint8_t* out, uint32_t outLen, uint32_t* counter, const uint8_t* z, uint32_t zLen)
{
    if (outLen > SM2_MAX_MESSAGE || zLen > SM2_MAX_MESSAGE || (outLen && !out) || (zLen && !z))
        return 0;
    // A null counter means starting from 0, and since the loop raises ct first, the first block is
    // hashed with 1.
    uint32_t ct = counter ? *counter : 0;
    // Refusing here, before any output, means a stream is never cut short halfway.
    if (!CounterRoom(ct, outLen))
        return 0;
    uint8_t block[kKdfBlock];
    uint8_t ctBytes[4];
    Sm3Context ctx;
    for (uint32_t pos = 0; pos < outLen; pos += kKdfBlock) {
        // With *counter at 2 and outLen 40, blocks 3 and 4 are made, the second gives 8 bytes, and
        // 4 is stored for the next call.
        ++ct;
        ctBytes[0] = (uint8_t)(ct >> 24);
        ctBytes[1] = (uint8_t)(ct >> 16);
        ctBytes[2] = (uint8_t)(ct >> 8);
        ctBytes[3] = (uint8_t)ct;
        Sm3Init(&ctx);
        if (zLen)
            Sm3Update(&ctx, z, zLen);
        Sm3Update(&ctx, ctBytes, sizeof(ctBytes));
        Sm3Final(&ctx, block);
        uint32_t n = outLen - pos < kKdfBlock ? outLen - pos : kKdfBlock;
        memcpy(out + pos, block, n);
    }
    MemWipe(block, sizeof(block));
    MemWipe(&ctx, sizeof(ctx));
    if (counter)
        *counter = ct;
    return 1;
}

ClErrorCode Sm2Kdf(const uint8_t* z, uint32_t zLen, uint32_t* counter, uint32_t outLen, uint8_t* out)
{
    // Every refusal of Sm2KdfCore, an exhausted counter included, becomes CL_ERR_INVALID_PARAM.
    return Sm2KdfCore(out, outLen, counter, z, zLen) == 1 ? CL_OK : CL_ERR_INVALID_PARAM;
}

/* --- one-shot encryption and decryption ------------------------------------- */

int Sm2EncryptOneShot(const EC_KEY* key, const uint8_t* msg, uint32_t msgLen, uint8_t* out,
                      uint32_t* outCap)
{
    // A null out is refused here, not taken as a size query as in Sm2EncryptXY. The message limit
    // is tested before the sum with SM2_CIPHER_EXTRA is formed.
    if (!key || !EC_KEY_get0_group(key) || !EC_KEY_get0_public_key(key) || !out || !outCap ||
        (msgLen && !msg) || msgLen > SM2_MAX_MESSAGE || *outCap < msgLen + SM2_CIPHER_EXTRA)
        return 0;
    BN_CTX* ctx = BN_CTX_new();
    ClErrorCode rc = ctx ? EncryptCore(key, ctx, msg, msgLen, out, outCap) : CL_ERR_NO_MEMORY;
    BN_CTX_free(ctx);
    return rc == CL_OK ? 1 : 0;
}

ClErrorCode Sm2EncryptXY(const uint8_t* xy, const uint8_t* msg, uint32_t msgLen, uint8_t* out,
                         uint32_t* outLen)
{
    if (!xy || !outLen || (msgLen && !msg))
        return CL_ERR_INVALID_PARAM;
    if (msgLen > SM2_MAX_MESSAGE)
        return CL_ERR_BAD_DATA;
    const uint32_t needed = msgLen + SM2_CIPHER_EXTRA;
    // The size is answered before xy is examined, so a query succeeds even for a point that is not
    // on the curve.
    if (!out) {
        *outLen = needed;
        return CL_OK;
    }
    if (*outLen < needed) {
        *outLen = needed;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    EC_KEY* key = nullptr;
    BN_CTX* ctx = BN_CTX_new();
    ClErrorCode rc = ctx ? PublicKey(xy, xy + SM2_COORD_BYTES, ctx, &key) : CL_ERR_INVALID_PARAM;
    // The inner code is folded into CL_ERR_BAD_DATA, whether memory, the draw of k or the key
    // stream failed.
    if (rc == CL_OK && EncryptCore(key, ctx, msg, msgLen, out, outLen) != CL_OK)
        rc = CL_ERR_BAD_DATA;
    EC_KEY_free(key);
    BN_CTX_free(ctx);
    return rc;
}

int Sm2DecryptOneShot(const EC_KEY* key, const uint8_t* ct, uint32_t ctLen, uint8_t* out,
                      uint32_t* outCap)
{
    // ctLen is compared with SM2_CIPHER_EXTRA before the subtractions, which are unsigned and
    // would wrap for a shorter ciphertext.
    if (!key || !EC_KEY_get0_group(key) || !EC_KEY_get0_private_key(key) || !ct || !out ||
        !outCap || ctLen < SM2_CIPHER_EXTRA || ctLen - SM2_CIPHER_EXTRA > SM2_MAX_MESSAGE ||
        *outCap < ctLen - SM2_CIPHER_EXTRA)
        return 0;
    BN_CTX* ctx = BN_CTX_new();
    ClErrorCode rc = CL_ERR_NO_MEMORY;
    // Without a context DecryptCore does not run, so its clearing of out on failure is done here
    // instead.
    if (ctx)
        rc = DecryptCore(key, ctx, ct, ctLen, out, outCap);
    else
        MemWipe(out, *outCap);
    BN_CTX_free(ctx);
    return rc == CL_OK ? 1 : 0;
}

ClErrorCode Sm2DecryptD(const uint8_t* d, const uint8_t* ct, uint32_t ctLen, uint8_t* out,
                        uint32_t* outLen)
{
    if (!d || !ct || !outLen)
        return CL_ERR_INVALID_PARAM;
    if (ctLen < SM2_CIPHER_EXTRA || ctLen - SM2_CIPHER_EXTRA > SM2_MAX_MESSAGE)
        return CL_ERR_BAD_DATA;
    const uint32_t needed = ctLen - SM2_CIPHER_EXTRA;
    if (!out) {
        *outLen = needed;
        return CL_OK;
    }
    if (*outLen < needed) {
        *outLen = needed;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    ClErrorCode rc = CL_OK;
    EC_KEY* key = EccNewSm2EcKey();
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* priv = BN_new();
    // Group and order are borrowed from key and stay valid only until it is freed.
    const EC_GROUP* group = key ? EC_KEY_get0_group(key) : nullptr;
    const BIGNUM* order = group ? EC_GROUP_get0_order(group) : nullptr;
    if (!key || !ctx || !priv || !order) {
        rc = CL_ERR_INVALID_PARAM;
    } else {
        // The flag is set before d is loaded, so that OpenSSL picks its constant-time paths where
        // they depend on it.
        BN_set_flags(priv, BN_FLG_CONSTTIME);
        /* d must be a private value of the curve: 1 <= d < n. */
        if (!BN_bin2bn(d, SM2_COORD_BYTES, priv) || BN_is_zero(priv) || BN_cmp(priv, order) >= 0 ||
            EC_KEY_set_private_key(key, priv) != 1)
            rc = CL_ERR_INVALID_PARAM;
        else if (DecryptCore(key, ctx, ct, ctLen, out, outLen) != CL_OK)
            rc = CL_ERR_BAD_DATA;
    }
    // EC_KEY_set_private_key stores its own copy of d, so this one is cleared separately.
    BN_clear_free(priv);
    BN_CTX_free(ctx);
    EC_KEY_free(key);
    return rc;
}

/* --- streamed encryption ------------------------------------------------------ */

ClErrorCode Sm2StreamStart(const uint8_t* x, const uint8_t* y, uint8_t* c1, uint8_t* x2y2)
{
    // Only one k is drawn, with no look at the key stream, as no message is known yet;
    // Sm2StreamEncrypt makes that test and calls again when the mask is all zero.
    if (!x || !y || !c1 || !x2y2)
        return CL_ERR_INVALID_PARAM;
    EC_KEY* key = nullptr;
    BN_CTX* ctx = BN_CTX_new();
    ClErrorCode rc = ctx ? PublicKey(x, y, ctx, &key) : CL_ERR_INVALID_PARAM;
    if (rc == CL_OK)
        rc = DrawPoints(EC_KEY_get0_group(key), EC_KEY_get0_public_key(key), ctx, c1, x2y2);
    EC_KEY_free(key);
    BN_CTX_free(ctx);
    return rc;
}

// Works in three stages: checks and size query, then the mask in a buffer of its own, then output
// and state together. A size query or a short buffer leaves the state as it was, so the same part
// can be passed again. The first successful call turns a fresh state into a started one and puts
// C1 before its output; a successful final call appends C3 and wipes the state. A failed state is
// refused from then on.
ClErrorCode Sm2StreamEncrypt(Sm2StreamState* state, int final, const uint8_t* x,
                             const uint8_t* y, const uint8_t* in, uint32_t inLen, uint8_t* out,
                             uint32_t* outLen)
{
    if (!state || !outLen)
        return CL_ERR_INVALID_PARAM;
    if (state->started != SM2_STREAM_FRESH && state->started != SM2_STREAM_STARTED)
        return CL_ERR_INVALID_PARAM;
    // Parts before the last must fill whole KDF blocks. A part of 10 bytes would use up a counter
    // value, and the next part would start on a new block, giving a different ciphertext from the
    // undivided message.
    if (final ? (!in && inLen) : (!in || inLen % 64))
        return CL_ERR_INVALID_PARAM;
    const bool fresh = state->started == SM2_STREAM_FRESH;
    if (fresh && (!x || !y))
        return CL_ERR_INVALID_PARAM;
    // A fresh state is spared the counter test because its counter is taken as 0, whatever the
    // field holds.
    if (inLen > SM2_MAX_MESSAGE || (!fresh && !CounterRoom(state->counter, inLen)))
        return CL_ERR_KDF_FAILED;
    // A 5-byte message sent in one final call needs SM2_C1_BYTES + 5 + SM2_C3_BYTES; a middle part
    // needs just its own length.
    const uint32_t size = inLen + (final ? SM2_C3_BYTES : 0) + (fresh ? SM2_C1_BYTES : 0);
    if (!out) {
        *outLen = size;
        return CL_OK;
    }
    if (*outLen < size) {
        *outLen = size;
        return CL_ERR_BUFFER_TOO_SMALL;
    }

    ClErrorCode rc = CL_OK;
    uint8_t c1[SM2_C1_BYTES];
    uint8_t x2y2[2 * SM2_COORD_BYTES];
    uint8_t* mask = nullptr;
    const uint32_t before = fresh ? 0 : state->counter; /* 0: no part masked yet */
    uint32_t counter = before;
    bool anySet = false;
    *outLen = 0;
    // The mask is kept apart from out because it must be known not to be all zero before any
    // output or state is written.
    if (inLen && MemAlloc(&mask, nullptr, inLen) != CL_OK)
        rc = CL_ERR_NO_MEMORY;
    if (!fresh) {
        memcpy(x2y2, state->x2, SM2_COORD_BYTES);
        memcpy(x2y2 + SM2_COORD_BYTES, state->y2, SM2_COORD_BYTES);
    }
    /* A fresh state draws k until the message's first masked part has a mask
     * that is not all zero; nothing reaches the state before that. */
    for (int draw = 0; rc == CL_OK; ++draw) {
        if (fresh) {
            if (draw == kMaxDraws) {
                rc = CL_ERR_KDF_FAILED;
                break;
            }
            rc = Sm2StreamStart(x, y, c1, x2y2);
            if (rc != CL_OK)
                break;
        }
        // Without input there is no mask to judge, so this k is kept and a later part has to work
        // with it.
        if (inLen == 0)
            break;
        counter = before;
        // XOR with zeros leaves the key stream itself in mask.
        memset(mask, 0, inLen);
        MaskWithKdf(x2y2, mask, inLen, mask, &counter, &anySet);
        // A nonzero before means an earlier part already had a mask that was not all zero, which
        // settles the matter for the whole message.
        if (anySet || before != 0)
            break; /* t is not all zero */
        // Reached when earlier calls sent C1 but no message bytes and the first masked part now
        // gets only zeros.
        if (!fresh) {
            /* C1 is out: neither this key stream nor another k can serve. */
            MemWipe(state, sizeof(*state));
            state->started = SM2_STREAM_FAILED;
            rc = CL_ERR_KDF_FAILED;
        }
    }

    // From here nothing can fail, so output and state advance together; after a failure *outLen
    // stays 0.
    if (rc == CL_OK) {
        uint32_t pos = 0;
        if (fresh) {
            state->started = SM2_STREAM_STARTED;
            memcpy(state->x2, x2y2, SM2_COORD_BYTES);
            memcpy(state->y2, x2y2 + SM2_COORD_BYTES, SM2_COORD_BYTES);
            // The hash begins with x2 and stays open across calls; y2 can enter only after the
            // last message byte.
            Sm3Init(&state->sm3);
            Sm3Update(&state->sm3, state->x2, SM2_COORD_BYTES);
            memcpy(out, c1, SM2_C1_BYTES);
            pos = SM2_C1_BYTES;
        }
        if (inLen) {
            // The message is hashed before the XOR, so a started state may work with in equal to
            // out. A fresh one has already written C1 to out and needs separate buffers.
            Sm3Update(&state->sm3, in, inLen);
            for (uint32_t i = 0; i < inLen; ++i)
                out[pos + i] = in[i] ^ mask[i];
            pos += inLen;
        }
        // Parts of 64 and 10 bytes take the counter from 0 to 2 and then to 3.
        state->counter = counter;
        if (final) {
            Sm3Update(&state->sm3, state->y2, SM2_COORD_BYTES);
            Sm3Final(&state->sm3, out + pos);
            pos += SM2_C3_BYTES;
            // x2 and y2 would reproduce the key stream, so they go as soon as C3 is written.
            MemWipe(state, sizeof(*state));
        }
        *outLen = pos;
    }
    if (mask) {
        // The mask XORed with the ciphertext gives the message back.
        MemWipe(mask, inLen);
        MemFree(&mask);
    }
    MemWipe(x2y2, sizeof(x2y2));
    return rc;
}

/* --- key exchange ------------------------------------------------------------ */

ClErrorCode Sm2ExchangeT(const uint8_t* d, const uint8_t* x, const uint8_t* r, uint8_t* t)
{
    if (!d || !x || !r || !t)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = CL_OK;
    // Reduces x to its low 127 bits plus 2^127: the last 16 of its 32 bytes are taken and the top
    // bit is set, so a leading 12 becomes 92.
    uint8_t xbarBytes[16];
    memcpy(xbarBytes, x + 16, sizeof(xbarBytes));
    xbarBytes[0] |= 0x80;
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* dn = BN_new();
    BIGNUM* rn = BN_new();
    BIGNUM* xbar = BN_new();
    BIGNUM* n = BN_new();
    BIGNUM* tn = BN_new();
    if (!ctx || !dn || !rn || !xbar || !n || !tn) {
        rc = CL_ERR_INVALID_PARAM;
    } else {
        BN_set_flags(dn, BN_FLG_CONSTTIME);
        BN_set_flags(rn, BN_FLG_CONSTTIME);
        // Computes t = (d + xbar * r) mod n. The result is below n and so always fits 32 bytes,
        // with leading zeros kept.
        if (!BN_bin2bn(d, 32, dn) || !BN_bin2bn(r, 32, rn) ||
            !BN_bin2bn(xbarBytes, sizeof(xbarBytes), xbar) || !BN_bin2bn(kSm2Order, 32, n) ||
            BN_mod_mul(tn, xbar, rn, n, ctx) != 1 || BN_mod_add(tn, dn, tn, n, ctx) != 1 ||
            BN_bn2binpad(tn, t, 32) != 32)
            rc = CL_ERR_BAD_DATA;
    }
    // Failed allocations come here too, so t never keeps old or partial contents once the pointers
    // have been accepted.
    if (rc != CL_OK)
        MemWipe(t, 32);
    // d, r and t are secret and are cleared; n is a constant and xbar comes from the x coordinate,
    // so a plain free is enough.
    BN_clear_free(tn);
    BN_free(n);
    BN_free(xbar);
    BN_clear_free(rn);
    BN_clear_free(dn);
    BN_CTX_free(ctx);
    return rc;
}
