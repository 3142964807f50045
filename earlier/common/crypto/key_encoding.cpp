/*
 * Converts RSA and SM2 keys between DER bytes and the flat record. The readers walk a pointer and
 * a count of remaining bytes that move together, and a key is accepted only when the elements fill
 * their container. SpkiDerToKeyBlob strips the wrapper and hands the inner bytes to
 * PublicDerToKeyBlob, which tells the two key types apart by the leading byte and passes a
 * SEQUENCE to RsaPublicDerToKeyBlob. The public writer builds its result in a local buffer first,
 * so that the size-query rule is applied in one place.
 */
#include "common/crypto/key_encoding.h"

#include <string.h>
#include "common/base/bytes.h"
#include "common/crypto/der_magnitude.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/oid.h"
#include "common/crypto/public_key_der.h"
#include "common/crypto/rsa_key_der.h"

namespace {

/* The element at *p (within *rest) when its tag is tag: its content, and
 * *p moved past it. */
bool TakeTlv(const uint8_t** p, uint32_t* rest, uint16_t tag, const uint8_t** content, uint32_t* length)
{
    uint16_t t = 0;
    uint8_t header = 0;
    // The empty case is refused before the header is looked at. *p and *rest move only on success,
    // so a wrong tag leaves the cursor where it was.
    if (*rest == 0 || DerPeekHeader(*p, *rest, &t, length, &header) != CL_OK || t != tag)
        return false;
    *content = *p + header;
    *p += header + *length;
    *rest -= header + *length;
    return true;
}

/* An unsigned INTEGER's magnitude without one leading zero byte: neither
 * empty nor negative, at most capacity bytes. */
bool TakeUnsigned(const uint8_t** p, uint32_t* rest, uint8_t* field, uint32_t capacity, uint32_t* length)
{
    const uint8_t* v;
    uint32_t n;
    // The cursor has already passed the element when its magnitude is refused, so callers must
    // stop at the first failure.
    return TakeTlv(p, rest, 0x02, &v, &n) && DerCopyMagnitude(v, n, field, capacity, length);
}

}  // namespace

ClErrorCode RsaPublicDerToKeyBlob(const uint8_t* key, uint32_t length, uint32_t minModulusContent,
                                  KeyBlob* keyBlob)
{
    const uint8_t* p = key;
    uint32_t rest = length;
    const uint8_t* seq;
    uint32_t seqLength = 0, nLength = 0, eLength = 0;
    if (!key || !keyBlob)
        return CL_ERR_INVALID_PARAM;
    memset(keyBlob, 0, sizeof *keyBlob);
    // The zero remainder is what refuses bytes after the SEQUENCE.
    bool ok = TakeTlv(&p, &rest, 0x30, &seq, &seqLength) && rest == 0;
    if (ok) {
        uint16_t t = 0;
        uint32_t nContent = 0;
        // Peeks at the first header without moving seq; its tag is checked by TakeUnsigned below.
        // The count includes a sign byte: a 256-byte modulus with its top bit set has 257 content
        // bytes.
        ok = DerPeekHeader(seq, seqLength, &t, &nContent, NULL) == CL_OK && nContent >= minModulusContent;
    }
    // n must be read before e, as the elements come in that order; a third element would leave
    // seqLength above 0.
    ok = ok && TakeUnsigned(&seq, &seqLength, keyBlob->rsa.n, KEY_BLOB_RSA_MAX, &nLength)
         && TakeUnsigned(&seq, &seqLength, keyBlob->rsa.e, KEY_BLOB_RSA_MAX, &eLength) && seqLength == 0;
    // n may already be in the record when e is refused, so it is cleared again.
    if (!ok) {
        memset(keyBlob, 0, sizeof *keyBlob);
        return CL_ERR_BAD_DATA;
    }
    keyBlob->keyType = KEY_TYPE_RSA;
    keyBlob->keyLength = nLength;
    keyBlob->rsa.exponentLength = eLength;
    return CL_OK;
}

ClErrorCode PublicDerToKeyBlob(const uint8_t* key, uint32_t length, KeyBlob* keyBlob)
{
    if (!key || !keyBlob)
        return CL_ERR_INVALID_PARAM;
    memset(keyBlob, 0, sizeof *keyBlob);
    // 1 + 2 x 32 = 65 bytes. Both conditions are needed: a 65-byte input that starts with 0x30
    // still goes to the RSA reader.
    if (length == 1 + 2 * KEY_BLOB_SM2_BYTES && key[0] == 0x04) {
        keyBlob->keyType = KEY_TYPE_SM2;
        keyBlob->keyLength = KEY_BLOB_SM2_BYTES;
        memcpy(keyBlob->sm2.x, key + 1, KEY_BLOB_SM2_BYTES);
        memcpy(keyBlob->sm2.y, key + 1 + KEY_BLOB_SM2_BYTES, KEY_BLOB_SM2_BYTES);
        return CL_OK;
    }
    // The minimum of 1 puts no real floor under the modulus size, since empty INTEGERs are refused
    // anyway.
    if (length > 0 && key[0] == 0x30)
        return RsaPublicDerToKeyBlob(key, length, 1, keyBlob);
    return CL_ERR_BAD_DATA;
}

ClErrorCode SpkiDerToKeyBlob(const uint8_t* der, uint32_t length, KeyBlob* keyBlob)
{
    const uint8_t* p = der;
    uint32_t rest = length;
    const uint8_t *seq, *bits;
    uint32_t seqLength = 0, bitsLength = 0;
    if (!der || !keyBlob)
        return CL_ERR_INVALID_PARAM;
    memset(keyBlob, 0, sizeof *keyBlob);
    // seq becomes the cursor inside the outer SEQUENCE. The key type comes from the key bytes, not
    // from the algorithm stepped over here. Two bytes are the least a BIT STRING may hold: the
    // unused-bits count, which must be 0, and one byte of key.
    if (!TakeTlv(&p, &rest, 0x30, &seq, &seqLength) || DerSkipTlv(&seq, &seqLength, 0x30) != CL_OK
        || !TakeTlv(&seq, &seqLength, 0x03, &bits, &bitsLength) || bitsLength < 2 || bits[0] != 0)
        return CL_ERR_BAD_DATA;
    ClErrorCode rc = PublicDerToKeyBlob(bits + 1, bitsLength - 1, keyBlob);
    return rc == CL_OK ? CL_OK : CL_ERR_BAD_DATA;
}

ClErrorCode AttrSetToKeyBlob(const DerNode* node, KeyBlob* keyBlob)
{
    char oid[OID_TEXT_SIZE];
    if (!node || !keyBlob)
        return CL_ERR_INVALID_PARAM;
    memset(keyBlob, 0, sizeof *keyBlob);
    if (node->tag != 0xA0)
        return CL_ERR_BAD_DATA;
    for (const DerNode* attr = node->firstChild; attr; attr = attr->next) {
        uint32_t n = DerChildCount(attr);
        // At least two children are required before type->next is followed, so values below is not
        // null.
        if (attr->tag != 0x30 || n < 2)
            return CL_ERR_BAD_DATA;
        if (n > 2)
            return CL_ERR_BUFFER_TOO_SMALL;
        const DerNode* type = attr->firstChild;
        const DerNode* values = type->next;
        if (type->tag != 0x06 || values->tag != 0x31)
            return CL_ERR_BAD_DATA;
        ClErrorCode rc = OidFromNode(type, oid, sizeof oid);
        if (rc == CL_ERR_BUFFER_TOO_SMALL)
            continue; /* longer than the OID looked for */
        if (rc != CL_OK)
            return CL_ERR_BAD_DATA;
        if (strcmp(oid, "1.2.840.113549.1.9.7") != 0)
            continue;
        if (!values->firstChild)
            return CL_ERR_BAD_DATA;
        // The first match decides, even when its key is refused; later attributes are not looked
        // at.
        return SpkiToKeyBlob(values->firstChild, keyBlob);
    }
    // Success here means only that nothing was malformed: keyType is still KEY_TYPE_NONE, and
    // callers must look at it to learn whether a key was found.
    return CL_OK;
}

ClErrorCode KeyBlobToPublicDer(const KeyBlob* keyBlob, uint8_t* out, uint32_t* outLength)
{
    if (!keyBlob || !outLength)
        return CL_ERR_INVALID_PARAM;
    if (keyBlob->keyType != KEY_TYPE_RSA) {
        /* 32 bytes a coordinate whatever keyLength says: the fields hold no more. */
        uint8_t point[1 + 2 * KEY_BLOB_SM2_BYTES];
        point[0] = 0x04;
        memcpy(point + 1, keyBlob->sm2.x, KEY_BLOB_SM2_BYTES);
        memcpy(point + 1 + KEY_BLOB_SM2_BYTES, keyBlob->sm2.y, KEY_BLOB_SM2_BYTES);
        return MemCopyOut(point, sizeof point, out, outLength);
    }
    DerNode* node = NULL;
    ClErrorCode rc = DerNewPublicKey(keyBlob, &node);
    if (rc != CL_OK)
        return rc;
    // Ample: n and e of 256 bytes take at most 4 + 257 each with header and sign byte, 526 bytes
    // with the SEQUENCE header.
    uint8_t work[2048];
    uint32_t size = sizeof work;
    rc = DerEncode(node, work, &size);
    if (rc == CL_OK)
        rc = MemCopyOut(work, size, out, outLength);
    // Reached after an encoding or copying failure too, so the tree is released on both outcomes.
    DerFree(&node);
    return rc;
}

ClErrorCode KeyBlobToPrivateDer(const KeyBlob* keyBlob, uint8_t* out, uint32_t* outLength)
{
    if (!keyBlob || !outLength)
        return CL_ERR_INVALID_PARAM;
    if (keyBlob->keyType != KEY_TYPE_RSA)
        return CL_ERR_NOT_SUPPORTED;
    return RsaKeyToPrivateDer(keyBlob, out, outLength);
}

namespace {

/* The next INTEGER without its leading zero bytes right-aligned to width
 * bytes at the start of a zero-filled field of capacity bytes. A value
 * longer than the field: CL_ERR_BUFFER_TOO_SMALL; longer than width (it
 * would spill into the field before): CL_ERR_BAD_DATA. */
ClErrorCode ReadAligned(const uint8_t** p, uint32_t* rest, uint8_t* field, uint32_t capacity, uint32_t width)
{
    ClErrorCode rc = DerReadAligned(p, rest, field, capacity, width);
    // Keeps "too small" apart, since it tells the caller the value exceeds the record; other
    // failures become CL_ERR_BAD_DATA.
    return rc != CL_OK && rc != CL_ERR_BUFFER_TOO_SMALL ? CL_ERR_BAD_DATA : rc;
}

// Reads the content of the SEQUENCE in its fixed order into kb, which must come zeroed. On failure
// kb may be partly filled with secrets, and the caller wipes it.
ClErrorCode ReadRsaPrivate(const uint8_t* p, uint32_t rest, KeyBlob* kb)
{
    uint8_t version[4];
    uint32_t n = sizeof version;
    KeyBlobRsa* r = &kb->rsa;
    /* Version 0 is the two-prime key; 1 adds primes this record cannot hold. */
    if (DerReadUInteger(&p, &rest, version, &n) != CL_OK || n != 0)
        return CL_ERR_BAD_DATA;
    n = KEY_BLOB_RSA_MAX;
    ClErrorCode rc = DerReadUInteger(&p, &rest, r->n, &n);
    // A one-byte modulus would give the CRT values a width of 1 / 2 = 0 bytes.
    if (rc == CL_OK && n < 2)
        rc = CL_ERR_BAD_DATA;
    if (rc != CL_OK)
        return rc == CL_ERR_BUFFER_TOO_SMALL ? rc : CL_ERR_BAD_DATA;
    const uint32_t kl = n;
    kb->keyLength = kl;
    n = KEY_BLOB_RSA_MAX;
    rc = DerReadUInteger(&p, &rest, r->e, &n);
    if (rc == CL_OK && n == 0)
        rc = CL_ERR_BAD_DATA;
    if (rc != CL_OK)
        return rc == CL_ERR_BUFFER_TOO_SMALL ? rc : CL_ERR_BAD_DATA;
    r->exponentLength = n;
    // The modulus length fixes the widths that follow: with kl 256, a d of 255 bytes lands at d[1]
    // behind a zero byte, and the CRT values get 128 bytes each.
    rc = ReadAligned(&p, &rest, r->d, KEY_BLOB_RSA_MAX, kl);
    uint8_t* halves[] = { r->p, r->q, r->dP, r->dQ, r->qInv };
    // After the first failure the remaining turns do nothing, so rc keeps the code of the value
    // that failed.
    for (uint8_t* h : halves)
        if (rc == CL_OK)
            rc = ReadAligned(&p, &rest, h, KEY_BLOB_RSA_HALF_MAX, kl / 2);
    if (rc == CL_OK && rest != 0)
        rc = CL_ERR_BAD_DATA; /* nothing may follow qInv */
    if (rc == CL_OK)
        kb->keyType = KEY_TYPE_RSA;
    return rc;
}

}  // namespace

ClErrorCode PrivateDerToKeyBlob(const uint8_t* der, uint32_t length, KeyBlob* keyBlob)
{
    // Length 0 must be refused here because der[0] is read below.
    if (!der || !keyBlob || length == 0)
        return CL_ERR_INVALID_PARAM;
    const uint8_t* p = der;
    uint32_t rest = length;
    const uint8_t* content = NULL;
    uint32_t contentLength = 0;
    ClErrorCode rc = CL_ERR_BAD_DATA;
    // Using the input's own first byte as the expected tag makes TakeTlv test only that one
    // element fills the input; the branches then choose by tag.
    const uint16_t tag = der[0];
    if (!TakeTlv(&p, &rest, tag, &content, &contentLength) || rest != 0) {
        /* not one whole element */
    } else if (tag == 0x30) {
        // Parsed into a scratch record, so the caller's record is replaced only by a complete key.
        KeyBlob work;
        memset(&work, 0, sizeof work);
        rc = ReadRsaPrivate(content, contentLength, &work);
        if (rc == CL_OK)
            memcpy(keyBlob, &work, sizeof work);
        MemWipe(&work, sizeof work);
    } else if (tag == 0x02) {
        // A 32-byte d with its top bit set arrives as 33 bytes, 00 first. A lone 00 is kept, so
        // the value zero still has one byte.
        if (contentLength > 1 && content[0] == 0) {
            content++;
            contentLength--;
        }
        if (contentLength > 0 && contentLength <= KEY_BLOB_SM2_BYTES) {
            keyBlob->keyType = KEY_TYPE_SM2;
            keyBlob->keyLength = KEY_BLOB_SM2_BYTES;
            // Without this, a shorter d would keep old bytes in front: 31 bytes are copied to d +
            // 1, and d[0] must be 0.
            memset(keyBlob->sm2.d, 0, KEY_BLOB_SM2_BYTES);
            memcpy(keyBlob->sm2.d + (KEY_BLOB_SM2_BYTES - contentLength), content, contentLength);
            rc = CL_OK;
        }
    }
    // This also removes a point the caller had placed in the record.
    if (rc != CL_OK)
        MemWipe(keyBlob, sizeof *keyBlob);
    return rc;
}
