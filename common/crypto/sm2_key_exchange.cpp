/*
 * Derives the same shared key on both sides of an SM2 key exchange from static and ephemeral key
 * records. The initiator calls Start, sends its ephemeral point, and later passes the kept record
 * to Finish; the responder does its whole part in Respond. Both ends meet in SharedKey: each
 * multiplies the peer's combined point by its own t, so both reach t_A * t_B * G and feed the same
 * bytes to the KDF. The record carries Z_A and t_A between the initiator's calls and stays
 * allocated until Sm2KeyExchangeFree.
 */
#include "common/crypto/sm2_key_exchange.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/ecc_key.h"
#include "common/crypto/sm2_encryption.h"
#include "common/crypto/sm2_raw.h"

static_assert(sizeof(Sm2ExchangeRecord) == 72, "the exchange record is 72 bytes");

namespace {

bool IsSm2Key(const KeyBlob* kb)
{
    return kb && kb->keyType == KEY_TYPE_SM2 && kb->keyLength == KEY_BLOB_SM2_BYTES;
}

/* The shared key from t (own), the peer's static point and ephemeral X, Y:
 * keyLength bytes of KDF(x || y || zA || zB). */
ClErrorCode SharedKey(const uint8_t* t, const KeyBlob* peerKey, const KeyBlob* peerEphemeral,
                      const uint8_t* zA, const uint8_t* zB, uint32_t keyLength, uint8_t* key)
{
    EccKey* ecc = EccNewKey(KEY_TYPE_SM2);
    if (!ecc)
        return CL_ERR_NO_MEMORY;
    uint8_t xbar[32], r[64], p[64], sum[64], point[64], kdfIn[128];
    // Builds xbar as a 32-byte big-endian number: 16 zero bytes, then the low half of X with its
    // top bit forced on. Setting that bit equals dropping bit 127 and adding 2^127, so 0x3C at
    // index 16 becomes 0xBC and 0x9A stays 0x9A.
    memset(xbar, 0, 16);
    memcpy(xbar + 16, peerEphemeral->sm2.x + 16, 16);
    xbar[16] |= 0x80;
    EccJoinXY(peerEphemeral->sm2.x, peerEphemeral->sm2.y, 32, r);
    EccJoinXY(peerKey->sm2.x, peerKey->sm2.y, 32, p);
    ClErrorCode rc = EccMultiplyPoint(ecc, xbar, r, point);
    if (rc == CL_OK)
        rc = EccAddPoints(ecc, p, point, sum);
    if (rc == CL_OK)
        rc = EccMultiplyPoint(ecc, t, sum, point);
    if (rc == CL_OK) {
        memcpy(kdfIn, point, 64);
        // Z_A precedes Z_B whichever party runs this; a swap on one side would give the two
        // parties different keys.
        memcpy(kdfIn + 64, zA, 32);
        memcpy(kdfIn + 96, zB, 32);
        // Without a counter the blocks start at 1: a keyLength of 48 takes one whole SM3 block and
        // 16 bytes of the second.
        rc = Sm2Kdf(kdfIn, sizeof kdfIn, nullptr, keyLength, key);
    }
    MemWipe(sum, sizeof sum);
    MemWipe(point, sizeof point);
    MemWipe(kdfIn, sizeof kdfIn);
    EccKeyFree(&ecc);
    return rc;
}

// Zero is refused because the KDF would accept it and succeed without writing a key.
bool KeyLengthOk(uint32_t n) { return n >= 1 && n <= SM2_MAX_MESSAGE; }

} // namespace

ClErrorCode Sm2KeyExchangeStart(const char* ownId, const KeyBlob* ownKey, KeyBlob* ownEphemeral,
                                Sm2ExchangeRecord** record)
{
    // Cleared before the checks, so a refused call also leaves a null record.
    if (record)
        *record = nullptr;
    if (!IsSm2Key(ownKey) || !ownEphemeral || !record ||
        (ownEphemeral->keyType != KEY_TYPE_NONE && !IsSm2Key(ownEphemeral)))
        return CL_ERR_INVALID_PARAM;
    Sm2ExchangeRecord* rec = nullptr;
    ClErrorCode rc = MemAlloc(&rec, nullptr, sizeof *rec);
    if (rc == CL_OK)
        rc = Sm2GetZ(ownId, ownKey->sm2.x, ownKey->sm2.y, rec->z);
    if (rc == CL_OK && ownEphemeral->keyType == KEY_TYPE_NONE) {
        MemWipe(ownEphemeral, sizeof *ownEphemeral);
        ownEphemeral->keyType = KEY_TYPE_SM2;
        ownEphemeral->keyLength = KEY_BLOB_SM2_BYTES;
        rc = AsymKeyGen(ownEphemeral);
    }
    if (rc == CL_OK)
        rc = Sm2ExchangeT(ownKey->sm2.d, ownEphemeral->sm2.x, ownEphemeral->sm2.d, rec->t);
    /* r is used once: only t_A carries it on. */
    if (ownEphemeral->keyType == KEY_TYPE_SM2)
        MemWipe(ownEphemeral->sm2.d, sizeof ownEphemeral->sm2.d);
    if (rc == CL_OK) {
        // Set once z and t are filled; Finish refuses a record that lacks either tag.
        rec->tagFirst = SM2_EXCHANGE_TAG_FIRST;
        rec->tagSecond = SM2_EXCHANGE_TAG_SECOND;
        *record = rec;
    } else {
        Sm2KeyExchangeFree(&rec);
    }
    return rc;
}

ClErrorCode Sm2KeyExchangeRespond(const char* peerId, const KeyBlob* peerKey,
                                  const KeyBlob* peerEphemeral, const char* ownId,
                                  const KeyBlob* ownKey, uint32_t keyLength,
                                  KeyBlob* ownEphemeral, uint8_t* key)
{
    if (!IsSm2Key(peerKey) || !IsSm2Key(peerEphemeral) || !IsSm2Key(ownKey) || !ownEphemeral ||
        !key || !KeyLengthOk(keyLength))
        return CL_ERR_INVALID_PARAM;
    uint8_t zA[32], zB[32], t[32];
    // Wiped before the keys are read, so ownEphemeral must be a separate record from ownKey and
    // the peer's two.
    MemWipe(ownEphemeral, sizeof *ownEphemeral);
    ownEphemeral->keyType = KEY_TYPE_SM2;
    ownEphemeral->keyLength = KEY_BLOB_SM2_BYTES;
    ClErrorCode rc = AsymKeyGen(ownEphemeral);
    if (rc == CL_OK)
        rc = Sm2GetZ(peerId, peerKey->sm2.x, peerKey->sm2.y, zA);
    if (rc == CL_OK)
        rc = Sm2GetZ(ownId, ownKey->sm2.x, ownKey->sm2.y, zB);
    if (rc == CL_OK)
        rc = Sm2ExchangeT(ownKey->sm2.d, ownEphemeral->sm2.x, ownEphemeral->sm2.d, t);
    if (rc == CL_OK)
        rc = SharedKey(t, peerKey, peerEphemeral, zA, zB, keyLength, key);
    if (rc != CL_OK) {
        MemWipe(ownEphemeral, sizeof *ownEphemeral);
        MemWipe(key, keyLength);
    }
    MemWipe(t, sizeof t);
    return rc;
}

ClErrorCode Sm2KeyExchangeFinish(const Sm2ExchangeRecord* record, const char* peerId,
                                 const KeyBlob* peerKey, const KeyBlob* peerEphemeral,
                                 uint32_t keyLength, uint8_t* key)
{
    if (!record || record->tagFirst != SM2_EXCHANGE_TAG_FIRST ||
        record->tagSecond != SM2_EXCHANGE_TAG_SECOND || !IsSm2Key(peerKey) ||
        !IsSm2Key(peerEphemeral) || !key || !KeyLengthOk(keyLength))
        return CL_ERR_INVALID_PARAM;
    uint8_t zB[32];
    // Here the peer is B: its Z is computed now, while the stored z serves as Z_A, which matches
    // the KDF input of Respond.
    ClErrorCode rc = Sm2GetZ(peerId, peerKey->sm2.x, peerKey->sm2.y, zB);
    if (rc == CL_OK)
        rc = SharedKey(record->t, peerKey, peerEphemeral, record->z, zB, keyLength, key);
    if (rc != CL_OK)
        MemWipe(key, keyLength);
    return rc;
}

ClErrorCode Sm2KeyExchangeFree(Sm2ExchangeRecord** record)
{
    if (record && *record) {
        MemWipe(*record, sizeof **record);
        MemFree(record);
    }
    return CL_OK;
}
