#include "common/crypto/pkcs8_key.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/ecc_key.h"
#include "common/crypto/key_encoding.h"

#define TAG_INTEGER  0x02
#define TAG_OCTETS   0x04
#define TAG_OID      0x06
#define TAG_SEQUENCE 0x30

static int IsBuiltInCurve(KeyType t)
{
    return t == KEY_TYPE_SM2 || ((t & KEY_TYPE_ECC_FLAG) && EccCurveById(t) != nullptr);
}

ClErrorCode Pkcs8KeyType(const DerNode* algId, KeyType* keyType)
{
    if (!keyType)
        return CL_ERR_INVALID_PARAM;
    if (!algId || algId->tag != TAG_SEQUENCE || !algId->firstChild || algId->firstChild->tag != TAG_OID)
        return CL_ERR_BAD_DATA;
    KeyType t = KEY_TYPE_NONE;
    HashId h = HASH_ALG_NONE;
    if (OidToAlgorithm(algId->firstChild, &t, &h) != CL_OK)
        return CL_ERR_NOT_SUPPORTED;  // a well-formed OID of an algorithm not served
    if (t == KEY_TYPE_RSA) {
        *keyType = t;
        return CL_OK;
    }
    if (t == KEY_TYPE_SM2 && !algId->firstChild->next) {
        *keyType = t;
        return CL_OK;
    }
    if (t != KEY_TYPE_ECC_ANY && t != KEY_TYPE_SM2)
        return CL_ERR_NOT_SUPPORTED;
    const DerNode* param = algId->firstChild->next;
    if (!param)
        return CL_ERR_BAD_DATA;
    if (param->tag == TAG_SEQUENCE)
        return CL_ERR_NOT_SUPPORTED;  // explicit parameters: not read
    if (param->tag != TAG_OID)
        return CL_ERR_BAD_DATA;
    KeyType curve = KEY_TYPE_NONE;
    if (OidToAlgorithm(param, &curve, &h) != CL_OK || !IsBuiltInCurve(curve))
        return CL_ERR_NOT_SUPPORTED;
    *keyType = curve;
    return CL_OK;
}

/* A private value must lie in [1, n-1]; the point code would take any
 * value and reduce it. */
static int BelowOrder(const EccKey* key, const uint8_t* d, uint32_t size)
{
    const BIGNUM* order = EC_GROUP_get0_order(key->group);
    BIGNUM* value = BN_bin2bn(d, (int)size, nullptr);
    int below = order && value && BN_cmp(value, order) < 0;
    BN_clear_free(value);
    return below;
}

/* SEC 1 ECPrivateKey { INTEGER 1, OCTET STRING d, [0] params?, [1] point? }
 * into an EC record with its point computed from d. */
static ClErrorCode EcKeyToBlob(const uint8_t* der, uint32_t size, KeyType type, KeyBlob* keyBlob)
{
    uint32_t keyBytes = 0;
    if (KeyCurveLengths(type, &keyBytes, nullptr) != CL_OK || keyBytes == 0 || keyBytes > KEY_BLOB_ECC_MAX)
        return CL_ERR_NOT_SUPPORTED;
    DerNode* tree = nullptr;
    EccKey* key = nullptr;
    uint8_t xy[2 * KEY_BLOB_ECC_MAX];
    ClErrorCode rc = DerParse(der, size, &tree);
    if (rc != CL_OK)
        rc = CL_ERR_BAD_DATA;
    const DerNode* version = rc == CL_OK && tree->tag == TAG_SEQUENCE ? tree->firstChild : nullptr;
    const DerNode* d = version ? version->next : nullptr;
    if (rc == CL_OK && (!version || version->tag != TAG_INTEGER || !d || d->tag != TAG_OCTETS ||
                        d->length != keyBytes || MemIsFilled(d->data, 0, keyBytes) == 0))
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK && EccKeyCreate(type, &key) != CL_OK)
        rc = CL_ERR_NOT_SUPPORTED;
    if (rc == CL_OK && !BelowOrder(key, d->data, keyBytes))
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK && EccComputePublic(key, d->data, xy) != CL_OK)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK) {
        keyBlob->keyType = type;
        keyBlob->keyLength = keyBytes;
        uint8_t* x = type == KEY_TYPE_SM2 ? keyBlob->sm2.x : keyBlob->ecc.x;
        uint8_t* y = type == KEY_TYPE_SM2 ? keyBlob->sm2.y : keyBlob->ecc.y;
        uint8_t* dd = type == KEY_TYPE_SM2 ? keyBlob->sm2.d : keyBlob->ecc.d;
        memcpy(x, xy, keyBytes);
        memcpy(y, xy + keyBytes, keyBytes);
        memcpy(dd, d->data, keyBytes);
    }
    MemWipe(xy, sizeof xy);
    EccDestroyKey(&key);
    DerFree(&tree);
    return rc;
}

ClErrorCode Pkcs8ToKeyBlob(const DerNode* pkcs8Node, KeyBlob* keyBlob)
{
    if (!keyBlob)
        return CL_ERR_INVALID_PARAM;
    MemWipe(keyBlob, sizeof *keyBlob);
    if (!pkcs8Node || pkcs8Node->tag != TAG_SEQUENCE)
        return CL_ERR_BAD_DATA;
    const DerNode* version = pkcs8Node->firstChild;
    const DerNode* alg = version ? version->next : nullptr;
    const DerNode* key = alg ? alg->next : nullptr;
    if (!version || version->tag != TAG_INTEGER || !alg || !key || key->tag != TAG_OCTETS || key->length == 0)
        return CL_ERR_BAD_DATA;
    KeyType type = KEY_TYPE_NONE;
    ClErrorCode rc = Pkcs8KeyType(alg, &type);
    if (rc == CL_OK) {
        if (type == KEY_TYPE_RSA)
            rc = key->data[0] == TAG_SEQUENCE ? PrivateDerToKeyBlob(key->data, key->length, keyBlob)
                                              : CL_ERR_BAD_DATA;  // an INTEGER is the SM2 form
        else
            rc = EcKeyToBlob(key->data, key->length, type, keyBlob);
    }
    if (rc != CL_OK)
        MemWipe(keyBlob, sizeof *keyBlob);
    return rc;
}

ClErrorCode Pkcs8ReadKey(const uint8_t* der, uint32_t derSize, KeyBlob* keyBlob)
{
    if (!der || !derSize || !keyBlob)
        return CL_ERR_INVALID_PARAM;
    DerNode* tree = nullptr;
    ClErrorCode rc = DerParse(der, derSize, &tree);
    if (rc == CL_OK)
        rc = Pkcs8ToKeyBlob(tree, keyBlob);
    else
        MemWipe(keyBlob, sizeof *keyBlob);
    DerFree(&tree);
    return rc;
}
