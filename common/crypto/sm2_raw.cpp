/*
 * Offers SM2 key pairs, signatures, Z and encryption on bare byte buffers, with coordinates,
 * scalars and signature halves of 32 bytes each. Halves are joined into the 64-byte forms the
 * lower routines take, and results are split again once a step has succeeded. One-shot encryption
 * and decryption work in C1 || C3 || C2 underneath; the other layout is made by moving C2 and C3
 * after encrypting or before decrypting. A streamed encryption keeps its progress in the caller's
 * Sm2StreamState.
 */
#include "common/crypto/sm2_raw.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/ecc_key.h"
#include "common/crypto/ecc_signature.h"
#include "common/crypto/size_query.h"
#include "common/crypto/sm2_signature.h"

namespace {

const uint32_t kCoord = SM2_COORD_BYTES;

/* C1 || C2 || C3 <-> C1 || C3 || C2 of a whole ciphertext (length >= 96)
 * into out. */
void ToC1C3C2(const uint8_t* in, uint32_t length, uint8_t* out)
{
    // A length below 96 would wrap here; Sm2DecryptEx refuses it first. With length 106, c2 is 10:
    // C3 moves from offset 74 to 64 and C2 from 64 to 96. The memcpy calls need in and out not to
    // overlap.
    const uint32_t c2 = length - SM2_CIPHER_EXTRA;
    memcpy(out, in, SM2_C1_BYTES);
    memcpy(out + SM2_C1_BYTES, in + SM2_C1_BYTES + c2, SM2_C3_BYTES);
    memcpy(out + SM2_CIPHER_EXTRA, in + SM2_C1_BYTES, c2);
}

} // namespace

/* d and X, Y through an SM2 key: a new pair (generate) or d*G. */
static ClErrorCode KeyPairStep(bool generate, uint8_t* d, uint8_t* x, uint8_t* y)
{
    if (!d || !x || !y)
        return CL_ERR_INVALID_PARAM;
    EccKey* key = EccNewKey(KEY_TYPE_SM2);
    if (!key)
        return CL_ERR_NO_MEMORY;
    uint8_t xy[2 * kCoord];
    ClErrorCode rc = generate ? EccKeyPairGen(key, d, xy) : EccPublicFromPrivate(key, d, xy);
    // x and y are written only on success. A failed generation wipes d, which is an output there;
    // when deriving, d is the caller's own key and must stay untouched.
    if (rc == CL_OK)
        EccSplitXY(xy, kCoord, x, y);
    else if (generate)
        MemWipe(d, kCoord);
    EccKeyFree(&key);
    return rc;
}

ClErrorCode Sm2NewKeyPair(uint8_t* d, uint8_t* x, uint8_t* y)
{
    return KeyPairStep(true, d, x, y);
}

ClErrorCode Sm2PublicFromPrivate(const uint8_t* d, uint8_t* x, uint8_t* y)
{
    /* d is only read on this path. */
    return KeyPairStep(false, const_cast<uint8_t*>(d), x, y);
}

ClErrorCode Sm2SignDigest(const uint8_t* d, const uint8_t* digest, uint8_t* r, uint8_t* s)
{
    if (!d || !digest || !r || !s)
        return CL_ERR_INVALID_PARAM;
    uint8_t sig[2 * kCoord];
    ClErrorCode rc = EccSignDigestWithD(KEY_TYPE_SM2, d, digest, sig);
    if (rc == CL_OK)
        EccSplitXY(sig, kCoord, r, s);
    MemWipe(sig, sizeof sig);
    return rc;
}

ClErrorCode Sm2VerifyDigest(const uint8_t* x, const uint8_t* y, const uint8_t* digest,
                            const uint8_t* r, const uint8_t* s)
{
    if (!x || !y || !digest || !r || !s)
        return CL_ERR_INVALID_PARAM;
    EccKey* key = EccNewKey(KEY_TYPE_SM2);
    if (!key)
        return CL_ERR_INVALID_PARAM;
    uint8_t xy[2 * kCoord], sig[2 * kCoord];
    EccJoinXY(x, y, kCoord, xy);
    EccJoinXY(r, s, kCoord, sig);
    ClErrorCode rc = EccVerifyDigestXY(key, xy, digest, sig);
    EccKeyFree(&key);
    return rc;
}

ClErrorCode Sm2SignMessage(const uint8_t* d, const uint8_t* message, uint32_t messageLength,
                           uint8_t* sig, uint32_t* sigLength)
{
    if (!d || !message || messageLength == 0 || !sig || !sigLength)
        return CL_ERR_INVALID_PARAM;
    uint8_t x[kCoord], y[kCoord], xy[2 * kCoord], e[32];
    // The signed hash covers Z, which depends on the signer's public point, so that point is first
    // derived from d.
    ClErrorCode rc = Sm2PublicFromPrivate(d, x, y);
    if (rc == CL_OK) {
        EccJoinXY(x, y, kCoord, xy);
        rc = Sm2HashForSign(xy, 1, message, messageLength, e);
    }
    if (rc == CL_OK)
        rc = Sm2SignDigest(d, e, sig, sig + kCoord);
    // *sigLength is set but not read, so sig must have room for 64 bytes, r then s.
    if (rc == CL_OK)
        *sigLength = 2 * kCoord;
    MemWipe(e, sizeof e);
    return rc;
}

ClErrorCode Sm2GetZ(const char* userId, const uint8_t* x, const uint8_t* y, uint8_t* z)
{
    if (!x || !y || !z)
        return CL_ERR_INVALID_PARAM;
    uint8_t xy[2 * kCoord];
    EccJoinXY(x, y, kCoord, xy);
    // userId goes on as it is, null included, since a null id stands for the default one.
    return Sm2ComputeZFromXY(userId, xy, z);
}

ClErrorCode Sm2PublicEncrypt(const uint8_t* x, const uint8_t* y, const uint8_t* input,
                             uint32_t inputLength, uint8_t* out, uint32_t* outLength)
{
    return Sm2EncryptEx(x, y, input, inputLength, out, outLength, SM2_LAYOUT_C1C3C2);
}

ClErrorCode Sm2EncryptEx(const uint8_t* x, const uint8_t* y, const uint8_t* input,
                         uint32_t inputLength, uint8_t* out, uint32_t* outLength,
                         uint32_t layout)
{
    if ((layout != SM2_LAYOUT_C1C2C3 && layout != SM2_LAYOUT_C1C3C2) || !x || !y || !input ||
        !outLength || inputLength == 0)
        return CL_ERR_INVALID_PARAM;
    // Tested before the sum below, which then peaks at 0x40000060 and cannot wrap.
    if (inputLength > SM2_MAX_MESSAGE)
        return CL_ERR_BAD_DATA;
    const uint32_t needed = inputLength + SM2_CIPHER_EXTRA;
    ClErrorCode answer = CL_OK;
    if (SizeQueryAnswered(out, outLength, needed, &answer))
        return answer;
    uint8_t xy[2 * kCoord];
    EccJoinXY(x, y, kCoord, xy);
    uint32_t written = needed;
    ClErrorCode rc = Sm2EncryptXY(xy, input, inputLength, out, &written);
    if (rc == CL_OK && written != needed)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK && layout == SM2_LAYOUT_C1C2C3) {
        uint8_t c3[SM2_C3_BYTES];
        // C3 is saved first because C2 slides down over it, and that overlap calls for memmove.
        // For 100 message bytes C2 moves from 96..195 to 64..163 and C3 lands at 164..195.
        memcpy(c3, out + SM2_C1_BYTES, SM2_C3_BYTES);
        memmove(out + SM2_C1_BYTES, out + SM2_CIPHER_EXTRA, inputLength);
        memcpy(out + SM2_C1_BYTES + inputLength, c3, SM2_C3_BYTES);
    }
    // A failure clears all needed bytes of out, so no partial ciphertext remains.
    if (rc == CL_OK)
        *outLength = needed;
    else
        MemWipe(out, needed);
    return rc;
}

ClErrorCode Sm2DecryptEx(const uint8_t* d, const uint8_t* input, uint32_t inputLength,
                         uint8_t* out, uint32_t* outLength, uint32_t layout)
{
    if ((layout != SM2_LAYOUT_C1C2C3 && layout != SM2_LAYOUT_C1C3C2) || !d || !input ||
        !outLength || inputLength < SM2_CIPHER_EXTRA)
        return CL_ERR_INVALID_PARAM;
    // Cannot wrap after the length check above; exactly 96 bytes means an empty message.
    const uint32_t needed = inputLength - SM2_CIPHER_EXTRA;
    ClErrorCode answer = CL_OK;
    if (SizeQueryAnswered(out, outLength, needed, &answer))
        return answer;
    uint8_t* copy = nullptr;
    const uint8_t* ct = input;
    ClErrorCode rc = CL_OK;
    // Sm2DecryptD reads only C1 || C3 || C2 and input is const, so the other layout is reordered
    // in a temporary copy.
    if (layout == SM2_LAYOUT_C1C2C3) {
        rc = MemAlloc(&copy, nullptr, inputLength);
        if (rc == CL_OK) {
            ToC1C3C2(input, inputLength, copy);
            ct = copy;
        }
    }
    uint32_t written = needed;
    if (rc == CL_OK)
        rc = Sm2DecryptD(d, ct, inputLength, out, &written);
    if (rc == CL_OK && written != needed)
        rc = CL_ERR_BAD_DATA;
    // Refused arguments and failed allocations leave out as it stands; other failures zero it, so
    // no unverified plaintext remains.
    if (rc == CL_OK)
        *outLength = needed;
    else if (rc != CL_ERR_INVALID_PARAM && rc != CL_ERR_NO_MEMORY)
        MemWipe(out, needed);
    if (copy)
        MemWipe(copy, inputLength);
    MemFree(&copy);
    return rc;
}

ClErrorCode Sm2PrivateDecrypt(const uint8_t* d, const uint8_t* input, uint32_t inputLength,
                              uint8_t* out, uint32_t* outLength)
{
    // Read in the wrong order, C3 is taken from the wrong bytes and the hash comparison fails,
    // which comes back as CL_ERR_BAD_DATA. That code alone starts the second try, whose result is
    // final.
    ClErrorCode rc = Sm2DecryptEx(d, input, inputLength, out, outLength, SM2_LAYOUT_C1C3C2);
    /* Only a ciphertext that fails to decrypt is tried in the other order:
     * refused arguments and size queries answer as they are. */
    if (rc == CL_ERR_BAD_DATA)
        rc = Sm2DecryptEx(d, input, inputLength, out, outLength, SM2_LAYOUT_C1C2C3);
    return rc;
}

ClErrorCode Sm2StreamEncryptCall(const uint8_t* x, const uint8_t* y, int final,
                                 Sm2StreamState* state, const uint8_t* input,
                                 uint32_t inputLength, uint8_t* out, uint32_t* outLength)
{
    // Only the argument order changes here. The caller clears the state before the first part and
    // passes the same one for each later part.
    return Sm2StreamEncrypt(state, final, x, y, input, inputLength, out, outLength);
}
