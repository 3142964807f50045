/*
 * Runs the two-sided SM2 key agreement. The initiator calls Sm2KeyExchangeStart, which makes an
 * ephemeral pair and keeps its identity hash and secret t in a record; the other side calls
 * Sm2KeyExchangeRespond, which makes its own pair and derives the key at once; the initiator then
 * derives the same key in Sm2KeyExchangeFinish. Both derivations go through SharedLocked with the
 * initiator's hash first. The record holds a secret and stays allocated until Sm2KeyExchangeFree.
 */
#include "common/crypto/sm2_key_exchange.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/sm2_raw.h"
#include "common/crypto/sm2_work.h"
#include "common/crypto/sm3.h"

namespace {

bool IsSm2Key(const KeyBlob* k)
{
    return k && k->keyType == KEY_TYPE_SM2 && k->keyLength == SM2_BYTES;
}

// A null id stands for SM2_DEFAULT_ID. *bytes points into the string itself, so the caller's id
// must stay valid while the hash is computed.
ClErrorCode IdBytes(const char* id, const uint8_t** bytes, uint32_t* length)
{
    const char* s = id ? id : SM2_DEFAULT_ID;
    const size_t n = strlen(s);
    if (n > SM2_MAX_ID_BYTES)
        return CL_ERR_INVALID_PARAM;
    *bytes = (const uint8_t*)s;
    *length = (uint32_t)n;
    return 0;
}

/* xbar = 2^127 + (x mod 2^127): the low 16 bytes of x with the top bit set. */
void XBar(const uint8_t* x, big out)
{
    uint8_t b[16];
    // x is big-endian, so its low half is bytes 16 to 31.
    memcpy(b, x + 16, 16);
    // Bit 127 is set whatever it was: a first byte of 12 hex becomes 92, one of 92 stays.
    b[0] |= 0x80;
    bytes_to_big(16, (const char*)b, out);
}

/* t = (d + xbar(R).r) mod n into 32 bytes. */
ClErrorCode TLocked(const uint8_t* d, const uint8_t* rx, const uint8_t* r, uint8_t* t)
{
    big bd = mirvar(0), br = mirvar(0), xb = mirvar(0), prod = mirvar(0), n = mirvar(0),
        q = mirvar(0);
    Sm2Load(kSm2Order, n);
    Sm2Load(d, bd);
    Sm2Load(r, br);
    XBar(rx, xb);
    multiply(xb, br, prod);
    // divide leaves the remainder in prod and the quotient in q. The sum with d can reach n again,
    // hence the second division: with n = 7, a product of 10 and d = 5, prod goes 3, 8, 1.
    divide(prod, n, q);
    add(prod, bd, prod);
    divide(prod, n, q);
    ClErrorCode rc = mr_error();
    if (rc == 0 && !Sm2Store(prod, t))
        rc = SM2_RC_FAILED;
    Sm2Kill({bd, br, xb, prod, n, q});
    return rc;
}

/* key = SM3(x || y || za || zb || 00 00 00 01) of the point
 * t.(P + xbar(R).R) for the peer's P and R. */
ClErrorCode SharedLocked(const Sm2Curve* c, const uint8_t* t, const KeyBlob* peer,
                         const KeyBlob* peerEphemeral, const uint8_t* za, const uint8_t* zb,
                         uint8_t* key)
{
    big bt = mirvar(0), xb = mirvar(0);
    epoint *p = epoint_init(), *r = epoint_init(), *xr = epoint_init(), *v = epoint_init();
    uint8_t seed[2 * SM2_BYTES + 2 * SM3_DIGEST_SIZE];
    ClErrorCode rc = mr_error();
    if (rc == 0)
        rc = Sm2SetPoint(c, peer->sm2.x, peer->sm2.y, p);
    // Both peer points must be accepted by Sm2SetPoint before the secret t is used on them.
    if (rc == 0)
        rc = Sm2SetPoint(c, peerEphemeral->sm2.x, peerEphemeral->sm2.y, r);
    if (rc == 0) {
        XBar(peerEphemeral->sm2.x, xb);
        Sm2Load(t, bt);
        ecurve_mult(xb, r, xr);
        // ecurve_add adds into its second argument, so xr now holds P + xbar(R).R, which t then
        // multiplies.
        ecurve_add(p, xr);
        ecurve_mult(bt, xr, v);
        if (!Sm2GetPoint(v, seed, seed + SM2_BYTES))
            rc = mr_error() ? mr_error() : SM2_RC_FAILED;   /* infinity: no key */
    }
    if (rc == 0) {
        // The seed is x, y, za and zb at 32 bytes each, 128 in all. The two sides must agree on
        // this order: za belongs to the initiator on both, otherwise their keys differ.
        memcpy(seed + 2 * SM2_BYTES, za, SM3_DIGEST_SIZE);
        memcpy(seed + 2 * SM2_BYTES + SM3_DIGEST_SIZE, zb, SM3_DIGEST_SIZE);
        uint32_t counter = 1;
        Sm2Kdf(seed, sizeof seed, &counter, key, SM2_EXCHANGE_KEY_BYTES);
    }
    MemWipe(seed, sizeof seed);
    Sm2Kill({bt, xb});
    Sm2FreePoints({p, r, xr, v});
    return rc;
}

/* Clears the record and fills it with a new pair. */
ClErrorCode NewEphemeral(KeyBlob* k)
{
    MemWipe(k, sizeof *k);
    k->keyType = KEY_TYPE_SM2;
    k->keyLength = SM2_BYTES;
    return Sm2NewKeyPair(k->sm2.d, k->sm2.x, k->sm2.y);
}

}  // namespace

ClErrorCode Sm2KeyExchangeStart(const char* ownId, const KeyBlob* ownKey, KeyBlob* ownEphemeral,
                                Sm2ExchangeRecord** record)
{
    if (!record)
        return CL_ERR_INVALID_PARAM;
    *record = nullptr;
    // From here on a failure leaves *record null, so the caller has no record to release.
    const uint8_t* id = nullptr;
    uint32_t idLength = 0;
    if (!IsSm2Key(ownKey) || !ownEphemeral || IdBytes(ownId, &id, &idLength) != 0)
        return CL_ERR_INVALID_PARAM;
    Sm2ExchangeRecord* rec = nullptr;
    ClErrorCode rc = MemAlloc(&rec, nullptr, sizeof *rec);
    if (rc != 0)
        return CL_ERR_NO_MEMORY;
    // The pair is made before Sm2Begin; the curve is taken afterwards for the hash and t.
    rc = NewEphemeral(ownEphemeral);
    if (rc == 0) {
        const Sm2Curve* c = nullptr;
        rc = Sm2Begin(&c);
        if (rc == 0) {
            ClErrorCode step = Sm2ZLocked(c, id, idLength, ownKey->sm2.x, ownKey->sm2.y, rec->z);
            // t joins the long-term and the ephemeral private key, so the finishing step needs
            // neither of them, only the record.
            if (step == 0)
                step = TLocked(ownKey->sm2.d, ownEphemeral->sm2.x, ownEphemeral->sm2.d, rec->t);
            // Once Sm2Begin has succeeded, Sm2End is called even for a failed step and passes on
            // the resulting code.
            rc = Sm2End(step);
        }
    }
    /* The ephemeral d lives on only inside t. */
    MemWipe(ownEphemeral->sm2.d, SM2_BYTES);
    if (rc != 0) {
        MemWipe(rec, sizeof *rec);
        MemFree(&rec);
        return rc;
    }
    // The tags are set last; Sm2KeyExchangeFinish refuses a record without both.
    rec->tagFirst = SM2_EXCHANGE_TAG_FIRST;
    rec->tagSecond = SM2_EXCHANGE_TAG_SECOND;
    *record = rec;
    return 0;
}

ClErrorCode Sm2KeyExchangeRespond(const char* peerId, const KeyBlob* peerKey,
                                  const KeyBlob* peerEphemeral, const char* ownId,
                                  const KeyBlob* ownKey, KeyBlob* ownEphemeral, uint8_t* key)
{
    const uint8_t *pid = nullptr, *oid = nullptr;
    uint32_t pidLength = 0, oidLength = 0;
    if (!IsSm2Key(peerKey) || !IsSm2Key(peerEphemeral) || !IsSm2Key(ownKey) || !ownEphemeral ||
        !key || IdBytes(peerId, &pid, &pidLength) != 0 || IdBytes(ownId, &oid, &oidLength) != 0)
        return CL_ERR_INVALID_PARAM;
    uint8_t za[SM3_DIGEST_SIZE], zb[SM3_DIGEST_SIZE], t[SM2_BYTES], k[SM2_EXCHANGE_KEY_BYTES];
    const Sm2Curve* c = nullptr;
    ClErrorCode rc = NewEphemeral(ownEphemeral);
    if (rc == 0 && (rc = Sm2Begin(&c)) == 0) {
        // The peer is the initiator here, so its hash becomes za and the own one zb.
        ClErrorCode step = Sm2ZLocked(c, pid, pidLength, peerKey->sm2.x, peerKey->sm2.y, za);
        if (step == 0)
            step = Sm2ZLocked(c, oid, oidLength, ownKey->sm2.x, ownKey->sm2.y, zb);
        if (step == 0)
            step = TLocked(ownKey->sm2.d, ownEphemeral->sm2.x, ownEphemeral->sm2.d, t);
        if (step == 0)
            step = SharedLocked(c, t, peerKey, peerEphemeral, za, zb, k);
        rc = Sm2End(step);
    }
    if (rc == 0) {
        memcpy(key, k, sizeof k);
    } else {
        /* Nothing of a failed step is left to use by mistake. */
        MemWipe(key, SM2_EXCHANGE_KEY_BYTES);
        // The whole ephemeral record goes, public point included, so a failed response leaves
        // nothing to send.
        MemWipe(ownEphemeral, sizeof *ownEphemeral);
    }
    MemWipe(t, sizeof t);
    MemWipe(k, sizeof k);
    return rc;
}

ClErrorCode Sm2KeyExchangeFinish(const Sm2ExchangeRecord* record, const char* peerId,
                                 const KeyBlob* peerKey, const KeyBlob* peerEphemeral,
                                 uint8_t* key)
{
    const uint8_t* pid = nullptr;
    uint32_t pidLength = 0;
    if (!record || record->tagFirst != SM2_EXCHANGE_TAG_FIRST ||
        record->tagSecond != SM2_EXCHANGE_TAG_SECOND || !IsSm2Key(peerKey) || !peerEphemeral ||
        !key || IdBytes(peerId, &pid, &pidLength) != 0)
        return CL_ERR_INVALID_PARAM;
    const Sm2Curve* c = nullptr;
    ClErrorCode rc = Sm2Begin(&c);
    if (rc != 0)
        return rc;
    uint8_t zb[SM3_DIGEST_SIZE], k[SM2_EXCHANGE_KEY_BYTES];
    // The roles are the reverse of the response: the stored own hash is passed as za and the
    // peer's as zb.
    ClErrorCode step = Sm2ZLocked(c, pid, pidLength, peerKey->sm2.x, peerKey->sm2.y, zb);
    if (step == 0)
        step = SharedLocked(c, record->t, peerKey, peerEphemeral, record->z, zb, k);
    rc = Sm2End(step);
    // The key is built in a local buffer and copied only after Sm2End has also succeeded. The
    // record is only read, so the caller still has to free it.
    if (rc == 0)
        memcpy(key, k, sizeof k);
    else
        MemWipe(key, SM2_EXCHANGE_KEY_BYTES);
    MemWipe(k, sizeof k);
    return rc;
}

// A null record or one already null is accepted and also answers 0.
ClErrorCode Sm2KeyExchangeFree(Sm2ExchangeRecord** record)
{
    if (record && *record) {
        MemWipe(*record, sizeof **record);   /* t is a secret */
        MemFree(record);
    }
    return 0;
}
