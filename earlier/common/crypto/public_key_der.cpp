/*
 * Turns public keys into DER nodes and back. Writing is split into an AlgorithmIdentifier and the
 * bare key; reading goes from the whole SubjectPublicKeyInfo down to its BIT STRING. The reader
 * learns the key type twice, once from the OID and once from the shape of the key bytes, and
 * accepts the key only when both agree.
 */
#include "common/crypto/public_key_der.h"

#include <string.h>
#include "common/crypto/algorithm_map.h"
#include "common/crypto/key_encoding.h"
#include "common/crypto/oid.h"
#include "common/crypto/rsa_key_der.h"

static const char kEcPublicKey[] = "1.2.840.10045.2.1";
static const char kSm2Curve[] = "1.2.156.10197.1.301";

ClErrorCode DerNewKeyAlgorithmId(KeyType keyType, HashId hashId, DerNode** out)
{
    char oid[OID_TEXT_SIZE];
    DerNode* param = NULL;
    ClErrorCode rc;
    if (!out)
        return CL_ERR_INVALID_PARAM;
    *out = NULL;
    if (keyType == KEY_TYPE_RSA) {
        rc = SigAlgOid(KEY_TYPE_RSA, hashId, oid, sizeof oid);
        return rc == CL_OK ? DerNewAlgorithmId(oid, NULL, out) : CL_ERR_INVALID_PARAM;
    }
    if (hashId == HASH_ALG_NONE) {
        if (keyType != KEY_TYPE_SM2)
            return CL_ERR_INVALID_PARAM;
        rc = DerNewOid(kSm2Curve, &param);
        if (rc == CL_OK)
            rc = DerNewAlgorithmId(kEcPublicKey, param, out);
        // On success param belongs to the tree in *out and must not be freed here; on failure it
        // is still this function's to free.
        if (rc != CL_OK)
            DerFree(&param);
        return rc;
    }
    if (keyType == KEY_TYPE_SM2 && hashId == HASH_ALG_SM3)
        return DerNewAlgorithmId("1.2.156.10197.1.501", NULL, out);
    if (keyType != KEY_TYPE_SM2 && hashId == HASH_ALG_SHA1)
        return DerNewAlgorithmId("1.3.14.3.2.26", NULL, out);
    return CL_ERR_INVALID_PARAM;
}

ClErrorCode DerNewPublicKey(const KeyBlob* keyBlob, DerNode** out)
{
    if (!keyBlob || !out)
        return CL_ERR_INVALID_PARAM;
    if (keyBlob->keyType == KEY_TYPE_RSA)
        return DerNewRsaPublicKey(keyBlob, out);
    // An uncompressed point: the 04 marker, X, then Y, so 1 + 32 + 32 = 65 bytes.
    uint8_t point[1 + 2 * KEY_BLOB_SM2_BYTES];
    point[0] = 0x04;
    memcpy(point + 1, keyBlob->sm2.x, KEY_BLOB_SM2_BYTES);
    memcpy(point + 1 + KEY_BLOB_SM2_BYTES, keyBlob->sm2.y, KEY_BLOB_SM2_BYTES);
    return DerNewBitString(point, sizeof point, out);
}

ClErrorCode SpkiKeyToKeyBlob(const DerNode* bitString, KeyBlob* keyBlob)
{
    if (!bitString || !keyBlob)
        return CL_ERR_INVALID_PARAM;
    memset(keyBlob, 0, sizeof *keyBlob);
    // A length of at least 2 makes both data[0], the count of unused bits, and key[0] below
    // readable.
    if (bitString->tag != 0x03 || bitString->constructed || bitString->length < 2 || !bitString->data
        || bitString->data[0] != 0)
        return CL_ERR_BAD_DATA;
    const uint8_t* key = bitString->data + 1;
    const uint32_t size = bitString->length - 1;
    // 66 = the unused-bits byte + 04 + 32 + 32. This length cannot also meet the RSA test below,
    // which starts at 128.
    if (bitString->length == 2 + 2 * KEY_BLOB_SM2_BYTES && key[0] == 0x04) {
        keyBlob->keyType = KEY_TYPE_SM2;
        keyBlob->keyLength = KEY_BLOB_SM2_BYTES;
        memcpy(keyBlob->sm2.x, key + 1, KEY_BLOB_SM2_BYTES);
        memcpy(keyBlob->sm2.y, key + 1 + KEY_BLOB_SM2_BYTES, KEY_BLOB_SM2_BYTES);
        return CL_OK;
    }
    // A 1024-bit modulus fills 128 bytes with its top bit set, so DER puts a 00 before it: hence
    // the minimum of 129.
    if (bitString->length > 127)
        return RsaPublicDerToKeyBlob(key, size, 129, keyBlob); /* a modulus of 1024 bits or more */
    return CL_ERR_BAD_DATA;
}

ClErrorCode SpkiToKeyBlob(const DerNode* spki, KeyBlob* keyBlob)
{
    KeyType type = KEY_TYPE_NONE;
    HashId hash = HASH_ALG_NONE;
    if (!spki || !keyBlob)
        return CL_ERR_INVALID_PARAM;
    memset(keyBlob, 0, sizeof *keyBlob);
    // Exactly two children means that firstChild and its next can be used below without null
    // checks.
    if (spki->tag != 0x30 || DerChildCount(spki) != 2)
        return CL_ERR_BAD_DATA;
    ClErrorCode rc = DerReadAlgorithmId(spki->firstChild, &type, &hash);
    if (rc == CL_OK && type != KEY_TYPE_RSA && type != KEY_TYPE_SM2)
        rc = CL_ERR_BAD_DATA; /* a digest or a cipher OID names no key */
    if (rc == CL_OK)
        rc = SpkiKeyToKeyBlob(spki->firstChild->next, keyBlob);
    // For example, an elliptic-curve OID followed by a well-formed RSA key parses as RSA and is
    // refused here.
    if (rc == CL_OK && keyBlob->keyType != type)
        rc = CL_ERR_BAD_DATA;
    if (rc != CL_OK) {
        memset(keyBlob, 0, sizeof *keyBlob);
        // The caller's own pointers were checked above, so an invalid parameter reported from
        // further down means malformed input. Other codes pass through.
        return rc == CL_ERR_INVALID_PARAM ? CL_ERR_BAD_DATA : rc;
    }
    return CL_OK;
}
