/*
 * Turns a password-based encryption AlgorithmIdentifier, given as a parsed DER tree, into a cipher
 * id, a mode, a key and an IV. One entry point takes the PKCS#12 and PKCS#5 v1.5 schemes, another
 * PBES2, and both go in the same order: check the arguments, walk the sibling chain of the tree,
 * look up the cipher, answer a size query, and derive last. Shared helpers give both the same size
 * rule and argument errors. No state is kept between calls, and the tree is read but not changed.
 */
#include "common/crypto/pbe_keys.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/der_value.h"
#include "common/crypto/oid.h"
#include "common/crypto/pbkdf.h"

#define TAG_INTEGER  0x02
#define TAG_OCTETS   0x04
#define TAG_OID      0x06
#define TAG_SEQUENCE 0x30

// The final dot closes the arc: 1.2.840.113549.1.5.3 matches, 1.2.840.113549.1.12.1.3 does not.
#define PBES1_PREFIX "1.2.840.113549.1.5."
#define PBES2_OID    "1.2.840.113549.1.5.13"
#define PBKDF2_OID   "1.2.840.113549.1.5.12"
#define PBE_MAX_IV   256u

// A null node, another tag or an OID that does not convert to text counts as unequal. Callers can
// therefore pass an unchecked firstChild or next, and after a match use the node without a null
// test.
static int IsOid(const DerNode* node, const char* text)
{
    char buf[OID_TEXT_SIZE];
    return node && node->tag == TAG_OID && OidFromNode(node, buf, sizeof buf) == CL_OK && strcmp(buf, text) == 0;
}

/* An iteration count INTEGER: CL_ERR_NOT_SUPPORTED for counts above the
 * bound (also those too long for 32 bits), *count 0 for zero or negative. */
static ClErrorCode ReadIterations(const DerNode* node, uint32_t* count)
{
    int32_t value = 0;
    ClErrorCode rc = DerGetInteger(node, &value);
    if (rc == 0xFFFFFFFFu) {
        // More than four content bytes: huge unless it is a padded negative.
        return (node->data && (node->data[0] & 0x80)) ? CL_ERR_BAD_DATA : CL_ERR_NOT_SUPPORTED;
    }
    if (rc != CL_OK)
        return CL_ERR_BAD_DATA;
    // The sign is tested before the cast: -1 as unsigned would be 4294967295 and be refused as too
    // large instead of giving 0. A count of 10000000 passes, 10000001 does not.
    if (value > 0 && (uint32_t)value > PBE_MAX_ITERATIONS)
        return CL_ERR_NOT_SUPPORTED;
    *count = value > 0 ? (uint32_t)value : 0;
    return CL_OK;
}

/* Size checks shared by both schemes. CL_OK with *derive 0 for a query. */
static ClErrorCode CheckRoom(const uint8_t* key, uint32_t* keySize, uint32_t needKey, const uint8_t* iv,
                             uint32_t* ivSize, uint32_t needIv, int* derive)
{
    // One null pointer is enough for a query, even when the other buffer is given.
    int query = !key || !iv;
    int shortRoom = !query && (*keySize < needKey || *ivSize < needIv);
    *derive = !query && !shortRoom;
    // Both sizes are written even if one buffer alone is short: with 24 and 8 needed and 24 and 4
    // given, the caller reads back 24 and 8. With enough room they stay as they are, and the
    // callers set them after the derivation has succeeded.
    if (query || shortRoom) {
        *keySize = needKey;
        *ivSize = needIv;
    }
    return shortRoom ? CL_ERR_BUFFER_TOO_SMALL : CL_OK;
}

/* The checks both schemes make first; *oid is the algorithm's first child. */
static ClErrorCode CheckArguments(const DerNode* algId, const CipherId* cipherId, const uint32_t* cbc,
                                  const uint32_t* keySize, const uint32_t* ivSize, const DerNode** oid)
{
    // Tested before the tree, so a null output wins over a null algId. The first child handed back
    // may itself be null (an empty SEQUENCE); the callers test it.
    if (!cipherId || !cbc || !keySize || !ivSize)
        return CL_ERR_INVALID_PARAM;
    if (!algId || algId->tag != TAG_SEQUENCE)
        return CL_ERR_BAD_DATA;
    *oid = algId->firstChild;
    return CL_OK;
}

ClErrorCode Pkcs12PbeToKey(const DerNode* algId, const char* password, CipherId* cipherId, uint32_t* cbc,
                           uint8_t* key, uint32_t* keySize, uint8_t* iv, uint32_t* ivSize)
{
    const DerNode* oid = nullptr;
    ClErrorCode checked = CheckArguments(algId, cipherId, cbc, keySize, ivSize, &oid);
    if (checked != CL_OK)
        return checked;
    HashId hash = HASH_ALG_NONE;
    CipherId cipher = 0;
    uint32_t mode = 0;
    char text[OID_TEXT_SIZE];
    // The lookup also knows bare ciphers, which PBES2 uses. For those the hash stays
    // HASH_ALG_NONE, and here that means the OID is no password-based scheme.
    if (!oid || oid->tag != TAG_OID || OidFromNode(oid, text, sizeof text) != CL_OK ||
        OidToCipher(oid, &hash, &cipher, &mode) != CL_OK || hash == HASH_ALG_NONE)
        return CL_ERR_BAD_DATA;
    if (cipher == CIPHER_RC4 || cipher == CIPHER_RC4_40)
        return CL_ERR_NOT_SUPPORTED;  // a stream cipher: never a whole-block decryption
    int pbes1 = strncmp(text, PBES1_PREFIX, sizeof PBES1_PREFIX - 1) == 0;
    uint32_t block = 0, keyLen = 0;
    if (CipherGetSizes(cipher, &block, &keyLen) != CL_OK)
        return CL_ERR_BAD_DATA;

    const DerNode* params = oid->next;
    const DerNode* salt = params && params->tag == TAG_SEQUENCE ? params->firstChild : nullptr;
    if (!salt || salt->tag != TAG_OCTETS || salt->length == 0)
        return CL_ERR_BAD_DATA;
    uint32_t iterations = 0;
    // The first INTEGER after the salt is the count; elements of other tags before it are stepped
    // over.
    for (const DerNode* n = salt->next; n; n = n->next)
        if (n->tag == TAG_INTEGER) {
            ClErrorCode rc = ReadIterations(n, &iterations);
            if (rc == CL_ERR_NOT_SUPPORTED)
                return rc;
            // An unreadable count is treated like an absent one and becomes 1 below, while a count
            // above the bound ends the call.
            if (rc != CL_OK)
                iterations = 0;
            break;
        }
    if (iterations < 1)
        iterations = 1;

    int derive = 0;
    // The cipher and mode are stored even for a query or a short buffer, so a caller can learn
    // them before it allocates.
    ClErrorCode rc = CheckRoom(key, keySize, keyLen, iv, ivSize, block, &derive);
    *cipherId = cipher;
    *cbc = mode;
    if (rc != CL_OK || !derive)
        return rc;
    if (pbes1) {
        // PBKDF1 gives key and IV in one result: bytes 0 to 7 are the key, 8 to 15 the IV. Both
        // 8-byte copies fit because the room was checked above.
        uint8_t dk[16];
        rc = Pbkdf1(password, salt->data, salt->length, iterations, hash, 16, dk);
        if (rc == CL_OK) {
            memcpy(key, dk, 8);  // DES and RC2-64 keys and their IV: 8 bytes each
            memcpy(iv, dk + 8, 8);
        }
        MemWipe(dk, sizeof dk);
    } else {
        // Key and IV come from two runs that differ in the diversifier and the length. 0xFFFFFFFF
        // makes the KDF measure the password itself; a null password is passed on as the empty P.
        rc = Pkcs12Kdf(password, 0xFFFFFFFFu, salt->data, salt->length, PKCS12_KDF_KEY, iterations, hash, key,
                       keyLen);
        if (rc == CL_OK)
            rc = Pkcs12Kdf(password, 0xFFFFFFFFu, salt->data, salt->length, PKCS12_KDF_IV, iterations, hash, iv,
                           block);
    }
    // The key may already be complete when the IV run fails, so both buffers are wiped, over the
    // lengths CheckRoom confirmed.
    if (rc != CL_OK) {
        MemWipe(key, keyLen);
        MemWipe(iv, block);
        return rc;
    }
    *keySize = keyLen;
    *ivSize = block;
    return CL_OK;
}

ClErrorCode Pbes2ReadPrf(const DerNode* oidNode, HashId* hashId, uint32_t* outputSize)
{
    static const struct { const char* oid; HashId hash; uint32_t size; } kPrfs[] = {
        { "1.2.840.113549.2.6", HASH_ALG_MD5, 16 },     { "1.2.840.113549.2.7", HASH_ALG_SHA1, 20 },
        { "1.2.840.113549.2.9", HASH_ALG_SHA256, 32 },  { "1.2.840.113549.2.10", HASH_ALG_SHA384, 48 },
        { "1.2.840.113549.2.11", HASH_ALG_SHA512, 64 },
    };
    // Outputs are written on a match alone, so a caller's default survives an unknown OID.
    for (const auto& p : kPrfs)
        if (IsOid(oidNode, p.oid)) {
            if (hashId)
                *hashId = p.hash;
            if (outputSize)
                *outputSize = p.size;
            return CL_OK;
        }
    return CL_ERR_BAD_DATA;
}

ClErrorCode Pbes2ToKey(const DerNode* algId, const char* password, CipherId* cipherId, uint32_t* cbc,
                       uint8_t* key, uint32_t* keySize, uint8_t* iv, uint32_t* ivSize)
{
    const DerNode* oid = nullptr;
    ClErrorCode checked = CheckArguments(algId, cipherId, cbc, keySize, ivSize, &oid);
    if (checked != CL_OK)
        return checked;
    // An OID of some other scheme is reported as unsupported, a missing or mistagged first child
    // as bad data.
    if (!IsOid(oid, PBES2_OID))
        return oid && oid->tag == TAG_OID ? CL_ERR_NOT_SUPPORTED : CL_ERR_BAD_DATA;
    const DerNode* params = oid->next;
    const DerNode* kdf = params && params->tag == TAG_SEQUENCE ? params->firstChild : nullptr;
    const DerNode* enc = kdf ? kdf->next : nullptr;
    if (!kdf || kdf->tag != TAG_SEQUENCE || !enc || enc->tag != TAG_SEQUENCE)
        return CL_ERR_BAD_DATA;

    // keyDerivationFunc: PBKDF2 { salt, iterationCount, keyLength?, prf? }
    if (!IsOid(kdf->firstChild, PBKDF2_OID))
        return CL_ERR_BAD_DATA;
    // The match above proves that firstChild is not null.
    const DerNode* kp = kdf->firstChild->next;
    const DerNode* salt = kp && kp->tag == TAG_SEQUENCE ? kp->firstChild : nullptr;
    if (!salt || salt->tag != TAG_OCTETS || salt->length == 0)
        return CL_ERR_BAD_DATA;
    const DerNode* count = salt->next;
    if (!count || count->tag != TAG_INTEGER)
        return CL_ERR_BAD_DATA;
    uint32_t iterations = 0;
    ClErrorCode rc = ReadIterations(count, &iterations);
    if (rc != CL_OK)
        return rc;
    if (iterations < 1)
        return CL_ERR_BAD_DATA;
    const DerNode* next = count->next;
    // -1 means absent. The file cannot produce it, since values below 1 are refused.
    int32_t keyLength = -1;
    // keyLength and prf are both optional and told apart by tag: an INTEGER here is the length, a
    // SEQUENCE the prf.
    if (next && next->tag == TAG_INTEGER) {
        if (DerGetInteger(next, &keyLength) != CL_OK || keyLength < 1)
            return CL_ERR_BAD_DATA;
        next = next->next;
    }
    HashId prf = HASH_ALG_SHA1;  // the DEFAULT, which DER leaves out
    if (next) {
        if (next->tag != TAG_SEQUENCE || Pbes2ReadPrf(next->firstChild, &prf, nullptr) != CL_OK)
            return CL_ERR_BAD_DATA;
        // The prf's parameters may be absent or one empty NULL with nothing after it, and the prf
        // must be the last field.
        const DerNode* prfParam = next->firstChild->next;
        if ((prfParam && (prfParam->tag != 0x05 || prfParam->length || prfParam->next)) || next->next)
            return CL_ERR_BAD_DATA;
    }

    // encryptionScheme: a bare cipher with its IV.
    HashId none = HASH_ALG_NONE;
    CipherId cipher = 0;
    uint32_t mode = 0;
    const DerNode* encOid = enc->firstChild;
    // The reverse of the test in Pkcs12PbeToKey: an OID that brings a hash is itself a
    // password-based scheme and cannot be the inner cipher.
    if (!encOid || encOid->tag != TAG_OID || OidToCipher(encOid, &none, &cipher, &mode) != CL_OK ||
        none != HASH_ALG_NONE)
        return CL_ERR_BAD_DATA;
    const DerNode* ivNode = encOid->next;
    if (!ivNode || ivNode->tag != TAG_OCTETS)
        return CL_ERR_BAD_DATA;
    // Checked before the block comparison, so an IV of 257 bytes gives the length error in any
    // mode.
    if (ivNode->length > PBE_MAX_IV)
        return CL_ERR_BAD_LENGTH;
    uint32_t block = 0, keyLen = 0;
    if (CipherGetSizes(cipher, &block, &keyLen) != CL_OK)
        return CL_ERR_BAD_DATA;
    if (mode == CIPHER_MODE_CBC && ivNode->length != block)
        return CL_ERR_BAD_DATA;  // the cipher reads one whole block of IV
    // For a cipher with a 32-byte key, a stated keyLength of 32 or none passes, and 16 is refused.
    if (keyLength != -1 && (uint32_t)keyLength != keyLen)
        return CL_ERR_BAD_DATA;

    int derive = 0;
    // The IV's room is its length in the file, which outside CBC may differ from the block size,
    // even be 0.
    rc = CheckRoom(key, keySize, keyLen, iv, ivSize, ivNode->length, &derive);
    *cipherId = cipher;
    *cbc = mode;
    if (rc != CL_OK || !derive)
        return rc;
    rc = Pbkdf2(password, salt->data, salt->length, iterations, prf, keyLen, key);
    // The IV has not been written yet, so the key alone needs wiping.
    if (rc != CL_OK) {
        MemWipe(key, keyLen);
        return rc;
    }
    if (ivNode->length)
        memcpy(iv, ivNode->data, ivNode->length);
    *keySize = keyLen;
    *ivSize = ivNode->length;
    return CL_OK;
}
