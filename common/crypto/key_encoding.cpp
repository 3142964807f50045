#include "common/crypto/key_encoding.h"

#include <string.h>
#include "common/base/bytes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/ecc_curve_table.h"
#include "common/crypto/ecc_key.h"

ClErrorCode KeyCurveLengths(KeyType keyType, uint32_t* keyBytes, uint32_t* fieldBytes)
{
    if (keyType != KEY_TYPE_SM2 && !(keyType & KEY_TYPE_ECC_FLAG))
        return CL_ERR_NOT_SUPPORTED;
    const EC_GROUP* group = EccGetGroup(keyType);
    if (!group)
        return CL_ERR_NOT_SUPPORTED;
    uint32_t order = ((uint32_t)EC_GROUP_order_bits(group) + 7) / 8;
    uint32_t field = EccFieldBytes(group);
    if (order == 0 || field == 0 || order > KEY_BLOB_ECC_MAX || field > order)
        return CL_ERR_NOT_SUPPORTED;
    if (keyBytes)
        *keyBytes = order;
    if (fieldBytes)
        *fieldBytes = field;
    return CL_OK;
}

/* The magnitude of an INTEGER node without one leading zero byte into field
 * (capacity bytes); refuses negative and empty values. */
static ClErrorCode TakeUnsigned(const DerNode* n, uint8_t* field, uint32_t capacity, uint32_t* length)
{
    if (!n || n->tag != 0x02 || n->constructed || n->length == 0 || !n->data || (n->data[0] & 0x80))
        return CL_ERR_BAD_DATA;
    const uint8_t* p = n->data;
    uint32_t size = n->length;
    if (size > 1 && p[0] == 0) {
        p++;
        size--;
    }
    if (size > capacity)
        return CL_ERR_BAD_DATA;
    memcpy(field, p, size);
    *length = size;
    return CL_OK;
}

static ClErrorCode ReadRsa(const uint8_t* key, uint32_t length, KeyBlob* blob)
{
    DerNode* seq = NULL;
    ClErrorCode rc = DerParse(key, length, &seq);
    if (rc != CL_OK)
        return CL_ERR_BAD_DATA;
    if (seq->tag != 0x30 || DerChildCount(seq) < 2)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK)
        rc = TakeUnsigned(DerChildAt(seq, 0), blob->rsa.n, KEY_BLOB_RSA_MAX, &blob->keyLength);
    if (rc == CL_OK)
        rc = TakeUnsigned(DerChildAt(seq, 1), blob->rsa.e, KEY_BLOB_RSA_MAX, &blob->rsa.exponentLength);
    if (rc == CL_OK)
        blob->keyType = KEY_TYPE_RSA;
    DerFree(&seq);
    return rc;
}

static ClErrorCode ReadPoint(const uint8_t* key, uint32_t length, KeyType type, KeyBlob* blob)
{
    uint32_t keyBytes = 0, fieldBytes = 0, coord;
    if (KeyCurveLengths(type, &keyBytes, &fieldBytes) != CL_OK)
        return CL_ERR_BAD_DATA;
    if (length == 2 * fieldBytes + 1)
        coord = fieldBytes;
    else if (length == 2 * keyBytes + 1)
        coord = keyBytes;
    else
        return CL_ERR_BAD_DATA;
    if (key[0] != 0x04)
        return CL_ERR_BAD_DATA;
    const uint8_t* x = key + 1;
    const uint8_t* y = key + 1 + coord;
    /* Key-length coordinates longer than the field: the extra bytes are zero. */
    for (uint32_t i = 0; i + fieldBytes < coord; i++)
        if (x[i] || y[i])
            return CL_ERR_BAD_DATA;
    uint8_t* bx = type == KEY_TYPE_SM2 ? blob->sm2.x : blob->ecc.x;
    uint8_t* by = type == KEY_TYPE_SM2 ? blob->sm2.y : blob->ecc.y;
    uint32_t skip = coord > keyBytes ? coord - keyBytes : 0;
    uint32_t at = keyBytes > coord ? keyBytes - coord : 0;
    memcpy(bx + at, x + skip, coord - skip);
    memcpy(by + at, y + skip, coord - skip);
    blob->keyType = type;
    blob->keyLength = keyBytes;
    return CL_OK;
}

ClErrorCode PublicDerToKeyBlobTyped(const uint8_t* key, uint32_t length, KeyType keyType, KeyBlob* keyBlob)
{
    ClErrorCode rc;
    if (!key || !keyBlob || length == 0)
        return CL_ERR_INVALID_PARAM;
    memset(keyBlob, 0, sizeof *keyBlob);
    if (keyType == KEY_TYPE_RSA)
        rc = ReadRsa(key, length, keyBlob);
    else if (keyType == KEY_TYPE_SM2 || (keyType & KEY_TYPE_ECC_FLAG))
        rc = ReadPoint(key, length, keyType, keyBlob);
    else
        rc = CL_ERR_BAD_DATA;
    if (rc != CL_OK)
        memset(keyBlob, 0, sizeof *keyBlob);
    return rc;
}

ClErrorCode PublicDerToKeyBlob(const uint8_t* key, uint32_t length, KeyBlob* keyBlob)
{
    if (!key || !keyBlob || length == 0)
        return CL_ERR_INVALID_PARAM;
    if (length == 65 && key[0] == 0x04)
        return PublicDerToKeyBlobTyped(key, length, KEY_TYPE_SM2, keyBlob);
    if (key[0] == 0x30 && DerGetTlvSize(key, length, NULL) == length)
        return PublicDerToKeyBlobTyped(key, length, KEY_TYPE_RSA, keyBlob);
    memset(keyBlob, 0, sizeof *keyBlob);
    return CL_ERR_BAD_DATA;
}
