/*
 * Turns the RSA view of a KeyBlob into DER, either as a node tree of n and e for the caller to
 * keep, or as the flat bytes of a private key put together on the stack. Both check the record's
 * lengths against KEY_BLOB_RSA_MAX first, because those lengths decide how far the fields are
 * read.
 */
#include "common/crypto/rsa_key_der.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/der_tlv.h"

ClErrorCode DerNewRsaPublicKey(const KeyBlob* kb, DerNode** out)
{
    DerNode *n = NULL, *e = NULL;
    ClErrorCode rc;
    if (kb->keyLength == 0 || kb->keyLength > KEY_BLOB_RSA_MAX || kb->rsa.exponentLength == 0
        || kb->rsa.exponentLength > KEY_BLOB_RSA_MAX)
        return CL_ERR_INVALID_PARAM;
    rc = DerNewInteger(kb->rsa.n, kb->keyLength, &n);
    if (rc == CL_OK)
        rc = DerNewInteger(kb->rsa.e, kb->rsa.exponentLength, &e);
    if (rc == CL_OK)
        rc = DerNewNodeOfTwo(0x30, n, e, out);
    // On success the new sequence holds n and e, so they are freed only on failure; either may
    // still be null here.
    if (rc != CL_OK) {
        DerFree(&n);
        DerFree(&e);
    }
    return rc;
}

ClErrorCode RsaKeyToPrivateDer(const KeyBlob* kb, uint8_t* out, uint32_t* outLength)
{
    const KeyBlobRsa* r = &kb->rsa;
    const uint32_t kl = kb->keyLength;
    if (kl < 2 || kl > KEY_BLOB_RSA_MAX || r->exponentLength == 0 || r->exponentLength > KEY_BLOB_RSA_MAX)
        return CL_ERR_INVALID_PARAM;
    const uint32_t half = kl / 2;
    const struct {
        const uint8_t* v;
        uint32_t n;
    } parts[] = { { r->n, kl }, { r->e, r->exponentLength }, { r->d, kl }, { r->p, half }, { r->q, half },
                  { r->dP, half }, { r->dQ, half }, { r->qInv, half } };
    static const uint8_t kVersion[] = { 0x02, 0x01, 0x00 };
    /* Three parts of at most KEY_BLOB_RSA_MAX bytes and five of half that,
     * each with up to four header bytes and a 00: room for the largest. */
    uint8_t content[8 * KEY_BLOB_RSA_MAX], work[8 * KEY_BLOB_RSA_MAX];
    uint32_t at = sizeof kVersion;
    ClErrorCode rc = CL_OK;
    memcpy(content, kVersion, sizeof kVersion);
    for (const auto& part : parts) {
        uint32_t n = DerWriteTlv(0x02, part.v, part.n, content + at, sizeof content - at);
        // Leaves the loop instead of returning, so that the wipes below still clear the private
        // parts already written.
        if (n == 0) {
            rc = CL_ERR_BAD_DATA;
            break;
        }
        at += n;
    }
    // The outer header states the content's total length, so the parts are gathered first and
    // wrapped in a second buffer.
    uint32_t size = rc == CL_OK ? DerWriteTlv(0x30, content, at, work, sizeof work) : 0;
    if (rc == CL_OK)
        rc = size ? MemCopyOut(work, size, out, outLength) : CL_ERR_BAD_DATA;
    MemWipe(content, sizeof content);
    MemWipe(work, sizeof work);
    return rc;
}
