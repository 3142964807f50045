/*
 * Converts RSA, SM2 and other elliptic-curve keys between DER or point bytes and KeyBlob records.
 * Public input funnels into PublicDerToKeyBlobTyped, which picks ReadRsa or ReadPoint; the SPKI
 * reader gets there with the type from the algorithm and the bytes from the BIT STRING, the
 * untyped reader by looking at length and first byte. KeyCurveLengths supplies the sizes that
 * place a coordinate in the record. Private keys are an RSA SEQUENCE, walked INTEGER by INTEGER in
 * fixed order, or a bare SM2 INTEGER. Once the argument checks pass, a failed read leaves the
 * record cleared.
 */
#include "common/crypto/key_encoding.h"

#include <string.h>
#include "common/base/bytes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_magnitude.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/ecc_curve_table.h"
#include "common/crypto/ecc_key.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/der_value.h"
#include "common/crypto/public_key_der.h"
#include "common/crypto/rsa_key_der.h"

ClErrorCode KeyCurveLengths(KeyType keyType, uint32_t* keyBytes, uint32_t* fieldBytes)
{
    if (keyType != KEY_TYPE_SM2 && !(keyType & KEY_TYPE_ECC_FLAG))
        return CL_ERR_NOT_SUPPORTED;
    const EC_GROUP* group = EccGetGroup(keyType);
    if (!group)
        return CL_ERR_NOT_SUPPORTED;
    // Bits round up to whole bytes: a 225-bit order gives (225 + 7) / 8 = 29.
    uint32_t order = ((uint32_t)EC_GROUP_order_bits(group) + 7) / 8;
    uint32_t field = EccFieldBytes(group);
    // ReadPoint copies coordinates without a capacity check of its own, so it relies on these
    // bounds: the key length is at most KEY_BLOB_ECC_MAX and the field is never longer than the
    // key.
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
    if (!n || n->tag != 0x02 || n->constructed || n->length == 0 || !n->data)
        return CL_ERR_BAD_DATA;
    return DerCopyMagnitude(n->data, n->length, field, capacity, length) ? CL_OK : CL_ERR_BAD_DATA;
}

// Writes straight into blob and may leave n filled when e is refused; the caller clears the record
// on failure. Elements after the second are not looked at.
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
    // The fields were copied out of the tree, so it can go on success and failure alike.
    DerFree(&seq);
    return rc;
}

static ClErrorCode ReadPoint(const uint8_t* key, uint32_t length, KeyType type, KeyBlob* blob)
{
    uint32_t keyBytes = 0, fieldBytes = 0, coord;
    if (KeyCurveLengths(type, &keyBytes, &fieldBytes) != CL_OK)
        return CL_ERR_BAD_DATA;
    // The length alone tells the two coordinate forms apart. With a 28-byte field and a 29-byte
    // key, 57 bytes mean coord 28 and 59 mean coord 29; where both lengths are equal, as for SM2,
    // the first test takes it.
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
    // Right-aligns a short coordinate: keyBytes 29 and coord 28 give at = 1, and byte 0 keeps the
    // zero the caller's memset put there. As coord never exceeds keyBytes, skip stays 0.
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
    // Needed before the readers run, since they write only the bytes the key supplies and count on
    // zeros elsewhere.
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
    // Points on other curves with 32-byte coordinates have this same shape and are taken for SM2
    // here; a caller that knows the curve must use the typed form.
    if (length == 65 && key[0] == 0x04)
        return PublicDerToKeyBlobTyped(key, length, KEY_TYPE_SM2, keyBlob);
    // The TLV has to fill the input exactly, so bytes after the SEQUENCE make it fail.
    if (key[0] == 0x30 && DerGetTlvSize(key, length, NULL) == length)
        return PublicDerToKeyBlobTyped(key, length, KEY_TYPE_RSA, keyBlob);
    memset(keyBlob, 0, sizeof *keyBlob);
    return CL_ERR_BAD_DATA;
}

/* ---- public keys ---- */

ClErrorCode AlgorithmIdToKeyType(const DerNode* algorithmId, KeyType* keyType)
{
    if (!keyType)
        return CL_ERR_INVALID_PARAM;
    // Results land in locals first, so *keyType keeps its old value on every failure.
    KeyType type = KEY_TYPE_NONE;
    HashId hash = HASH_ALG_NONE;
    ClErrorCode rc = DerReadAlgorithmId(algorithmId, &type, &hash);
    if (rc != CL_OK)
        return rc;
    /* ecPublicKey without a curve, or an OID of no key (a digest). */
    if (type == KEY_TYPE_NONE || type == KEY_TYPE_ECC_ANY)
        return CL_ERR_BAD_DATA;
    *keyType = type;
    return CL_OK;
}

/* The content of the SEQUENCE TLV at the start of buf, which must fit. */
static ClErrorCode SequenceContent(const uint8_t* buf, uint32_t length, const uint8_t** content,
                                   uint32_t* contentLength, uint32_t* tlvSize)
{
    uint16_t tag = 0;
    uint32_t len = 0;
    uint8_t header = 0;
    // A size of 0 stands for a TLV that cannot be measured, which also covers a null buf. The
    // header and content lengths must then add up to that same size before content is handed out.
    uint32_t size = buf ? DerGetTlvSize(buf, length, NULL) : 0;
    if (size == 0 || DerPeekHeader(buf, length, &tag, &len, &header) != CL_OK || tag != 0x30
        || (uint32_t)header + len != size)
        return CL_ERR_BAD_DATA;
    *content = buf + header;
    *contentLength = len;
    if (tlvSize)
        *tlvSize = size;
    return CL_OK;
}

ClErrorCode SpkiReadAlgorithm(const uint8_t* buf, uint32_t length, KeyType* keyType)
{
    if (!buf || !keyType)
        return CL_ERR_INVALID_PARAM;
    const uint8_t* content;
    uint32_t contentLength, size;
    if (SequenceContent(buf, length, &content, &contentLength, &size) != CL_OK)
        return CL_ERR_BAD_DATA;
    DerNode* alg = NULL;
    // Parses only the first size bytes: in an SPKI the BIT STRING follows the algorithm in the
    // same buffer and must stay out of this tree.
    if (DerParse(buf, size, &alg) != CL_OK)
        return CL_ERR_BAD_DATA;
    ClErrorCode rc = AlgorithmIdToKeyType(alg, keyType);
    DerFree(&alg);
    return rc;
}

// Bounds the BIT STRING content held on the stack. A 512-byte modulus with its sign byte and a
// 3-byte exponent needs 4 + (4 + 513) + (2 + 3) = 526 bytes.
#define SPKI_KEY_MAX 1024u

ClErrorCode SpkiDerToKeyBlob(const uint8_t* der, uint32_t length, KeyBlob* keyBlob)
{
    if (!der || !keyBlob || length == 0)
        return CL_ERR_INVALID_PARAM;
    memset(keyBlob, 0, sizeof *keyBlob);
    const uint8_t* p;
    uint32_t rest;
    KeyType type = KEY_TYPE_NONE;
    uint8_t key[SPKI_KEY_MAX];
    uint32_t keyLength = sizeof key;
    ClErrorCode rc = SequenceContent(der, length, &p, &rest, NULL);
    // Takes p and rest by value, so both still stand at the algorithm afterwards; DerSkipTlv below
    // is what moves them on to the BIT STRING.
    if (rc == CL_OK)
        rc = SpkiReadAlgorithm(p, rest, &type);
    if (rc == CL_OK)
        rc = DerSkipTlv(&p, &rest, 0x30);
    if (rc == CL_OK && rest == 0)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK)
        rc = DerReadBitString(p, rest, key, &keyLength);
    // The small buffer is the local one, not the caller's, so an oversized key is reported as bad
    // input.
    if (rc == CL_ERR_BUFFER_TOO_SMALL)
        rc = CL_ERR_BAD_DATA;
    // An empty key is caught here because the typed reader would call it CL_ERR_INVALID_PARAM,
    // blaming the caller's arguments for malformed data.
    if (rc == CL_OK)
        rc = keyLength ? PublicDerToKeyBlobTyped(key, keyLength, type, keyBlob) : CL_ERR_BAD_DATA;
    if (rc != CL_OK)
        memset(keyBlob, 0, sizeof *keyBlob);
    return rc;
}

ClErrorCode KeyBlobToPublicDer(const KeyBlob* keyBlob, uint8_t* out, uint32_t* outLength)
{
    if (!keyBlob || !outLength)
        return CL_ERR_INVALID_PARAM;
    KeyType type = keyBlob->keyType;
    if (type != KEY_TYPE_RSA && type != KEY_TYPE_SM2 && !(type & KEY_TYPE_ECC_FLAG))
        return CL_ERR_NOT_SUPPORTED;
    if (type == KEY_TYPE_SM2 && keyBlob->keyLength != KEY_BLOB_SM2_BYTES)
        return CL_ERR_INVALID_PARAM;
    /* The tree form checks the lengths against the view and the curve and
     * writes field-length coordinates. */
    DerNode* node = NULL;
    ClErrorCode rc = DerNewPublicKey(keyBlob, &node);
    if (rc != CL_OK)
        return rc;
    if (type == KEY_TYPE_RSA) {
        // Enough for the largest record: two 512-byte values with sign bytes encode to 4 + 2 * (4
        // + 513) = 1038 bytes.
        uint8_t work[2048];
        uint32_t size = sizeof work;
        rc = DerEncode(node, work, &size);
        if (rc == CL_OK)
            rc = MemCopyOut(work, size, out, outLength);
    } else if (node->tag != 0x03 || node->length < 2 || !node->data) {
        rc = CL_ERR_BAD_DATA;
    } else {
        /* The BIT STRING's bytes after its unused-bits byte. */
        rc = MemCopyOut(node->data + 1, node->length - 1, out, outLength);
    }
    DerFree(&node);
    return rc;
}

/* ---- private keys ---- */

ClErrorCode KeyBlobToPrivateDer(const KeyBlob* keyBlob, uint8_t* out, uint32_t* outLength)
{
    if (!keyBlob || !outLength)
        return CL_ERR_INVALID_PARAM;
    const uint32_t kl = keyBlob->keyLength;
    if (keyBlob->keyType == KEY_TYPE_SM2) {
        if (kl != KEY_BLOB_SM2_BYTES)
            return CL_ERR_INVALID_PARAM;
        // An INTEGER of 32 value bytes takes at most 35: tag, length, sign byte and value.
        uint8_t work[40];
        uint32_t size = DerWriteTlv(0x02, keyBlob->sm2.d, kl, work, sizeof work);
        ClErrorCode rc = size ? MemCopyOut(work, size, out, outLength) : CL_ERR_BAD_DATA;
        // work holds the private d, so it is wiped whether or not the copy succeeded.
        MemWipe(work, sizeof work);
        return rc;
    }
    if (keyBlob->keyType != KEY_TYPE_RSA)
        return CL_ERR_NOT_SUPPORTED;
    return RsaKeyToPrivateDer(keyBlob, out, outLength);
}

/* The next INTEGER right-aligned into a zero-filled field of width bytes. */
static ClErrorCode ReadAligned(const uint8_t** p, uint32_t* rest, uint8_t* field, uint32_t capacity,
                               uint32_t width)
{
    // A value wider than its field is a malformed key; passing the buffer error on would suggest
    // that the caller's own buffer was short.
    ClErrorCode rc = DerReadAligned(p, rest, field, capacity, width);
    return rc == CL_ERR_BUFFER_TOO_SMALL ? CL_ERR_BAD_DATA : rc;
}

static ClErrorCode ReadRsaPrivate(const uint8_t* p, uint32_t rest, KeyBlob* kb)
{
    uint8_t version[4];
    uint32_t n = sizeof version;
    KeyBlobRsa* r = &kb->rsa;
    // DerReadUInteger drops every leading zero, so version 0 (02 01 00) comes back with n = 0 and
    // any other version with n of at least 1.
    ClErrorCode rc = DerReadUInteger(&p, &rest, version, &n);
    /* Version 0 is the two-prime key; 1 adds primes this record cannot hold. */
    if (rc != CL_OK || n != 0)
        return CL_ERR_BAD_DATA;
    n = KEY_BLOB_RSA_MAX;
    rc = DerReadUInteger(&p, &rest, r->n, &n);
    // A one-byte modulus would make the half width kl / 2 zero, leaving no room for the primes.
    if (rc != CL_OK || n < 2)
        return CL_ERR_BAD_DATA;
    kb->keyLength = n;
    n = KEY_BLOB_RSA_MAX;
    rc = DerReadUInteger(&p, &rest, r->e, &n);
    if (rc != CL_OK || n == 0)
        return CL_ERR_BAD_DATA;
    r->exponentLength = n;
    // The modulus has to be read first because its length sets all later widths: 256 bytes give a
    // 256-byte d and 128 bytes for each of the five halves.
    const uint32_t kl = kb->keyLength;
    rc = ReadAligned(&p, &rest, r->d, KEY_BLOB_RSA_MAX, kl);
    // Listed in the order the INTEGERs follow d in the structure; reordering would load values
    // into the wrong fields without an error.
    uint8_t* halves[] = { r->p, r->q, r->dP, r->dQ, r->qInv };
    for (size_t i = 0; i < 5 && rc == CL_OK; i++)
        rc = ReadAligned(&p, &rest, halves[i], KEY_BLOB_RSA_HALF_MAX, kl / 2);
    if (rc == CL_OK)
        kb->keyType = KEY_TYPE_RSA;
    return rc;
}

ClErrorCode PrivateDerToKeyBlob(const uint8_t* der, uint32_t length, KeyBlob* keyBlob)
{
    if (!der || !keyBlob || length == 0)
        return CL_ERR_INVALID_PARAM;
    uint16_t tag = 0;
    uint32_t contentLength = 0;
    uint8_t header = 0;
    uint32_t size = DerGetTlvSize(der, length, NULL);
    ClErrorCode rc = CL_OK;
    if (size == 0 || DerPeekHeader(der, length, &tag, &contentLength, &header) != CL_OK
        || (uint32_t)header + contentLength != size)
        rc = CL_ERR_BAD_DATA;
    // RSA values are gathered here and copied over only once all of them have parsed. The whole
    // rsa part is copied, so its unused tails become zero too.
    KeyBlob work;
    memset(&work, 0, sizeof work);
    if (rc == CL_OK && tag == 0x30) {
        rc = ReadRsaPrivate(der + header, contentLength, &work);
        if (rc == CL_OK) {
            keyBlob->keyType = work.keyType;
            keyBlob->keyLength = work.keyLength;
            memcpy(&keyBlob->rsa, &work.rsa, sizeof work.rsa);
        }
    } else if (rc == CL_OK && tag == 0x02) {
        const uint8_t* v = der + header;
        uint32_t n = contentLength;
        // Drops the sign byte: content of 33 bytes starting with 00 becomes 32. The n > 1 test
        // keeps a lone 00 as a one-byte value.
        if (n > 1 && v[0] == 0) {
            v++;
            n--;
        }
        if (n == 0 || n > KEY_BLOB_SM2_BYTES) {
            rc = CL_ERR_BAD_DATA;
        } else {
            keyBlob->keyType = KEY_TYPE_SM2;
            keyBlob->keyLength = KEY_BLOB_SM2_BYTES;
            // Clearing d first supplies the leading zeros: a 31-byte value is copied to d[1] and
            // d[0] stays 0.
            memset(keyBlob->sm2.d, 0, sizeof keyBlob->sm2.d);
            memcpy(keyBlob->sm2.d + (KEY_BLOB_SM2_BYTES - n), v, n);
        }
    } else if (rc == CL_OK) {
        rc = CL_ERR_BAD_DATA;
    }
    // Runs on every path past the argument checks, as work may hold private values even when a
    // later INTEGER failed.
    MemWipe(&work, sizeof work);
    if (rc != CL_OK)
        MemWipe(keyBlob, sizeof *keyBlob);
    return rc;
}
