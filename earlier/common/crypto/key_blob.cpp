/*
 * Signs, verifies, encrypts and decrypts with a key record whose keyType selects RSA; any other
 * type is handled as SM2. On the RSA side the message functions hash, the digest functions build
 * or check a DigestInfo in a PKCS#1 type 1 block, and RsaRaw does the arithmetic on one block of
 * keyLength bytes. The SM2 side branches off to its own routines, and its message signatures cover
 * an SM3 digest that includes Z. RsaRaw and Sm2SignRaw answer a size query before they touch the
 * key.
 */
#include "common/crypto/key_blob.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/padding.h"
#include "common/crypto/rsa.h"
#include "common/crypto/size_query.h"
#include "common/crypto/sm2_encryption.h"
#include "common/crypto/sm2_raw.h"

namespace {

const uint32_t kMd5Sha1Bytes = 36;

bool IsRsa(const KeyBlob* kb) { return kb->keyType == KEY_TYPE_RSA; }

// Both lengths come from the record and bound reads of its arrays and writes to KEY_BLOB_RSA_MAX
// buffers, so they are checked before each public operation.
bool RsaPublicUsable(const KeyBlob* kb)
{
    return kb->keyLength >= 1 && kb->keyLength <= KEY_BLOB_RSA_MAX && kb->rsa.exponentLength >= 1 &&
           kb->rsa.exponentLength <= KEY_BLOB_RSA_MAX;
}

// The CRT parts belong to two primes of half the modulus length each, hence the even length.
bool RsaPrivateUsable(const KeyBlob* kb)
{
    return kb->keyLength >= 2 && kb->keyLength <= KEY_BLOB_RSA_MAX && kb->keyLength % 2 == 0;
}

/* RSA public or CRT private operation of one keyLength block. */
ClErrorCode RsaRaw(const KeyBlob* kb, bool isPrivate, const uint8_t* input, uint32_t inputLength,
                   uint8_t* out, uint32_t* outLength)
{
    // The input must be exactly one block; a shorter number has to be padded with leading zero
    // bytes by the caller.
    if (!(isPrivate ? RsaPrivateUsable(kb) : RsaPublicUsable(kb)) || inputLength != kb->keyLength)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = CL_OK;
    if (SizeQueryAnswered(out, outLength, kb->keyLength, &rc))
        return rc;
    const KeyBlobRsa* r = &kb->rsa;
    if (!isPrivate) {
        rc = RsaPublicRaw(kb->keyLength, r->n, r->e, r->exponentLength, input, out);
    } else {
        // A CRT result from parts that do not belong together is wrong and
        // gives the key's factors away to whoever sees it: it is raised to
        // e again and must give the input back.
        uint8_t result[KEY_BLOB_RSA_MAX], check[KEY_BLOB_RSA_MAX];
        rc = RsaPrivateRawCrt(kb->keyLength, r->p, r->q, r->dP, r->dQ, r->qInv, input, result);
        // The check needs n and e, so a record with private parts but no usable public exponent is
        // refused with CL_ERR_BAD_DATA. The result stays in the local buffer until it has passed,
        // and out receives nothing from a failed private operation.
        if (rc == CL_OK && (!RsaPublicUsable(kb) ||
                            RsaPublicRaw(kb->keyLength, r->n, r->e, r->exponentLength, result, check) != CL_OK ||
                            memcmp(check, input, kb->keyLength) != 0))
            rc = CL_ERR_BAD_DATA;
        if (rc == CL_OK)
            memcpy(out, result, kb->keyLength);
        MemWipe(result, sizeof result);
        MemWipe(check, sizeof check);
    }
    if (rc == CL_OK && outLength)
        *outLength = kb->keyLength;
    return rc;
}

/* The DigestInfo prefix of hashId followed by the digest bytes it
 * announces; 0 for a hash without a prefix. */
uint32_t DigestInfo(HashId hashId, const uint8_t* digest, uint8_t* out)
{
    const uint8_t prefix = DigestInfoPrefix(hashId, out);
    if (prefix == 0)
        return 0;
    // The last prefix byte is the length of the OCTET STRING, so the digest size needs no table:
    // SHA-256 has 19 prefix bytes ending in 32, giving 51 in all. The largest, SHA-512, makes 19 +
    // 64 = 83 and fits the callers' 96-byte buffers.
    const uint32_t digestBytes = out[prefix - 1];
    memcpy(out + prefix, digest, digestBytes);
    return prefix + digestBytes;
}

ClErrorCode SignRsaMessage(const KeyBlob* kb, HashId hashId, const uint8_t* message, uint32_t messageLength,
                           uint8_t* out, uint32_t* outLength)
{
    uint8_t digest[HASH_MAX_STATE_SIZE];
    // HashData answers 0 for an id that is not a digest id, MD5_SHA1 included. SM3 does hash, but
    // AsymSignDigest then refuses it for want of a prefix, with the same error.
    ClErrorCode rc = HashData(hashId, message, messageLength, digest) ? AsymSignDigest(kb, hashId, digest, out,
                                                                                       outLength)
                                                                       : CL_ERR_INVALID_PARAM;
    MemWipe(digest, sizeof digest);
    return rc;
}

ClErrorCode VerifyRsaDigest(const KeyBlob* kb, HashId hashId, const uint8_t* digest, const uint8_t* sig,
                            uint32_t sigLength)
{
    uint8_t expected[HASH_MAX_STATE_SIZE + 32];
    uint32_t expectedLength = 0;
    // This pair of digests is signed bare, without a DigestInfo: 16 bytes of MD5, then 20 of
    // SHA-1.
    if (hashId == HASH_ALG_MD5_SHA1) {
        memcpy(expected, digest, kMd5Sha1Bytes);
        expectedLength = kMd5Sha1Bytes;
    } else {
        expectedLength = DigestInfo(hashId, digest, expected);
        if (expectedLength == 0)
            return CL_ERR_INVALID_PARAM;
    }
    if (!RsaPublicUsable(kb))
        return CL_ERR_INVALID_PARAM;
    // A signature of the wrong length is a failed verification and not a bad parameter, as it
    // comes from the signer and not from the caller's key.
    if (sigLength != kb->keyLength)
        return CL_ERR_VERIFY_FAILED;
    uint8_t block[KEY_BLOB_RSA_MAX];
    uint32_t blockLength = sizeof block;
    ClErrorCode rc = RsaRaw(kb, false, sig, sigLength, block, &blockLength);
    uint32_t dataLength = blockLength;
    // The padding is removed in place. For a 256-byte key and SHA-256 the block is 00 01, 202
    // bytes FF, 00 and the 51 bytes of DigestInfo.
    if (rc == CL_OK)
        rc = PadRemove(block, blockLength, PAD_PKCS1_TYPE1, kb->keyLength, block, &dataLength);
    if (rc == CL_ERR_BAD_DATA)
        rc = CL_ERR_VERIFY_FAILED;  // not below n, or not a type 1 block: simply no signature
    // The expected encoding is rebuilt and compared whole, length included, instead of parsing the
    // block: extra bytes behind the digest or a differently encoded header fail.
    if (rc == CL_OK && (dataLength != expectedLength || memcmp(block, expected, expectedLength) != 0))
        rc = CL_ERR_VERIFY_FAILED;
    return rc;
}

/* The SM2 functions take an in/out length; without one the caller
 * guarantees room. */
uint32_t* Room(uint32_t* outLength, uint32_t* local)
{
    *local = 0xFFFFFFFFu;
    return outLength ? outLength : local;
}

ClErrorCode Sm2SignRaw(const KeyBlob* kb, const uint8_t* digest, uint8_t* out, uint32_t* outLength)
{
    ClErrorCode rc = CL_OK;
    if (SizeQueryAnswered(out, outLength, SM2_SIGNATURE_BYTES, &rc))
        return rc;
    // The signature is two numbers of SM2_BYTES each, written side by side without any DER around
    // them.
    rc = Sm2SignDigest(kb->sm2.d, digest, out, out + SM2_BYTES);
    if (rc == CL_OK && outLength)
        *outLength = SM2_SIGNATURE_BYTES;
    return rc;
}

}  // namespace

// The caller sets keyType beforehand and, for RSA, keyLength as the modulus size in bytes: 256
// asks for a 2048-bit key.
ClErrorCode AsymKeyGen(KeyBlob* kb)
{
    if (!kb)
        return CL_ERR_INVALID_PARAM;
    if (!IsRsa(kb))
        return Sm2NewKeyPair(kb->sm2.d, kb->sm2.x, kb->sm2.y);
    if (kb->keyLength < 4 || kb->keyLength > KEY_BLOB_RSA_MAX || kb->keyLength % 2 != 0)
        return CL_ERR_INVALID_PARAM;
    KeyBlobRsa* r = &kb->rsa;
    // Clears an earlier key first, so that no part of it remains beside the new one or after a
    // failure.
    MemWipe(r, sizeof *r);
    ClErrorCode rc = RsaKeyGen(kb->keyLength * 8, r->n, r->e, r->d, r->p, r->q, r->dP, r->dQ, r->qInv);
    // Set only on success; the exponent is stored in 4 bytes.
    if (rc == CL_OK)
        r->exponentLength = 4;
    return rc;
}

ClErrorCode AsymSignRaw(const KeyBlob* kb, const uint8_t* input, uint8_t* out, uint32_t* outLength)
{
    if (!kb || !input || (!out && !outLength))
        return CL_ERR_INVALID_PARAM;
    if (!IsRsa(kb))
        return Sm2SignRaw(kb, input, out, outLength);
    // The block length is taken from the key itself, so input must hold keyLength bytes; nothing
    // here can notice a shorter one.
    return RsaRaw(kb, true, input, kb->keyLength, out, outLength);
}

ClErrorCode AsymSignDigest(const KeyBlob* kb, HashId hashId, const uint8_t* digest, uint8_t* out,
                           uint32_t* outLength)
{
    if (!kb || !digest || (!out && !outLength))
        return CL_ERR_INVALID_PARAM;
    uint8_t info[HASH_MAX_STATE_SIZE + 32];
    const uint32_t infoLength = DigestInfo(hashId, digest, info);
    if (infoLength == 0)
        return CL_ERR_INVALID_PARAM;
    // The padded block is as long as the key and has to fit the local array.
    if (kb->keyLength > KEY_BLOB_RSA_MAX)
        return CL_ERR_INVALID_PARAM;
    uint8_t block[KEY_BLOB_RSA_MAX];
    uint32_t blockLength = sizeof block;
    ClErrorCode rc = PadAdd(info, infoLength, PAD_PKCS1_TYPE1, kb->keyLength, block, &blockLength);
    if (rc == CL_OK)
        rc = AsymSignRaw(kb, block, out, outLength);
    MemWipe(info, sizeof info);
    MemWipe(block, sizeof block);
    return rc;
}

ClErrorCode AsymSign(const KeyBlob* kb, HashId hashId, const uint8_t* message, uint32_t messageLength,
                     uint8_t* out, uint32_t* outLength)
{
    if (!kb || (!message && messageLength) || (!out && !outLength))
        return CL_ERR_INVALID_PARAM;
    if (IsRsa(kb))
        return SignRsaMessage(kb, hashId, message, messageLength, out, outLength);
    // SM2 signs SM3(Z || M) whatever the hash asked; a point off the curve
    // gives no digest and no signature.
    uint8_t e[SM2_BYTES];
    // The returned number has three meanings: SM2_BYTES when the digest was made, 0 when there is
    // none, and otherwise an error code to pass on. The next statement sorts them in that order.
    const uint32_t made = Sm2DigestForKey(1, kb, message, messageLength, e);
    ClErrorCode rc = made == SM2_BYTES ? Sm2SignRaw(kb, e, out, outLength) : made ? (ClErrorCode)made
                                                                                   : CL_ERR_FAILED;
    MemWipe(e, sizeof e);
    return rc;
}

ClErrorCode AsymSignPkcs1(const KeyBlob* kb, HashId hashId, const uint8_t* message, uint32_t messageLength,
                          uint8_t* out, uint32_t* outLength)
{
    if (!kb || (!message && messageLength) || (!out && !outLength))
        return CL_ERR_INVALID_PARAM;
    if (!IsRsa(kb)) {
        // Read as the RSA view whatever the type says.
        KeyBlob copy;
        // The type is changed in a copy because the record is const and belongs to the caller. The
        // copy contains the private key and is wiped before returning.
        memcpy(&copy, kb, sizeof copy);
        copy.keyType = KEY_TYPE_RSA;
        ClErrorCode rc = SignRsaMessage(&copy, hashId, message, messageLength, out, outLength);
        MemWipe(&copy, sizeof copy);
        return rc;
    }
    return SignRsaMessage(kb, hashId, message, messageLength, out, outLength);
}

ClErrorCode AsymVerify(const KeyBlob* kb, int zFlag, HashId hashId, const uint8_t* message,
                       uint32_t messageLength, const uint8_t* sig, uint32_t sigLength)
{
    if (!kb || (!message && messageLength) || !sig)
        return CL_ERR_INVALID_PARAM;
    uint8_t digest[HASH_MAX_STATE_SIZE];
    bool made;
    // Z enters the digest only for SM3 with an SM2 key, and only here does zFlag matter. An RSA
    // key with SM3 takes the plain hash below and is then refused by VerifyRsaDigest, since SM3
    // has no prefix.
    if (hashId == HASH_ALG_SM3 && !IsRsa(kb)) {
        const uint32_t got = Sm2DigestForKey(zFlag, kb, message, messageLength, digest);
        if (got != SM2_BYTES)
            return got ? (ClErrorCode)got : CL_ERR_FAILED;  // Z of a point off the curve: nothing to verify
        made = true;
    } else if (hashId == HASH_ALG_MD5_SHA1)
        made = HashData(HASH_ALG_MD5, message, messageLength, digest) &&
               HashData(HASH_ALG_SHA1, message, messageLength, digest + 16);
    else
        made = HashData(hashId, message, messageLength, digest) != 0;
    // Without a digest (an id such as HASH_ALG_RAW) the answer is CL_ERR_BAD_DATA, whereas the
    // signing functions give CL_ERR_INVALID_PARAM.
    return made ? AsymVerifyDigest(kb, hashId, digest, sig, sigLength) : CL_ERR_BAD_DATA;
}

ClErrorCode AsymVerifyDigest(const KeyBlob* kb, HashId hashId, const uint8_t* digest, const uint8_t* sig,
                             uint32_t sigLength)
{
    // There is no digest length to check: digest must hold as many bytes as hashId implies, 36 for
    // HASH_ALG_MD5_SHA1.
    if (!kb || !digest || !sig)
        return CL_ERR_INVALID_PARAM;
    if (!IsRsa(kb))
        return Sm2VerifyRecordDigest(kb, hashId, digest, sig, sigLength);
    return VerifyRsaDigest(kb, hashId, digest, sig, sigLength);
}

ClErrorCode AsymEncrypt(const KeyBlob* kb, const uint8_t* input, uint32_t inputLength, uint8_t* out,
                        uint32_t* outLength)
{
    if (!kb || !input || (!out && !outLength))
        return CL_ERR_INVALID_PARAM;
    uint32_t local;
    if (!IsRsa(kb))
        return Sm2PublicEncrypt(kb->sm2.x, kb->sm2.y, input, inputLength, out, Room(outLength, &local));
    // RSA takes exactly one keyLength block as it is; padding is the caller's part, before this
    // call.
    return RsaRaw(kb, false, input, inputLength, out, outLength);
}

ClErrorCode AsymDecrypt(const KeyBlob* kb, const uint8_t* input, uint32_t inputLength, uint8_t* out,
                        uint32_t* outLength)
{
    if (!kb || !input || (!out && !outLength))
        return CL_ERR_INVALID_PARAM;
    uint32_t local;
    if (!IsRsa(kb))
        return Sm2PrivateDecrypt(kb->sm2.d, input, inputLength, out, Room(outLength, &local));
    // The result is the whole block with its padding still in place, always keyLength bytes long,
    // so the caller removes the padding to find the data.
    return RsaRaw(kb, true, input, inputLength, out, outLength);
}
