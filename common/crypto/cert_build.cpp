/*
 * Builds certificate parts as DER trees, which the caller encodes. CertNewSpki has to run before
 * CertNewExtensions, since it computes the key identifier that the second extension carries.
 * CertNewCertificate comes last and joins the tbsCertificate with its signature. Steps are chained
 * on r, so the first error skips the rest and the partial tree is freed.
 */
#include "common/crypto/cert_build.h"

#include <string.h>

#include "common/base/memory.h"
#include "common/crypto/hash.h"
#include "common/crypto/public_key_der.h"

namespace {

const uint16_t kTagSequence = 0x30;
const uint16_t kTagContext3 = 0xA3;

/* extnID with an OCTET STRING of value. */
ClErrorCode NewExtension(const char* oid, const uint8_t* value, uint32_t size, DerNode** out)
{
    DerNode* ext = nullptr;
    DerNode* node = nullptr;
    ClErrorCode r = DerNewSequence(&ext);
    if (r == 0)
        r = DerAppendMade(ext, DerNewOid(oid, &node), &node);
    // No critical BOOLEAN is added before the value, so the extension takes the default, not
    // critical.
    if (r == 0)
        r = DerAppendMade(ext, DerNewOctetString(value, size, &node), &node);
    if (r != 0) {
        DerFree(&ext);
        return r;
    }
    *out = ext;
    return 0;
}

}  // namespace

ClErrorCode CertNewSpki(const KeyBlob* key, DerNode** out, uint8_t* keyId)
{
    DerNode* spki = nullptr;
    DerNode* alg = nullptr;
    DerNode* bits = nullptr;
    uint8_t* encoded = nullptr;
    uint32_t encodedSize = 0;
    ClErrorCode r = DerNewKeyAlgorithmId(key->keyType, HASH_ALG_NONE, &alg);
    if (r == 0)
        r = DerNewPublicKey(key, &bits);
    // DerNewPublicKey may answer with a SEQUENCE instead of a finished BIT STRING; only the
    // SEQUENCE has to be encoded and wrapped here.
    if (r == 0 && bits->tag == kTagSequence) {
        /* RSAPublicKey: its DER goes into the BIT STRING. */
        r = DerEncode(bits, nullptr, &encodedSize);
        if (r == 0)
            r = MemAlloc(&encoded, nullptr, encodedSize);
        if (r == 0)
            r = DerEncode(bits, encoded, &encodedSize);
        DerFree(&bits);
        if (r == 0)
            r = DerNewBitString(encoded, encodedSize, &bits);
        MemFree(&encoded);
    }
    // The hash below skips one byte, so an empty node must stop here: length - 1 would wrap to
    // 0xFFFFFFFF.
    if (r == 0 && (bits->length < 1 || !bits->data))
        r = CL_ERR_BAD_DATA;
    if (r == 0 && HashData(HASH_ALG_SHA1, bits->data + 1, bits->length - 1, keyId) != 20)
        r = CL_ERR_FAILED;
    // The new node now holds both children; clearing the pointers keeps the frees below from
    // releasing them a second time.
    if (r == 0 && (r = DerNewNodeOfTwo(kTagSequence, alg, bits, &spki)) == 0)
        alg = bits = nullptr;
    DerFree(&alg);
    DerFree(&bits);
    if (r == 0)
        *out = spki;
    return r;
}

ClErrorCode CertNewExtensions(CertUsage usage, const uint8_t* keyId, DerNode** out)
{
    // A ready-made BIT STRING: tag 03, length 2, 4 unused bits, then the flags from the top bit
    // down. 0xC0 sets bits 0 and 1, 0x30 sets bits 2 and 3, 0xF0 all four.
    const uint8_t usageBits[4] = {0x03, 0x02, 0x04,
                                  (uint8_t)(usage == CERT_USAGE_ENCRYPT ? 0x30 : usage == CERT_USAGE_SIGN ? 0xC0
                                                                                                          : 0xF0)};
    // 04 14 is the header of an OCTET STRING of 20 bytes, so the whole value is 2 + 20 = 22 bytes.
    uint8_t id[22] = {0x04, 0x14};
    memcpy(id + 2, keyId, 20);
    DerNode* exts = nullptr;
    DerNode* node = nullptr;
    ClErrorCode r = DerNewSequence(&exts);
    if (r == 0)
        r = DerAppendMade(exts, NewExtension("2.5.29.15", usageBits, sizeof(usageBits), &node), &node);
    if (r == 0)
        r = DerAppendMade(exts, NewExtension("2.5.29.14", id, sizeof(id), &node), &node);
    if (r == 0)
        r = DerWrap(kTagContext3, &exts);
    if (r != 0) {
        DerFree(&exts);
        return r;
    }
    *out = exts;
    return 0;
}

ClErrorCode CertNewCertificate(DerNode** tbs, const char* sigOid, const uint8_t* sig, uint32_t sigSize,
                               DerNode** out)
{
    DerNode* cert = nullptr;
    DerNode* node = nullptr;
    ClErrorCode r = DerNewSequence(&cert);
    // The caller's pointer is cleared only after a successful append: before that the caller still
    // owns the tree, afterwards freeing cert covers it.
    if (r == 0 && (r = DerAppendChild(cert, *tbs)) == 0)
        *tbs = nullptr;
    if (r == 0)
        r = DerAppendMade(cert, DerNewAlgorithmId(sigOid, nullptr, &node), &node);
    if (r == 0)
        r = DerAppendMade(cert, DerNewBitString(sig, sigSize, &node), &node);
    if (r != 0) {
        DerFree(&cert);
        return r;
    }
    *out = cert;
    return 0;
}
