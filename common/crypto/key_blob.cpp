/*
 * Runs key generation, signing, verification and encryption on flat key records, choosing RSA, SM2
 * or another curve by keyType. Each path checks the record's lengths before reading its view,
 * because those lengths drive copies into fixed stack buffers. Message-level calls hash or pad
 * first and, for RSA and SM2, pass the prepared value to AsymSignRaw or AsymVerifyDigest; the
 * other curves work through a temporary EccKey that is freed on every exit. Size queries are
 * answered before the costly work, and results are built in local buffers so that out is written
 * only on success.
 */
#include "common/crypto/key_blob.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/padding.h"
#include "common/crypto/ecc_key.h"
#include "common/crypto/ecc_signature.h"
#include "common/crypto/rsa.h"
#include "common/crypto/rsa_padding.h"
#include "common/crypto/size_query.h"
#include "common/crypto/sm2_raw.h"
#include "common/crypto/sm2_signature.h"

namespace {

// SM2 (2) lacks the 0x100 bit, so it never counts as a curve here, while KEY_TYPE_ECC_P256 (0x103)
// does. The bit alone does not prove the curve is known: an explicit curve (0x1FF) passes too and
// is turned away when EccNewKey makes no key.
bool IsCurve(KeyType t) { return (t & KEY_TYPE_ECC_FLAG) != 0; }

/* Modulus lengths the RSA operations serve. */
bool RsaLength(uint32_t n) { return n == 128 || n == 256 || n == 512; }

/* An RSA record whose lengths the view holds and the operations serve. */
bool RsaUsable(const KeyBlob* kb)
{
    return RsaLength(kb->keyLength) && kb->rsa.exponentLength >= 1 && kb->rsa.exponentLength <= 4;
}

bool Sm2Usable(const KeyBlob* kb) { return kb->keyLength == KEY_BLOB_SM2_BYTES; }

/* The curve's key object for an other-curve record whose keyLength is the
 * curve's; null (with *rc set) otherwise. */
EccKey* CurveKey(const KeyBlob* kb, ClErrorCode missing, ClErrorCode* rc)
{
    // missing is the caller's choice of code for a curve without a key object: signing passes
    // CL_ERR_NO_MEMORY, verification CL_ERR_INVALID_PARAM. A returned key belongs to the caller,
    // who must free it.
    EccKey* key = EccNewKey(kb->keyType);
    if (!key) {
        *rc = missing;
        return nullptr;
    }
    // Later code joins or copies keyLength bytes per coordinate, so the record's length must match
    // the curve's. A P-256 record with 32 passes; one with 48 is refused. The cap keeps X || Y
    // within the 512-byte buffers.
    if (EccKeyGetBytes(key) != kb->keyLength || kb->keyLength > KEY_BLOB_ECC_MAX) {
        EccKeyFree(&key);
        *rc = CL_ERR_INVALID_PARAM;
        return nullptr;
    }
    *rc = CL_OK;
    return key;
}

/* A signature check on an other-curve record: its key object (CurveKey's
 * refusals), a signature of two keyLength halves (else CL_ERR_INVALID_PARAM),
 * then verify(key, X || Y). */
template <typename Verify>
ClErrorCode CurveVerify(const KeyBlob* kb, uint32_t sigLength, Verify verify)
{
    ClErrorCode rc;
    EccKey* key = CurveKey(kb, CL_ERR_INVALID_PARAM, &rc);
    if (!key)
        return rc;
    // Both halves have the full key length, so a 32-byte curve takes exactly 64 bytes. The verify
    // callbacks receive no length, which makes this the place where it is enforced.
    if (sigLength != 2 * kb->keyLength) {
        EccKeyFree(&key);
        return CL_ERR_INVALID_PARAM;
    }
    uint8_t xy[2 * KEY_BLOB_ECC_MAX];
    EccJoinXY(kb->ecc.x, kb->ecc.y, kb->keyLength, xy);
    rc = verify(key, xy);
    EccKeyFree(&key);
    return rc;
}

/* The digest that an RSA or SM2 record checks for hashId: *size bytes. */
ClErrorCode VerifyDigestOf(const KeyBlob* kb, int zFlag, HashId hashId, const uint8_t* msg,
                           uint32_t length, uint8_t* digest, uint32_t* size)
{
    // Only SM3 with an SM2 record looks at zFlag. SM3 with an RSA record falls through to the
    // plain hash at the end.
    if (hashId == HASH_ALG_SM3 && kb->keyType == KEY_TYPE_SM2) {
        if (!zFlag) {
            *size = HashData(HASH_ALG_SM3, msg, length, digest);
            return *size == 32 ? CL_OK : CL_ERR_INVALID_PARAM;
        }
        // The point is read only when Z is wanted, so only this branch needs the length check.
        // Without Z, AsymVerifyDigest checks the record afterwards.
        if (!Sm2Usable(kb))
            return CL_ERR_INVALID_PARAM;
        uint8_t xy[64];
        EccJoinXY(kb->sm2.x, kb->sm2.y, 32, xy);
        *size = 32;
        return Sm2HashForSign(xy, 1, msg, length, digest);
    }
    if (hashId == HASH_ALG_MD5_SHA1) {
        *size = 36;
        // MD5 fills bytes 0 to 15 and SHA-1 bytes 16 to 35, giving the 36 bytes that
        // AsymVerifyDigest compares without a DigestInfo prefix.
        return HashData(HASH_ALG_MD5, msg, length, digest) == 16 &&
                       HashData(HASH_ALG_SHA1, msg, length, digest + 16) == 20
                   ? CL_OK
                   : CL_ERR_INVALID_PARAM;
    }
    *size = HashData(hashId, msg, length, digest);
    // HashData reports failure as length 0. An SM2 record with a hash other than SM3 can get this
    // far and is then refused by AsymVerifyDigest.
    return *size ? CL_OK : CL_ERR_INVALID_PARAM;
}

/* The raw RSA operation of AsymEncrypt (public) and AsymDecrypt (private,
 * with the whole key): keyLength bytes in and out. */
ClErrorCode RsaRaw(const KeyBlob* kb, bool isPrivate, const uint8_t* input, uint32_t inputLength,
                   uint8_t* out, uint32_t* outLength)
{
    // There is no padding here, so the input must already be a full block: 256 bytes for a
    // 256-byte modulus, neither more nor less.
    if (!RsaUsable(kb) || inputLength != kb->keyLength)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode answer;
    if (SizeQueryAnswered(out, outLength, kb->keyLength, &answer))
        return answer;
    // The result goes through a local buffer, so a failed operation leaves out untouched. It may
    // hold decrypted data, hence the wipe on both outcomes.
    uint8_t result[KEY_BLOB_RSA_MAX];
    ClErrorCode rc = isPrivate ? RsaPrivateDecryptRecord(kb->keyLength, &kb->rsa, input, result)
                               : RsaPublicRaw(kb->keyLength, kb->rsa.n, kb->rsa.e, kb->rsa.exponentLength,
                                              input, result);
    if (rc == CL_OK) {
        memcpy(out, result, kb->keyLength);
        *outLength = kb->keyLength;
    }
    MemWipe(result, sizeof result);
    return rc;
}

} // namespace

ClErrorCode AsymKeyGen(KeyBlob* kb)
{
    if (!kb)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc;
    if (kb->keyType == KEY_TYPE_RSA) {
        if (!RsaLength(kb->keyLength))
            return CL_ERR_INVALID_PARAM;
        rc = RsaGenerateRaw(kb->keyLength, RSA_EXPONENT_F4, &kb->rsa);
        // A failed generation may have left part of a private key in the view, so the whole view
        // is cleared.
        if (rc != CL_OK)
            MemWipe(&kb->rsa, sizeof kb->rsa);
        return rc;
    }
    if (kb->keyType == KEY_TYPE_SM2) {
        // Clears any earlier key first. keyLength is not set here: a caller that leaves it at
        // anything but 32 gets a record that the other SM2 operations refuse through Sm2Usable.
        MemWipe(&kb->sm2, sizeof kb->sm2);
        return Sm2NewKeyPair(kb->sm2.d, kb->sm2.x, kb->sm2.y);
    }
    if (!IsCurve(kb->keyType))
        return CL_ERR_NOT_SUPPORTED;
    EccKey* key = EccNewKey(kb->keyType);
    if (!key)
        return CL_ERR_NO_MEMORY;
    const uint32_t kl = EccKeyGetBytes(key);
    uint8_t xy[2 * KEY_BLOB_ECC_MAX];
    // The curve uses only the first kl bytes of each 256-byte field. Clearing the whole view
    // beforehand keeps the remaining bytes zero, whatever the record held before.
    MemWipe(&kb->ecc, sizeof kb->ecc);
    rc = EccKeyPairGen(key, kb->ecc.d, xy);
    if (rc == CL_OK) {
        // The generator delivers X || Y in one run of 2 x kl bytes, while the record keeps them in
        // separate fields. keyLength is updated only on this success path.
        EccSplitXY(xy, kl, kb->ecc.x, kb->ecc.y);
        kb->keyLength = kl;
    } else {
        MemWipe(&kb->ecc, sizeof kb->ecc);
    }
    EccKeyFree(&key);
    return rc;
}

uint32_t EccKeyBytes(uint32_t curveId)
{
    EccKey* key = EccNewKey(curveId);
    // For an id that names no curve key is null, so the promised 0 comes from EccKeyGetBytes being
    // given null. EccKeyBits relies on EccKeyGetBits in the same way.
    uint32_t n = EccKeyGetBytes(key);
    EccKeyFree(&key);
    return n;
}

uint32_t EccKeyBits(uint32_t curveId)
{
    EccKey* key = EccNewKey(curveId);
    uint32_t n = EccKeyGetBits(key);
    EccKeyFree(&key);
    return n;
}

ClErrorCode AsymSignRaw(const KeyBlob* kb, const uint8_t* input, uint8_t* out, uint32_t* outLength)
{
    if (!kb || !input || (!out && !outLength))
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = CL_OK;
    uint32_t needed;
    // Stays null for RSA and SM2, yet every later exit calls EccKeyFree on it, so that call has to
    // accept a null key.
    EccKey* key = nullptr;
    if (kb->keyType == KEY_TYPE_RSA) {
        if (!RsaUsable(kb))
            return CL_ERR_INVALID_PARAM;
        needed = kb->keyLength;
    } else if (kb->keyType == KEY_TYPE_SM2) {
        if (!Sm2Usable(kb))
            return CL_ERR_INVALID_PARAM;
        needed = 64;
    } else if (IsCurve(kb->keyType)) {
        key = CurveKey(kb, CL_ERR_NO_MEMORY, &rc);
        if (!key)
            return rc;
        needed = 2 * kb->keyLength;
    } else {
        return CL_ERR_NOT_SUPPORTED;
    }
    ClErrorCode answer;
    // Asked only after the record has been checked, so a size query on an unusable record gets an
    // error instead of a size. The curve key already exists at this point and must be freed.
    if (SizeQueryAnswered(out, outLength, needed, &answer)) {
        EccKeyFree(&key);
        return answer;
    }
    // One buffer serves all three kinds: 2 x 256 is 512 bytes, which is also the largest RSA
    // result.
    uint8_t result[2 * KEY_BLOB_ECC_MAX];
    if (kb->keyType == KEY_TYPE_RSA)
        rc = RsaPrivateEncryptRecord(kb->keyLength, &kb->rsa, input, result);
    else if (kb->keyType == KEY_TYPE_SM2)
        rc = Sm2SignDigest(kb->sm2.d, input, result, result + 32);
    else
        rc = EccSignDigestWithKey(key, kb->ecc.d, input, result);
    // Lengths were checked above, so this code can only come from the signing call itself. RSA
    // codes are passed on unchanged.
    if (rc == CL_ERR_INVALID_PARAM && kb->keyType != KEY_TYPE_RSA)
        rc = CL_ERR_BAD_DATA; /* a d the curve refuses: no signature */
    if (rc == CL_OK) {
        memcpy(out, result, needed);
        if (outLength)
            *outLength = needed;
    }
    MemWipe(result, sizeof result);
    EccKeyFree(&key);
    return rc;
}

ClErrorCode AsymSign(const KeyBlob* kb, HashId hashId, const uint8_t* message, uint32_t messageLength,
                     uint8_t* sig, uint32_t* sigLength)
{
    if (!kb || !sigLength)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = CL_OK, answer;
    if (kb->keyType == KEY_TYPE_RSA) {
        // Called with a null buffer, DigestInfoPrefix only tells whether the hash has a prefix.
        // HASH_ALG_MD5_SHA1 has none and is refused here, although AsymVerifyDigest accepts it.
        if (!RsaUsable(kb) || DigestInfoPrefix(hashId, nullptr) == 0 || !message || messageLength == 0)
            return CL_ERR_INVALID_PARAM;
        // Answering here avoids hashing and padding the message for a mere size query. AsymSignRaw
        // asks again, but by then sig is known to have room.
        if (SizeQueryAnswered(sig, sigLength, kb->keyLength, &answer))
            return answer;
        uint8_t block[KEY_BLOB_RSA_MAX];
        // Builds the complete padded block of keyLength bytes, which AsymSignRaw then puts through
        // the private operation without adding anything.
        rc = RsaPkcs1SignBlock(kb->keyLength, hashId, message, messageLength, block, nullptr);
        if (rc == CL_OK)
            rc = AsymSignRaw(kb, block, sig, sigLength);
        MemWipe(block, sizeof block);
        return rc;
    }
    if (kb->keyType == KEY_TYPE_SM2) {
        if (hashId != HASH_ALG_SM3 || !Sm2Usable(kb) || !message || messageLength == 0)
            return CL_ERR_INVALID_PARAM;
        if (SizeQueryAnswered(sig, sigLength, 64, &answer))
            return answer;
        uint8_t xy[64], e[32];
        EccJoinXY(kb->sm2.x, kb->sm2.y, 32, xy);
        // Sm2HashForSign mixes in the signer's public point, so the x and y in the record must
        // belong to d. With another point, the verifier would derive a different e.
        rc = Sm2HashForSign(xy, 1, message, messageLength, e);
        if (rc == CL_OK)
            rc = AsymSignRaw(kb, e, sig, sigLength);
        MemWipe(e, sizeof e);
        return rc;
    }
    if (!IsCurve(kb->keyType))
        return CL_ERR_NOT_SUPPORTED;
    EccKey* key = CurveKey(kb, CL_ERR_NO_MEMORY, &rc);
    if (!key)
        return rc;
    const uint32_t needed = 2 * kb->keyLength;
    if (SizeQueryAnswered(sig, sigLength, needed, &answer)) {
        EccKeyFree(&key);
        return answer;
    }
    uint8_t result[2 * KEY_BLOB_ECC_MAX];
    // Hashing and signing happen in one call on the key object already at hand, so this path does
    // not go through AsymSignRaw.
    rc = EccSignWithKey(key, kb->ecc.d, hashId, message, messageLength, result);
    if (rc == CL_OK) {
        memcpy(sig, result, needed);
        *sigLength = needed;
    }
    MemWipe(result, sizeof result);
    EccKeyFree(&key);
    return rc;
}

ClErrorCode AsymSignDigest(const KeyBlob* kb, HashId hashId, const uint8_t* digest, uint8_t* out,
                           uint32_t* outLength)
{
    if (!kb || !digest || (!out && !outLength))
        return CL_ERR_INVALID_PARAM;
    if (kb->keyType != KEY_TYPE_RSA)
        return CL_ERR_NOT_SUPPORTED;
    uint8_t info[KEY_BLOB_RSA_MAX];
    // Writes the prefix into info and returns its length, 0 when the hash has none. It must run
    // before the digest is appended, because its last byte gives the digest's length.
    const uint8_t prefix = DigestInfoPrefix(hashId, info);
    if (prefix == 0 || !RsaUsable(kb))
        return CL_ERR_INVALID_PARAM;
    ClErrorCode answer;
    if (SizeQueryAnswered(out, outLength, kb->keyLength, &answer))
        return answer;
    /* The prefix's last byte is the OCTET STRING's length: the digest's. */
    const uint32_t size = prefix + info[prefix - 1];
    // For SHA-256 the prefix is 19 bytes ending in 0x20, so 32 digest bytes follow and size is 51.
    // The caller's digest must hold at least that many bytes, as no length is passed in.
    memcpy(info + prefix, digest, info[prefix - 1]);
    uint8_t block[KEY_BLOB_RSA_MAX];
    uint32_t blockLength = kb->keyLength;
    // Type 1 padding fills the block up to keyLength. With a 128-byte modulus and 51 bytes of
    // data, that is 00 01, then 74 bytes of FF, a 00 and the data.
    ClErrorCode rc = PadAdd(info, size, PAD_PKCS1_TYPE1, kb->keyLength, block, &blockLength);
    if (rc == CL_OK)
        rc = AsymSignRaw(kb, block, out, outLength);
    MemWipe(block, sizeof block);
    MemWipe(info, sizeof info);
    return rc;
}

ClErrorCode EccDigestForKey(uint32_t curveId, HashId hashId, const uint8_t* x, const uint8_t* y,
                            const uint8_t* message, uint32_t messageLength, uint8_t* out)
{
    if (!x || !y || !message || messageLength == 0 || !out)
        return CL_ERR_INVALID_PARAM;
    EccKey* key = EccNewKey(curveId);
    if (!key)
        return CL_ERR_NO_MEMORY;
    uint8_t xy[2 * KEY_BLOB_ECC_MAX];
    const uint32_t kl = EccKeyGetBytes(key);
    // x and y must each supply kl bytes. They are raw pointers without lengths, so the caller has
    // to match them to curveId.
    EccJoinXY(x, y, kl, xy);
    ClErrorCode rc = EccDigest(key, xy, 1, hashId, message, messageLength, out);
    EccKeyFree(&key);
    return rc;
}

uint32_t Sm2DigestForKey(int zFlag, const KeyBlob* kb, const uint8_t* message, uint32_t messageLength,
                         uint8_t* out)
{
    if (!message || messageLength == 0 || !out)
        return 0;
    // Without Z the record is never looked at, so kb may be null or of another type.
    if (!zFlag)
        return HashData(HASH_ALG_SM3, message, messageLength, out) == 32 ? 32 : 0;
    // The type is tested before the sm2 view is read, since in another kind of record the same
    // bytes mean something else. Failures here are reported as 0, not as an error code.
    if (!kb || kb->keyType != KEY_TYPE_SM2 || !Sm2Usable(kb))
        return 0;
    uint8_t xy[64];
    EccJoinXY(kb->sm2.x, kb->sm2.y, 32, xy);
    return Sm2HashForSign(xy, 1, message, messageLength, out) == CL_OK ? 32 : 0;
}

ClErrorCode AsymVerify(const KeyBlob* kb, int zFlag, HashId hashId, const uint8_t* message,
                       uint32_t messageLength, const uint8_t* sig, uint32_t sigLength)
{
    if (!kb || !message || !sig || messageLength == 0 || sigLength == 0)
        return CL_ERR_INVALID_PARAM;
    // Curves hash inside EccVerifyWithPoint, following their own digest rule, so zFlag has no
    // effect on them.
    if (IsCurve(kb->keyType)) {
        return CurveVerify(kb, sigLength, [&](EccKey* key, const uint8_t* xy) {
            return EccVerifyWithPoint(key, xy, hashId, message, messageLength, sig);
        });
    }
    // Rejects other types before the message is hashed. RSA and SM2 then share the path of hashing
    // first and checking the ready digest after.
    if (kb->keyType != KEY_TYPE_RSA && kb->keyType != KEY_TYPE_SM2)
        return CL_ERR_NOT_SUPPORTED;
    uint8_t digest[HASH_MAX_DIGEST_SIZE];
    uint32_t size = 0;
    ClErrorCode rc = VerifyDigestOf(kb, zFlag, hashId, message, messageLength, digest, &size);
    if (rc == CL_OK)
        rc = AsymVerifyDigest(kb, hashId, digest, sig, sigLength);
    return rc;
}

ClErrorCode AsymVerifyDigest(const KeyBlob* kb, HashId hashId, const uint8_t* digest, const uint8_t* sig,
                             uint32_t sigLength)
{
    if (!kb || !digest || !sig || sigLength == 0)
        return CL_ERR_INVALID_PARAM;
    if (kb->keyType == KEY_TYPE_RSA) {
        // The extra 32 bytes leave room for the DigestInfo prefix in front of the longest digest.
        uint8_t expected[HASH_MAX_DIGEST_SIZE + 32];
        uint32_t expectedLength;
        const uint8_t prefix = DigestInfoPrefix(hashId, expected);
        if (prefix) {
            // The same layout as in AsymSignDigest: SHA-256 gives 19 + 32 = 51 expected bytes.
            expectedLength = prefix + expected[prefix - 1];
            memcpy(expected + prefix, digest, expected[prefix - 1]);
        } else if (hashId == HASH_ALG_MD5_SHA1) {
            expectedLength = 36;
            memcpy(expected, digest, 36);
        } else {
            return CL_ERR_INVALID_PARAM;
        }
        if (!RsaUsable(kb) || sigLength != kb->keyLength)
            return CL_ERR_INVALID_PARAM;
        uint8_t block[KEY_BLOB_RSA_MAX];
        uint32_t blockLength = sizeof block;
        // For RSA this is the raw public operation, which turns the signature back into the padded
        // block that was signed.
        ClErrorCode rc = AsymEncrypt(kb, sig, sigLength, block, &blockLength);
        uint32_t dataLength = blockLength;
        // The padding is removed in place, with block as both input and output. dataLength goes in
        // as the room available and comes out as the length of what remains.
        if (rc == CL_OK)
            rc = PadRemove(block, blockLength, PAD_PKCS1_TYPE1, kb->keyLength, block, &dataLength);
        // The length is compared first, so trailing or missing bytes fail even when the rest
        // matches, and memcmp covers only recovered data.
        if (rc == CL_OK &&
            (dataLength != expectedLength || memcmp(block, expected, expectedLength) != 0))
            rc = CL_ERR_VERIFY_FAILED;
        return rc;
    }
    if (kb->keyType == KEY_TYPE_SM2) {
        if (sigLength != 64 || hashId != HASH_ALG_SM3 || !Sm2Usable(kb))
            return CL_ERR_INVALID_PARAM;
        // The signature is r || s, so s starts at byte 32. The length test above guarantees that
        // both halves are present.
        return Sm2VerifyDigest(kb->sm2.x, kb->sm2.y, digest, sig, sig + 32);
    }
    if (!IsCurve(kb->keyType))
        return CL_ERR_NOT_SUPPORTED;
    return CurveVerify(kb, sigLength, [&](EccKey* key, const uint8_t* xy) {
        return EccVerifyDigestWithPoint(key, xy, digest, sig);
    });
}

ClErrorCode AsymEncrypt(const KeyBlob* kb, const uint8_t* input, uint32_t inputLength, uint8_t* out,
                        uint32_t* outLength)
{
    if (!kb || !input || !outLength)
        return CL_ERR_INVALID_PARAM;
    if (kb->keyType == KEY_TYPE_SM2) {
        if (!Sm2Usable(kb))
            return CL_ERR_INVALID_PARAM;
        // No size query is made here: out and outLength go straight to Sm2PublicEncrypt. The
        // output is 96 bytes longer than the input, so 5 bytes become 101.
        return Sm2PublicEncrypt(kb->sm2.x, kb->sm2.y, input, inputLength, out, outLength);
    }
    return kb->keyType == KEY_TYPE_RSA ? RsaRaw(kb, false, input, inputLength, out, outLength)
                                       : CL_ERR_NOT_SUPPORTED;
}

ClErrorCode AsymDecrypt(const KeyBlob* kb, const uint8_t* input, uint32_t inputLength, uint8_t* out,
                        uint32_t* outLength)
{
    if (!kb || !input || !outLength)
        return CL_ERR_INVALID_PARAM;
    if (kb->keyType == KEY_TYPE_SM2) {
        if (!Sm2Usable(kb))
            return CL_ERR_INVALID_PARAM;
        return Sm2PrivateDecrypt(kb->sm2.d, input, inputLength, out, outLength);
    }
    // RSA returns the whole keyLength-byte block with its padding still in place, so the caller
    // has to remove it. Curves other than SM2 have no decryption.
    return kb->keyType == KEY_TYPE_RSA ? RsaRaw(kb, true, input, inputLength, out, outLength)
                                       : CL_ERR_NOT_SUPPORTED;
}
