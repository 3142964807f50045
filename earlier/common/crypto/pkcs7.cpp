/*
 * Builds PKCS#7 messages as DER trees and reads them back by the position of each child. The
 * builders append parts in order, stop at the first error and pass the finished tree to
 * EncodeToBlock, which makes the caller's block. The readers parse into a tree, check its shape
 * and copy the results out before freeing it, because their node pointers lead into that tree.
 * Ownership of nodes moves into the parent as they are appended, so the cleanup at the end of a
 * function releases just what was not handed over.
 */
#include "common/crypto/pkcs7.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/cert_parse.h"
#include "common/crypto/der_whole.h"
#include "common/crypto/oid.h"
#include "common/crypto/pkcs7_key_record.h"
#include "common/crypto/sig_encoding.h"

namespace {

const char kOidData[] = "1.2.840.113549.1.7.1";
const char kOidSignedData[] = "1.2.840.113549.1.7.2";
// This pair replaces the two above when the hash is SM3; the key type plays no part in that
// choice. The reader accepts either pair.
const char kOidSm2Data[] = "1.2.156.10197.6.1.4.2.1";
const char kOidSm2SignedData[] = "1.2.156.10197.6.1.4.2.2";

/* The content of 1.2.840.113549.1.7.n without its last byte n. */
const uint8_t kTypePrefix[8] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07};
const uint32_t kTypeCount = 6;
const uint32_t kOidTextSize = 64;

const uint16_t kTagInteger = 0x02;
const uint16_t kTagOctetString = 0x04;
const uint16_t kTagOid = 0x06;
const uint16_t kTagSequence = 0x30;
const uint16_t kTagSet = 0x31;
const uint16_t kTagContext0 = 0xA0;

bool OidIs(const DerNode* node, const char* text)
{
    // The tag is tested first, so only an OID node is converted to text. A node that OidFromNode
    // cannot convert within 64 characters counts as no match, not as an error.
    char found[kOidTextSize];
    return DerNodeIs(node, kTagOid) && OidFromNode(node, found, sizeof found) == CL_OK && strcmp(found, text) == 0;
}

// size must be the block's own size, as that many bytes are overwritten before the release. A null
// block skips the wipe.
void WipeFree(uint8_t** block, uint32_t size)
{
    if (*block)
        MemWipe(*block, size);
    MemFree(block);
}

/* The tree's DER in a new block. */
ClErrorCode EncodeToBlock(const DerNode* tree, uint8_t** out, uint32_t* outSize)
{
    // The first DerEncode has no buffer and only yields the size; the second fills a block of that
    // size. out and outSize are set only after both succeed, so a failure leaves them as they
    // were.
    uint32_t size = 0;
    ClErrorCode r = DerEncode(tree, nullptr, &size);
    uint8_t* block = nullptr;
    if (r == CL_OK)
        r = MemAlloc(&block, nullptr, size);
    if (r == CL_OK)
        r = DerEncode(tree, block, &size);
    if (r != CL_OK) {
        WipeFree(&block, size);
        return r;
    }
    *out = block;
    *outSize = size;
    return CL_OK;
}

/* Appends a new SEQUENCE or SET that build fills; released when build fails. */
template <typename Build>
ClErrorCode AppendBuilt(DerNode* parent, uint16_t tag, Build build)
{
    // Any tag other than SET makes a SEQUENCE. The node is filled before it joins the parent, so a
    // failing build never leaves a half-made child in the tree.
    DerNode* node = nullptr;
    ClErrorCode r = tag == kTagSet ? DerNewSet(&node) : DerNewSequence(&node);
    if (r == CL_OK)
        r = build(node);
    if (r == CL_OK)
        r = DerAppendMade(parent, CL_OK, &node);
    // This also runs after a successful append, so it relies on DerAppendMade having cleared node;
    // otherwise a child still in the tree would be freed.
    DerFree(&node);
    return r;
}

/* A new node holding a copy of der under [0]. */
ClErrorCode AppendExplicit(DerNode* parent, DerNode* node)
{
    // Takes over the node itself, with no copy made, and puts it under [0]. The pointer is passed
    // by value, so the caller's own variable keeps its old value and must not be freed or used
    // afterwards, whatever the result.
    ClErrorCode r = DerWrap(kTagContext0, &node);
    if (r != CL_OK) {
        DerFree(&node);
        return r;
    }
    return DerAppendMade(parent, CL_OK, &node);
}

}  // namespace

ClErrorCode Pkcs7ContentTypeFromOid(const DerNode* oidNode, Pkcs7ContentType* type)
{
    if (!oidNode || !type)
        return CL_ERR_INVALID_PARAM;
    // Eight prefix bytes plus one type byte make the nine. A last byte of 2 gives
    // PKCS7_SIGNED_DATA; 0 or 7 is refused. The length test comes first, so data[8] is never read
    // from a shorter OID.
    if (oidNode->tag != kTagOid || oidNode->length != 9 || !oidNode->data ||
        memcmp(oidNode->data, kTypePrefix, sizeof kTypePrefix) != 0 || oidNode->data[8] < 1 ||
        oidNode->data[8] > kTypeCount)
        return CL_ERR_BAD_DATA;
    *type = oidNode->data[8];
    return CL_OK;
}

ClErrorCode Pkcs7BuildData(const uint8_t* data, uint32_t dataSize, uint8_t** out, uint32_t* outSize)
{
    if (!data || dataSize == 0 || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    DerNode* root = nullptr;
    DerNode* node = nullptr;
    ClErrorCode r = DerNewSequence(&root);
    if (r == CL_OK)
        r = DerAppendMade(root, DerNewOid(kOidData, &node), &node);
    // AppendExplicit owns the octet string from here on, which is why only root is freed below.
    if (r == CL_OK && (r = DerNewOctetString(data, dataSize, &node)) == CL_OK)
        r = AppendExplicit(root, node);
    if (r == CL_OK)
        r = EncodeToBlock(root, out, outSize);
    DerFree(&root);
    return r;
}

ClErrorCode Pkcs7ParseData(const uint8_t* der, uint32_t derSize, uint8_t** out, uint32_t* outSize)
{
    if (!der || derSize == 0 || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    DerNode* root = nullptr;
    ClErrorCode r = DerParse(der, derSize, &root);
    if (r != CL_OK)
        return r;
    const DerNode* oid = DerChildAt(root, 0);
    const DerNode* inner = DerChildAt(root, 1);
    Pkcs7ContentType type = 0;
    // The order of the tests decides the error: shape first, then OID length, then type. Signed
    // data (last byte 2) passes the first two and ends as CL_ERR_FAILED, while the SM2 data OID
    // encodes to 10 bytes and so ends as CL_ERR_BAD_DATA.
    if (!DerNodeIs(root, kTagSequence) || !DerNodeIs(oid, kTagOid) || !DerNodeIs(inner, kTagContext0))
        r = CL_ERR_INVALID_PARAM;
    else if (oid->length != 9)
        r = CL_ERR_BAD_DATA;
    else if ((r = Pkcs7ContentTypeFromOid(oid, &type)) == CL_OK && type != PKCS7_DATA)
        r = CL_ERR_FAILED;
    const DerNode* octets = DerChildAt(inner, 0);
    if (r == CL_OK && !DerNodeIs(octets, kTagOctetString))
        r = CL_ERR_INVALID_PARAM;
    uint8_t* block = nullptr;
    // The content needs a block of its own because the octets belong to the tree, which is freed
    // below.
    if (r == CL_OK)
        r = MemAlloc(&block, octets->data, octets->length);
    if (r == CL_OK) {
        *out = block;
        *outSize = octets->length;
    }
    DerFree(&root);
    return r;
}

/* --- SignedData ----------------------------------------------------------- */

namespace {

// Makes one SignerInfo as a detached tree that the caller owns on success. Its children are
// version, issuer and serial, digest algorithm, encryption algorithm and signature, in the order
// Pkcs7ParseSignedData indexes them as 0 to 4.
ClErrorCode BuildSignerInfo(KeyType keyType, const CertInfo& cert, const char* digestOid, const uint8_t* signature,
                            uint32_t signatureSize, DerNode** out)
{
    if (keyType != KEY_TYPE_RSA && keyType != KEY_TYPE_SM2)
        return CL_ERR_NOT_FOUND;
    char encOid[kOidTextSize];
    // HASH_ALG_NONE asks for the OID of the key algorithm alone, since the digest has its own
    // field in the record.
    ClErrorCode r = SigAlgOid(keyType, HASH_ALG_NONE, encOid, sizeof encOid);
    uint8_t sigDer[PKCS7_SIGNATURE_MAX];
    uint32_t sigDerSize = sizeof sigDer;
    // Only SM2 signatures change form, from r || s to a DER SEQUENCE. This is done before any node
    // exists, so the early return below has nothing to release.
    if (r == CL_OK && keyType == KEY_TYPE_SM2)
        r = SigRawToDer(signature, signatureSize, sigDer, &sigDerSize);
    if (r != CL_OK)
        return r;
    DerNode* info = nullptr;
    DerNode* node = nullptr;
    r = DerNewSequence(&info);
    if (r == CL_OK)
        r = DerAppendMade(info, DerNewIntegerU32(1, &node), &node);
    // The issuer and serial in CertInfo are already DER, so they are parsed back into nodes
    // instead of being built anew.
    if (r == CL_OK)
        r = AppendBuilt(info, kTagSequence, [&](DerNode* iasn) {
            DerNode* part = nullptr;
            ClErrorCode rr = DerAppendMade(iasn, DerParse(cert.issuer, cert.issuerSize, &part), &part);
            if (rr == CL_OK)
                rr = DerAppendMade(iasn, DerParse(cert.serial, cert.serialSize, &part), &part);
            return rr;
        });
    if (r == CL_OK)
        r = DerAppendMade(info, DerNewAlgorithmId(digestOid, nullptr, &node), &node);
    if (r == CL_OK)
        r = DerAppendMade(info, DerNewAlgorithmId(encOid, nullptr, &node), &node);
    if (r == CL_OK)
        r = DerAppendMade(info,
                          keyType == KEY_TYPE_SM2 ? DerNewOctetString(sigDer, sigDerSize, &node)
                                                  : DerNewOctetString(signature, signatureSize, &node),
                          &node);
    if (r != CL_OK) {
        DerFree(&info);
        return r;
    }
    *out = info;
    return CL_OK;
}

}  // namespace

ClErrorCode Pkcs7BuildSignedData(KeyType keyType, HashId hashId, const uint8_t* data, uint32_t dataSize,
                                 const uint8_t* certDer, uint32_t certSize, const uint8_t* signature,
                                 uint32_t signatureSize, uint8_t** out, uint32_t* outSize)
{
    if (!certDer || certSize == 0 || certDer[0] != kTagSequence || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    // Both the pointer and the size must be set; a pointer with size 0 builds the message without
    // a signer. In that case keyType is never looked at.
    const bool withSigner = signature && signatureSize;
    const bool sm3 = hashId == HASH_ALG_SM3;
    CertInfo* cert = nullptr;
    ClErrorCode r = MemAlloc(&cert, nullptr, sizeof(CertInfo));
    if (r != CL_OK)
        return r;
    // The certificate is parsed even without a signer, so one that CertParse refuses ends the
    // build in both cases.
    r = CertParse(certDer, certSize, nullptr, 1, cert);
    char digestOid[kOidTextSize] = {0};
    // Here the key type is the empty one, which asks for the digest's OID alone.
    if (r == CL_OK && withSigner)
        r = SigAlgOid(KEY_TYPE_NONE, hashId, digestOid, sizeof digestOid);
    DerNode* signerInfo = nullptr;
    if (r == CL_OK && withSigner)
        r = BuildSignerInfo(keyType, *cert, digestOid, signature, signatureSize, &signerInfo);

    DerNode* sd = nullptr;
    DerNode* root = nullptr;
    DerNode* node = nullptr;
    if (r == CL_OK)
        r = DerNewSequence(&sd);
    if (r == CL_OK)
        r = DerAppendMade(sd, DerNewIntegerU32(1, &node), &node);
    // The SET is appended even when it stays empty, because the reader finds the later parts by
    // their position in the SEQUENCE.
    if (r == CL_OK)
        r = AppendBuilt(sd, kTagSet, [&](DerNode* set) {
            DerNode* alg = nullptr;
            return withSigner ? DerAppendMade(set, DerNewAlgorithmId(digestOid, nullptr, &alg), &alg) : CL_OK;
        });
    if (r == CL_OK)
        r = AppendBuilt(sd, kTagSequence, [&](DerNode* inner) {
            DerNode* part = nullptr;
            ClErrorCode rr = DerAppendMade(inner, DerNewOid(sm3 ? kOidSm2Data : kOidData, &part), &part);
            // Without data the content SEQUENCE holds its type OID only, which the reader takes as
            // detached content.
            if (rr == CL_OK && data && dataSize && (rr = DerNewOctetString(data, dataSize, &part)) == CL_OK)
                rr = AppendExplicit(inner, part);
            return rr;
        });
    if (r == CL_OK && (r = DerParse(certDer, certSize, &node)) == CL_OK)
        r = AppendExplicit(sd, node);
    // The lambda captures signerInfo by reference, so DerAppendMade works on the outer pointer and
    // the DerFree below does not release a node the tree now owns.
    if (r == CL_OK)
        r = AppendBuilt(sd, kTagSet, [&](DerNode* set) {
            return signerInfo ? DerAppendMade(set, CL_OK, &signerInfo) : CL_OK;
        });
    if (r == CL_OK && (r = DerNewSequence(&root)) == CL_OK)
        r = DerAppendMade(root, DerNewOid(sm3 ? kOidSm2SignedData : kOidSignedData, &node), &node);
    if (r == CL_OK) {
        r = AppendExplicit(root, sd);
        // AppendExplicit has consumed sd even if it failed. Without this reset the DerFree below
        // would release it a second time.
        sd = nullptr;
    }
    if (r == CL_OK)
        r = EncodeToBlock(root, out, outSize);
    DerFree(&signerInfo);
    DerFree(&sd);
    DerFree(&root);
    MemFree(&cert);
    return r;
}

ClErrorCode Pkcs7ParseSignedData(const uint8_t* der, uint32_t derSize, uint8_t* content, uint32_t* contentSize,
                                 uint8_t* certs, uint32_t* certsSize, uint32_t* certCount, KeyType* sigKeyType,
                                 HashId* sigHashId, uint8_t* signature, uint32_t* signatureSize)
{
    if (!der || derSize == 0 || !content || !contentSize || !certs || !certsSize || !certCount || !sigKeyType ||
        !sigHashId || !signature || !signatureSize)
        return CL_ERR_INVALID_PARAM;
    DerNode* root = nullptr;
    ClErrorCode r = DerParse(der, derSize, &root);
    uint32_t certTotal = 0, count = 0;
    uint8_t raw[PKCS7_SIGNATURE_MAX];
    const uint8_t* sigData = nullptr;
    uint32_t sigSize = 0;
    KeyType keyType = KEY_TYPE_NONE;
    HashId hashId = HASH_ALG_NONE;
    const DerNode* contentNode = nullptr;

    // These lookups run before any test, even after a failed parse, so they rely on DerChildAt
    // passing a null on from level to level. The shape is judged only in the checks that follow.
    const DerNode* wrapper = DerChildAt(root, 1);
    const DerNode* sd = DerChildAt(wrapper, 0);
    const DerNode* digests = DerChildAt(sd, 1);
    const DerNode* inner = DerChildAt(sd, 2);
    const DerNode* certNodes = DerChildAt(sd, 3);
    const DerNode* signers = DerChildAt(sd, 4);
    if (r == CL_OK &&
        (!DerNodeIs(root, kTagSequence) ||
         !(OidIs(DerChildAt(root, 0), kOidSignedData) || OidIs(DerChildAt(root, 0), kOidSm2SignedData)) ||
         !DerNodeIs(wrapper, kTagContext0) || !DerNodeIs(sd, kTagSequence) ||
         !DerNodeIs(DerChildAt(sd, 0), kTagInteger) || !DerNodeIs(digests, kTagSet) || !digests->firstChild ||
         !DerNodeIs(digests->firstChild, kTagSequence) || !DerNodeIs(inner, kTagSequence)))
        r = CL_ERR_INVALID_PARAM;
    // The first digest entry must be a known algorithm even if a signer follows; the signer's own
    // digest algorithm then replaces this value.
    if (r == CL_OK) {
        KeyType ignored = 0;
        r = OidToAlgorithm(DerChildAt(digests->firstChild, 0), &ignored, &hashId);
    }
    if (r == CL_OK) {
        const DerNode* wrapped = DerChildAt(inner, 1);
        if (!(OidIs(DerChildAt(inner, 0), kOidData) || OidIs(DerChildAt(inner, 0), kOidSm2Data)))
            r = CL_ERR_INVALID_PARAM;
        else if (wrapped) {
            contentNode = DerChildAt(wrapped, 0);
            if (!DerNodeIs(wrapped, kTagContext0) || !DerNodeIs(contentNode, kTagOctetString))
                r = CL_ERR_INVALID_PARAM;
        }
    }
    /* The certificates are required, and the signerInfos follow them
     * directly: this reader takes no CRLs. */
    if (r == CL_OK && (!DerNodeIs(certNodes, kTagContext0) || !DerNodeIs(signers, kTagSet)))
        r = CL_ERR_INVALID_PARAM;
    // certTotal never exceeds PKCS7_CERTS_MAX, so the subtraction cannot wrap. With 20000 bytes
    // counted, 480 remain and a certificate of 500 is refused.
    for (const DerNode* c = r == CL_OK ? certNodes->firstChild : nullptr; r == CL_OK && c; c = c->next) {
        const uint32_t size = DerHeaderSize(c) + c->length;
        if (c->tag != kTagSequence)
            r = CL_ERR_INVALID_PARAM;
        else if (size > PKCS7_CERTS_MAX - certTotal)
            r = CL_ERR_BAD_DATA;
        else {
            certTotal += size;
            ++count;
        }
    }
    bool hasSigner = false;
    // Only the first SignerInfo is read; further ones in the SET are ignored.
    if (r == CL_OK && DerNodeIs(signers->firstChild, kTagSequence)) {
        const DerNode* si = signers->firstChild;
        const DerNode* digestAlg = DerChildAt(si, 2);
        const DerNode* encAlg = DerChildAt(si, 3);
        const DerNode* encDigest = DerChildAt(si, 4);
        if (!DerNodeIs(DerChildAt(si, 0), kTagInteger) || !DerNodeIs(DerChildAt(si, 1), kTagSequence) ||
            !DerNodeIs(digestAlg, kTagSequence) || !DerNodeIs(encAlg, kTagSequence) ||
            !DerNodeIs(encDigest, kTagOctetString))
            r = CL_ERR_INVALID_PARAM;
        KeyType ignored = 0;
        HashId encHash = 0;
        if (r == CL_OK)
            r = OidToAlgorithm(DerChildAt(digestAlg, 0), &ignored, &hashId);
        // The hash this OID may imply goes to encHash and is dropped; the reported hash comes from
        // the digest algorithm.
        if (r == CL_OK)
            r = OidToAlgorithm(DerChildAt(encAlg, 0), &keyType, &encHash);
        // An SM2 signature is decoded into raw, while an RSA one is left in the tree and only
        // pointed to, so root must outlive the copy below.
        if (r == CL_OK && keyType == KEY_TYPE_SM2) {
            sigSize = sizeof raw;
            r = SigDerToSm2Raw(encDigest->data, encDigest->length, raw, &sigSize);
            sigData = raw;
        } else if (r == CL_OK) {
            if (encDigest->length > PKCS7_SIGNATURE_MAX)
                r = CL_ERR_BAD_DATA;
            sigData = encDigest->data;
            sigSize = encDigest->length;
        }
        hasSigner = r == CL_OK;
    } else if (r == CL_OK && (contentNode || signers->firstChild)) {
        /* No signer: only a certificates-only message, without content. */
        r = CL_ERR_INVALID_PARAM;
    }
    const uint32_t contentLength = contentNode ? contentNode->length : 0;
    // All three sizes are tested together, so one retry is enough. For needs of 100, 800 and 256
    // against buffers of 100, 500 and 256, the caller gets 100, 800 and 256 back.
    if (r == CL_OK && (*contentSize < contentLength || *certsSize < certTotal || *signatureSize < sigSize)) {
        *contentSize = contentLength;
        *certsSize = certTotal;
        *signatureSize = sigSize;
        r = CL_ERR_BUFFER_TOO_SMALL;
    }
    if (r == CL_OK) {
        uint32_t at = 0;
        // Each certificate is encoded right behind the previous one, with the remaining bytes as
        // its capacity. For 700 and 500 bytes the second starts at 700 with 500 left.
        for (const DerNode* c = certNodes->firstChild; r == CL_OK && c; c = c->next) {
            uint32_t size = certTotal - at;
            r = DerEncode(c, certs + at, &size);
            at += size;
        }
    }
    if (r == CL_OK) {
        // Detached content has no node at all, so the length must be tested before contentNode is
        // followed.
        if (contentLength)
            memcpy(content, contentNode->data, contentLength);
        if (sigSize)
            memcpy(signature, sigData, sigSize);
        *contentSize = contentLength;
        *certsSize = certTotal;
        *certCount = count;
        *sigKeyType = hasSigner ? keyType : KEY_TYPE_NONE;
        *sigHashId = hasSigner ? hashId : HASH_ALG_NONE;
        *signatureSize = sigSize;
    } else {
        // After a short buffer the sizes hold the needed values and must survive; any other error
        // clears them.
        if (r != CL_ERR_BUFFER_TOO_SMALL)
            *contentSize = *certsSize = *signatureSize = 0;
        *certCount = 0;
        *sigKeyType = KEY_TYPE_NONE;
        *sigHashId = HASH_ALG_NONE;
    }
    MemWipe(raw, sizeof raw);
    DerFree(&root);
    return r;
}

/* --- Wrapped keys --------------------------------------------------------- */

namespace {

ClErrorCode WrapSm2(const KeyBlob* wrapKey, const KeyBlob* keyToWrap, DerNode** out)
{
    if (keyToWrap->keyType == KEY_TYPE_RSA)
        return CL_ERR_INVALID_PARAM;
    const uint32_t length = KEY_BLOB_SM2_BYTES;
    uint8_t xyd[3 * KEY_BLOB_SM2_BYTES];
    // The room beyond the 96 plaintext bytes is another 96, for C1's x and y and the C3 hash at 32
    // bytes each.
    uint8_t enc[3 * KEY_BLOB_SM2_BYTES + 96];
    uint32_t encSize = sizeof enc;
    memcpy(xyd, keyToWrap->sm2.x, length);
    memcpy(xyd + length, keyToWrap->sm2.y, length);
    memcpy(xyd + 2 * length, keyToWrap->sm2.d, length);
    ClErrorCode r = AsymEncrypt(wrapKey, xyd, sizeof xyd, enc, &encSize);
    // The plaintext holds the private value d, so it is wiped before the result is even looked at.
    MemWipe(xyd, sizeof xyd);
    DerNode* node = nullptr;
    if (r == CL_OK)
        r = DerNewOctetString(enc, encSize, &node);
    if (r == CL_OK)
        *out = node;
    return r;
}

}  // namespace

ClErrorCode Pkcs7WrapKey(const KeyBlob* wrapKey, CipherId cipherId, const KeyBlob* keyToWrap, uint8_t** out,
                         uint32_t* outSize)
{
    if (!wrapKey || !keyToWrap || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    *out = nullptr;
    DerNode* tree = nullptr;
    // Every wrapKey type other than RSA takes the SM2 path. Both paths only deliver a tree, which
    // is encoded in one place below.
    ClErrorCode r = wrapKey->keyType == KEY_TYPE_RSA ? Pkcs7WrapRsa(wrapKey, cipherId, keyToWrap, &tree)
                                                     : WrapSm2(wrapKey, keyToWrap, &tree);
    if (r == CL_OK)
        r = EncodeToBlock(tree, out, outSize);
    DerFree(&tree);
    return r;
}
