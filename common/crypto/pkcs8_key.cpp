/*
 * Turns PKCS#8 private keys into KeyBlob records in two stages: the AlgorithmIdentifier gives the
 * key type, then the octet string is read as a key of that type. The type has to come first,
 * because the curve fixes the length of the private value and the order it must stay below.
 * Explicit curve parameters are settled by building an EccKey from them and looking at the curve
 * id it ends up with. Values found in a parse tree are pointers into it, so the tree is freed
 * after the last copy.
 */
#include "common/crypto/pkcs8_key.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/hex.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/ecc_key.h"
#include "common/crypto/key_encoding.h"

#define TAG_INTEGER  0x02
#define TAG_BITS     0x03
#define TAG_OCTETS   0x04
#define TAG_OID      0x06
#define TAG_SEQUENCE 0x30

// SM2 is accepted by its type alone; another type needs both the ECC flag and an entry that
// EccCurveById finds.
static int IsBuiltInCurve(KeyType t)
{
    return t == KEY_TYPE_SM2 || ((t & KEY_TYPE_ECC_FLAG) && EccCurveById(t) != nullptr);
}

/* The magnitude of a positive INTEGER in minimal form (one 00 only before
 * a byte with its top bit set); 0 for zero, negatives and padded forms. */
static int PositiveValue(const DerNode* node, const uint8_t** value, uint32_t* size)
{
    // A set top bit means a negative number in DER. Traced: 00 80 gives the one byte 80; 00 7F is
    // refused as padded and a lone 00 as zero. The result points into the node and lives as long
    // as its tree.
    if (!node || node->tag != TAG_INTEGER || node->length == 0 || (node->data[0] & 0x80))
        return 0;
    const uint8_t* v = node->data;
    uint32_t n = node->length;
    if (n > 1 && v[0] == 0) {
        if (!(v[1] & 0x80))
            return 0;
        ++v;
        --n;
    }
    if (n == 1 && v[0] == 0)
        return 0;
    *value = v;
    *size = n;
    return 1;
}

// Exact only for n of at least 1 and a nonzero first byte, which PositiveValue ensures. For 01 FF:
// 8 * 1 for the lower byte plus 1 for the top one, 9 bits.
static uint32_t BitLength(const uint8_t* v, uint32_t n)
{
    uint32_t bits = 8 * (n - 1);
    for (uint8_t top = v[0]; top; top >>= 1)
        ++bits;
    return bits;
}

/* SEC 1 ECParameters { version, fieldID { prime-field, p }, curve { a, b,
 * seed? }, base, order, cofactor } over a prime field: the built-in curve
 * with exactly these values. p, the order and the cofactor are read as
 * numbers (P-521's p and secp224k1's order have no leading zero byte); a,
 * b and the coordinates of the uncompressed base are field-length strings.
 * CL_ERR_BAD_DATA for other shapes; CL_ERR_NOT_SUPPORTED for other fields,
 * a compressed base, values too long for the curve record, and curves that
 * are none of the built-in ones. */
static ClErrorCode ExplicitCurveType(const DerNode* params, KeyType* keyType)
{
    static const uint8_t primeField[] = { 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x01, 0x01 };  // 1.2.840.10045.1.1
    const DerNode* version = params->firstChild;
    const DerNode* field = version ? version->next : nullptr;
    const DerNode* curve = field ? field->next : nullptr;
    const DerNode* base = curve ? curve->next : nullptr;
    const DerNode* order = base ? base->next : nullptr;
    const DerNode* cofactor = order ? order->next : nullptr;
    // The order needs no null test here: a cofactor node exists only behind it, and PositiveValue
    // checks its tag later. The length test on version comes before its data byte is read.
    if (!version || version->tag != TAG_INTEGER || version->length != 1 || version->data[0] < 1 ||
        version->data[0] > 3 || !field || field->tag != TAG_SEQUENCE || !curve || curve->tag != TAG_SEQUENCE ||
        !base || base->tag != TAG_OCTETS || !cofactor || cofactor->next)
        return CL_ERR_BAD_DATA;
    const DerNode* fieldType = field->firstChild;
    const DerNode* prime = fieldType ? fieldType->next : nullptr;
    if (!fieldType || fieldType->tag != TAG_OID || !prime || prime->next)
        return CL_ERR_BAD_DATA;
    // Decided before the second field element is read as a number, since in another kind of field
    // it need not be an INTEGER and would be reported as malformed rather than unsupported.
    if (fieldType->length != sizeof primeField || memcmp(fieldType->data, primeField, sizeof primeField) != 0)
        return CL_ERR_NOT_SUPPORTED;
    const uint8_t *p = nullptr, *n = nullptr, *h = nullptr;
    uint32_t pSize = 0, nSize = 0, hSize = 0;
    if (!PositiveValue(prime, &p, &pSize) || !PositiveValue(order, &n, &nSize) || !PositiveValue(cofactor, &h, &hSize))
        return CL_ERR_BAD_DATA;
    const DerNode* a = curve->firstChild;
    const DerNode* b = a ? a->next : nullptr;
    const DerNode* seed = b ? b->next : nullptr;
    // Leading zero bytes of a and b must be present, so that both are as long as the magnitude of
    // p.
    if (!a || a->tag != TAG_OCTETS || a->length != pSize || !b || b->tag != TAG_OCTETS || b->length != pSize ||
        (seed && (seed->tag != TAG_BITS || seed->next)))
        return CL_ERR_BAD_DATA;
    // Tested ahead of the general length check, which would call it malformed. With a p of 32
    // bytes, 33 bytes starting 02 or 03 are compressed and 65 starting 04 are uncompressed.
    if (base->length == pSize + 1 && (base->data[0] == 0x02 || base->data[0] == 0x03))
        return CL_ERR_NOT_SUPPORTED;  // a compressed base point
    if (base->length != 2 * pSize + 1 || base->data[0] != 0x04)
        return CL_ERR_BAD_DATA;
    EccCurveParams record;
    // A byte takes two hex digits and the text one terminator, hence the halves. This must stay
    // ahead of the conversions below, which do no bounds check of their own. A cofactor of one
    // byte lets h[0] stand for all of it.
    if (pSize > (ECC_PARAM_TEXT_SIZE - 1) / 2 || nSize > (ECC_ORDER_TEXT_SIZE - 1) / 2 || hSize != 1)
        return CL_ERR_NOT_SUPPORTED;  // no built-in curve has such values
    memset(&record, 0, sizeof record);
    // The size comes from the order, not from p, and the two can differ: secp224k1 has a p of 28
    // bytes but an order of 225 bits, so bytes becomes (225 + 7) / 8 = 29.
    uint32_t bits = BitLength(n, nSize);
    record.bits = (uint16_t)bits;
    record.bytes = (uint16_t)((bits + 7) / 8);
    record.fieldType = ECC_FIELD_PRIME;
    StrBytesToHexUnchecked(p, pSize, record.p);
    StrBytesToHexUnchecked(a->data, pSize, record.a);
    StrBytesToHexUnchecked(b->data, pSize, record.b);
    StrBytesToHexUnchecked(base->data + 1, pSize, record.gx);
    StrBytesToHexUnchecked(base->data + 1 + pSize, pSize, record.gy);
    StrBytesToHexUnchecked(n, nSize, record.n);
    record.cofactor = h[0];
    EccKey* key = nullptr;
    ClErrorCode rc = EccKeyCreateFromParams(&record, &key) == CL_OK ? CL_OK : CL_ERR_NOT_SUPPORTED;
    // Building the key is not enough: the id it received must also be a built-in one. The key
    // serves this lookup alone and is destroyed on both outcomes.
    if (rc == CL_OK && !IsBuiltInCurve(key->curveId))
        rc = CL_ERR_NOT_SUPPORTED;
    if (rc == CL_OK)
        *keyType = key->curveId;
    EccDestroyKey(&key);
    return rc;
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
    // RSA parameters, present or not, are not looked at.
    if (t == KEY_TYPE_RSA) {
        *keyType = t;
        return CL_OK;
    }
    // An algorithm OID that itself means SM2 is complete without parameters. When some follow,
    // they are read below in the same way as those of KEY_TYPE_ECC_ANY.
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
        return ExplicitCurveType(param, keyType);
    if (param->tag != TAG_OID)
        return CL_ERR_BAD_DATA;
    KeyType curve = KEY_TYPE_NONE;
    // The OID table also knows algorithms that are not curves, so the found type is tested too; an
    // RSA OID in this place ends here. The hash result is not used.
    if (OidToAlgorithm(param, &curve, &h) != CL_OK || !IsBuiltInCurve(curve))
        return CL_ERR_NOT_SUPPORTED;
    *keyType = curve;
    return CL_OK;
}

/* A private value must lie in [1, n-1]; the point code would take any
 * value and reduce it. */
static int BelowOrder(const EccKey* key, const uint8_t* d, uint32_t size)
{
    // Covers the upper bound only: n - 1 passes, n does not. The order is borrowed from the group
    // and must not be freed; value is a copy of the private key, so it is cleared when freed. A
    // failed allocation counts as not below.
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
    // The limit keeps both halves of xy and the copies into the record within KEY_BLOB_ECC_MAX
    // bytes each.
    if (KeyCurveLengths(type, &keyBytes, nullptr) != CL_OK || keyBytes == 0 || keyBytes > KEY_BLOB_ECC_MAX)
        return CL_ERR_NOT_SUPPORTED;
    DerNode* tree = nullptr;
    EccKey* key = nullptr;
    uint8_t xy[2 * KEY_BLOB_ECC_MAX];
    ClErrorCode rc = DerParse(der, size, &tree);
    if (rc != CL_OK)
        rc = CL_ERR_BAD_DATA;
    // From here on each step runs only while rc is CL_OK, so that every path reaches the clean-up
    // at the end. The optional elements after d are not read; the curve is the one given by type.
    const DerNode* version = rc == CL_OK && tree->tag == TAG_SEQUENCE ? tree->firstChild : nullptr;
    const DerNode* d = version ? version->next : nullptr;
    if (rc == CL_OK && (!version || version->tag != TAG_INTEGER || !d || d->tag != TAG_OCTETS ||
                        d->length != keyBytes || MemIsFilled(d->data, 0, keyBytes) == 0))
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK && EccKeyCreate(type, &key) != CL_OK)
        rc = CL_ERR_NOT_SUPPORTED;
    // Must follow EccKeyCreate, whose group supplies the order, and precede the point computation.
    if (rc == CL_OK && !BelowOrder(key, d->data, keyBytes))
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK && EccComputePublic(key, d->data, xy) != CL_OK)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK) {
        keyBlob->keyType = type;
        keyBlob->keyLength = keyBytes;
        // SM2 has its own view of the record, the other curves share ecc. xy holds X and then Y,
        // keyBytes each.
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
    // The nonzero length is what permits reading data[0] below. Elements behind the key, such as
    // attributes, are ignored.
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
    // A step may have filled part of the record before it failed.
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
    // Pkcs8ToKeyBlob clears the record itself; when parsing fails it is not reached, so the wipe
    // is done here.
    if (rc == CL_OK)
        rc = Pkcs8ToKeyBlob(tree, keyBlob);
    else
        MemWipe(keyBlob, sizeof *keyBlob);
    DerFree(&tree);
    return rc;
}
