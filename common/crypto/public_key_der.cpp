/*
 * Builds DER nodes for public keys and their algorithm identifiers from KeyBlob data, and reads a
 * SubjectPublicKeyInfo back into a KeyBlob. Writing takes two separate calls, DerNewKeyAlgorithmId
 * for the identifier and DerNewPublicKey for the key, which the caller combines. Reading goes from
 * SpkiToKeyBlob, which takes the type from the identifier, to SpkiKeyToKeyBlob, which holds the
 * key bytes to that type. The curve table is constant and no state is kept between calls.
 */
#include "common/crypto/public_key_der.h"

#include <string.h>
#include "common/base/bytes.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/der_value.h"
#include "common/crypto/key_encoding.h"
#include "common/crypto/rsa_key_der.h"

static const char kEcPublicKey[] = "1.2.840.10045.2.1";
static const char kSm2Curve[] = "1.2.156.10197.1.301";

// SM2 is not listed, so DerCurveOid refuses it; DerNewKeyAlgorithmId uses kSm2Curve directly. A
// curve added here is found by type, whatever its place.
static const struct {
    KeyType type;
    const char* oid;
} kCurves[] = {
    { KEY_TYPE_ECC_P192, "1.2.840.10045.3.1.1" },
    { KEY_TYPE_ECC_P224, "1.3.132.0.33" },
    { KEY_TYPE_ECC_P256, "1.2.840.10045.3.1.7" },
    { KEY_TYPE_ECC_P384, "1.3.132.0.34" },
    { KEY_TYPE_ECC_P521, "1.3.132.0.35" },
    { KEY_TYPE_ECC_SECP192K1, "1.3.132.0.31" },
    { KEY_TYPE_ECC_SECP224K1, "1.3.132.0.32" },
    { KEY_TYPE_ECC_SECP256K1, "1.3.132.0.10" },
};

ClErrorCode DerCurveOid(KeyType keyType, char* text, uint32_t textSize)
{
    if (!text || textSize == 0)
        return CL_ERR_INVALID_PARAM;
    for (size_t i = 0; i < sizeof kCurves / sizeof kCurves[0]; i++)
        if (kCurves[i].type == keyType) {
            size_t n = strlen(kCurves[i].oid);
            // n leaves out the terminator, so equality is already too small: a text of 19
            // characters needs 20 bytes. On refusal text stays untouched.
            if (n >= textSize)
                return CL_ERR_BUFFER_TOO_SMALL;
            memcpy(text, kCurves[i].oid, n + 1);
            return CL_OK;
        }
    return CL_ERR_INVALID_PARAM;
}

ClErrorCode DerNewKeyAlgorithmId(KeyType keyType, HashId hashId, DerNode** out)
{
    char oid[64];
    DerNode* param = NULL;
    ClErrorCode rc;
    if (!out)
        return CL_ERR_INVALID_PARAM;
    *out = NULL;
    if (keyType == KEY_TYPE_RSA) {
        // The hash matters for RSA alone; the curve branches below ignore hashId.
        rc = SigAlgOid(KEY_TYPE_RSA, hashId, oid, sizeof oid);
        return rc == CL_OK ? DerNewAlgorithmId(oid, NULL, out) : rc;
    }
    if (keyType == KEY_TYPE_SM2)
        rc = DerNewOid(kSm2Curve, &param);
    else {
        rc = DerCurveOid(keyType, oid, sizeof oid);
        if (rc == CL_OK)
            rc = DerNewOid(oid, &param);
    }
    if (rc == CL_OK)
        rc = DerNewAlgorithmId(kEcPublicKey, param, out);
    // After success the parameter node belongs to the new identifier; it is freed here only when
    // no tree took it over.
    if (rc != CL_OK)
        DerFree(&param);
    return rc;
}

static ClErrorCode NewPoint(const KeyBlob* kb, DerNode** out)
{
    uint8_t point[1 + 2 * KEY_BLOB_ECC_MAX];
    uint32_t keyBytes = 0, fieldBytes = 0;
    if (KeyCurveLengths(kb->keyType, &keyBytes, &fieldBytes) != CL_OK || kb->keyLength != keyBytes)
        return CL_ERR_INVALID_PARAM;
    const uint8_t* x = kb->keyType == KEY_TYPE_SM2 ? kb->sm2.x : kb->ecc.x;
    const uint8_t* y = kb->keyType == KEY_TYPE_SM2 ? kb->sm2.y : kb->ecc.y;
    // Coordinates are stored at key length but written at field length. With 29 and 28 bytes,
    // extra is 1: byte 0 of X and Y must be zero, and the point takes 1 + 2 * 28 = 57 bytes.
    uint32_t extra = keyBytes - fieldBytes;
    for (uint32_t i = 0; i < extra; i++)
        if (x[i] || y[i])
            return CL_ERR_BAD_DATA;
    point[0] = 0x04;
    memcpy(point + 1, x + extra, fieldBytes);
    memcpy(point + 1 + fieldBytes, y + extra, fieldBytes);
    return DerNewBitString(point, 1 + 2 * fieldBytes, out);
}

ClErrorCode DerNewPublicKey(const KeyBlob* keyBlob, DerNode** out)
{
    if (!keyBlob || !out)
        return CL_ERR_INVALID_PARAM;
    if (keyBlob->keyType == KEY_TYPE_RSA)
        return DerNewRsaPublicKey(keyBlob, out);
    if (keyBlob->keyType == KEY_TYPE_SM2 || (keyBlob->keyType & KEY_TYPE_ECC_FLAG))
        return NewPoint(keyBlob, out);
    return CL_ERR_INVALID_PARAM;
}

ClErrorCode SpkiKeyToKeyBlob(const DerNode* bitString, KeyType keyType, KeyBlob* keyBlob)
{
    uint8_t key[4096];
    uint32_t size = sizeof key;
    ClErrorCode rc;
    if (!bitString || !keyBlob)
        return CL_ERR_INVALID_PARAM;
    // size goes in as the capacity of key and comes back as the number of bytes read.
    rc = DerGetBitString(bitString, key, &size);
    if (rc == CL_OK && size == 0)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK)
        rc = PublicDerToKeyBlobTyped(key, size, keyType, keyBlob);
    // The reader may settle on a type of its own; a key that disagrees with the algorithm is
    // refused.
    if (rc == CL_OK && keyBlob->keyType != keyType)
        rc = CL_ERR_BAD_DATA;
    if (rc != CL_OK)
        memset(keyBlob, 0, sizeof *keyBlob);
    return rc;
}

ClErrorCode SpkiToKeyBlob(const DerNode* spki, KeyBlob* keyBlob)
{
    DerNode* parts[2];
    uint32_t count = 2;
    KeyType type = KEY_TYPE_NONE;
    HashId hash = HASH_ALG_NONE;
    ClErrorCode rc;

    if (!spki || !keyBlob)
        return CL_ERR_INVALID_PARAM;
    if (spki->tag != 0x30)
        rc = CL_ERR_BAD_DATA;
    else
        rc = DerGetChildren(spki, parts, &count);
    // parts is not initialised, so parts[1] may be used only once two children are confirmed.
    if (rc == CL_OK && count < 2)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK)
        rc = DerReadAlgorithmId(parts[0], &type, &hash);
    if (rc == CL_OK)
        rc = SpkiKeyToKeyBlob(parts[1], type, keyBlob);
    if (rc != CL_OK)
        memset(keyBlob, 0, sizeof *keyBlob);
    return rc;
}
