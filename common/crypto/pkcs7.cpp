/*
 * Builds and reads PKCS#7 messages in DER: plain data, SignedData, keys encrypted under an RSA or
 * SM2 key, and password-encrypted data. Builders assemble a tree of DerNodes and pass it to
 * EncodeToBlock, which gives the caller a new block. Readers parse the input into a tree, check
 * the parts they use by position and tag, and copy results out before freeing the tree. Signatures
 * are only packed and unpacked here, neither computed nor verified. No state is kept between
 * calls.
 */
#include "common/crypto/pkcs7.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/cert_parse.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/oid.h"
#include "common/crypto/pkcs7_encrypted.h"
#include "common/crypto/pkcs7_key_record.h"
#include "common/crypto/sig_encoding.h"

namespace {

const char kOidData[] = "1.2.840.113549.1.7.1";
const char kOidSignedData[] = "1.2.840.113549.1.7.2";
// The SM2 counterparts of the two OIDs above. Pkcs7BuildSignedData uses this pair when the hash is
// SM3; Pkcs7ParseSignedData tests the outer and the inner OID separately, so it takes either pair
// and also a mix of them.
const char kOidSm2Data[] = "1.2.156.10197.6.1.4.2.1";
const char kOidSm2SignedData[] = "1.2.156.10197.6.1.4.2.2";

const char* const kTypeOids[] = {
    "1.2.840.113549.1.7.1", "1.2.840.113549.1.7.2", "1.2.840.113549.1.7.3",
    "1.2.840.113549.1.7.4", "1.2.840.113549.1.7.5", "1.2.840.113549.1.7.6",
};

const uint16_t kTagInteger = 0x02;
const uint16_t kTagOctetString = 0x04;
const uint16_t kTagOid = 0x06;
const uint16_t kTagSequence = 0x30;
const uint16_t kTagSet = 0x31;
const uint16_t kTagContext0 = 0xA0;
const uint16_t kTagContext1 = 0xA1;

// False for a null node or a node that is not an OID, so the result of a child lookup can be
// passed in unchecked.
bool OidIs(const DerNode* node, const char* text)
{
    char found[OID_TEXT_SIZE];
    return node && node->tag == kTagOid && OidFromNode(node, found, sizeof(found)) == 0 && strcmp(found, text) == 0;
}

/* The tree's DER in a new block. */
ClErrorCode EncodeToBlock(const DerNode* tree, uint8_t** out, uint32_t* outSize)
{
    // DerEncode runs twice, first without a buffer to learn the size, then into the block. *out
    // and *outSize are set only on success; a block left by a failed second run is wiped and
    // freed.
    uint32_t size = 0;
    ClErrorCode r = DerEncode(tree, nullptr, &size);
    uint8_t* block = nullptr;
    if (r == 0)
        r = MemAlloc(&block, nullptr, size);
    if (r == 0)
        r = DerEncode(tree, block, &size);
    if (r != 0) {
        if (block)
            MemWipe(block, size);
        MemFree(&block);
        return r;
    }
    *out = block;
    *outSize = size;
    return 0;
}

/* A node's DER in a new block (for nodes inside a parsed tree). */
ClErrorCode NodeBytes(const DerNode* node, uint8_t** out, uint32_t* outSize)
{
    return EncodeToBlock(node, out, outSize);
}

/* A ContentInfo node's shape: SEQUENCE { OID, [0] ... }. */
bool IsContentInfo(const DerNode* node)
{
    // Only the tags are tested, not which OID it is. The [0] has to be present, so a ContentInfo
    // with its optional content left out is refused by both callers with CL_ERR_INVALID_PARAM.
    if (!node || node->tag != kTagSequence)
        return false;
    const DerNode* oid = DerChildAt(node, 0);
    const DerNode* inner = DerChildAt(node, 1);
    return oid && oid->tag == kTagOid && inner && inner->tag == kTagContext0;
}

}  // namespace

// Looks the OID's dotted text up in kTypeOids. A missing or empty node is CL_ERR_INVALID_PARAM; an
// OID that cannot be decoded or is not listed is CL_ERR_BAD_DATA, which includes the SM2 OIDs.
// *type is written only on a match.
ClErrorCode Pkcs7ContentTypeFromOid(const DerNode* oidNode, Pkcs7ContentType* type)
{
    if (!oidNode || !type || oidNode->length == 0 || !oidNode->data)
        return CL_ERR_INVALID_PARAM;
    char text[OID_TEXT_SIZE];
    if (OidFromNode(oidNode, text, sizeof(text)) != 0)
        return CL_ERR_BAD_DATA;
    for (uint32_t i = 0; i < sizeof(kTypeOids) / sizeof(kTypeOids[0]); ++i) {
        if (strcmp(text, kTypeOids[i]) == 0) {
            *type = i + 1;
            return 0;
        }
    }
    return CL_ERR_BAD_DATA;
}

ClErrorCode Pkcs7GetContentType(const uint8_t* der, uint32_t derSize, Pkcs7ContentType* type)
{
    if (!der || derSize == 0 || !type)
        return CL_ERR_INVALID_PARAM;
    DerNode* root = nullptr;
    ClErrorCode r = DerParse(der, derSize, &root);
    // Input that parses but lacks the ContentInfo shape is CL_ERR_INVALID_PARAM, while an unknown
    // OID in the right shape keeps the CL_ERR_BAD_DATA of the lookup.
    if (r == 0)
        r = IsContentInfo(root) ? Pkcs7ContentTypeFromOid(DerChildAt(root, 0), type) : CL_ERR_INVALID_PARAM;
    DerFree(&root);
    return r;
}

// Works from the inside out: the OCTET STRING, the [0] around it, then the SEQUENCE with the OID
// in front. The two bytes 41 42 become 04 02 41 42, then A0 04 04 02 41 42 (6 bytes); with the
// 11-byte OID the SEQUENCE has length 17, so the message takes 19 bytes. Empty data is refused.
ClErrorCode Pkcs7BuildData(const uint8_t* data, uint32_t dataSize, uint8_t** out, uint32_t* outSize)
{
    if (!data || dataSize == 0 || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    DerNode* root = nullptr;
    DerNode* octets = nullptr;
    DerNode* oid = nullptr;
    ClErrorCode r = DerNewOctetString(data, dataSize, &octets);
    if (r == 0 && (r = DerWrap(kTagContext0, &octets)) == 0 && (r = DerNewOid(kOidData, &oid)) == 0 &&
        (r = DerNewNodeOfTwo(kTagSequence, oid, octets, &root)) == 0) {
        // root owns both nodes now, and clearing the pointers keeps the frees below from releasing
        // them twice. After a failure earlier in the chain they still hold what was made, and the
        // same frees release it.
        oid = octets = nullptr;
        r = EncodeToBlock(root, out, outSize);
    }
    DerFree(&oid);
    DerFree(&octets);
    DerFree(&root);
    return r;
}

// A content type other than data is CL_ERR_BAD_DATA; a wrong shape, or content that is not an
// OCTET STRING, is CL_ERR_INVALID_PARAM. The caller gets a block of its own, which lets
// Pkcs7ParseData free the tree right after this call.
ClErrorCode Pkcs7ReadData(const DerNode* contentInfo, uint8_t** out, uint32_t* outSize)
{
    if (!out || !outSize || !IsContentInfo(contentInfo))
        return CL_ERR_INVALID_PARAM;
    Pkcs7ContentType type = 0;
    ClErrorCode r = Pkcs7ContentTypeFromOid(DerChildAt(contentInfo, 0), &type);
    if (r != 0)
        return r;
    if (type != PKCS7_DATA)
        return CL_ERR_BAD_DATA;
    const DerNode* octets = DerChildAt(DerChildAt(contentInfo, 1), 0);
    if (!octets || octets->tag != kTagOctetString)
        return CL_ERR_INVALID_PARAM;
    uint8_t* block = nullptr;
    r = MemAlloc(&block, octets->data, octets->length);
    if (r != 0)
        return r;
    *out = block;
    *outSize = octets->length;
    return 0;
}

ClErrorCode Pkcs7ParseData(const uint8_t* der, uint32_t derSize, uint8_t** out, uint32_t* outSize)
{
    if (!der || derSize == 0 || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    *out = nullptr;
    DerNode* root = nullptr;
    ClErrorCode r = DerParse(der, derSize, &root);
    if (r == 0)
        r = Pkcs7ReadData(root, out, outSize);
    DerFree(&root);
    return r;
}

ClErrorCode Pkcs7GetData(const uint8_t* der, uint32_t derSize, uint8_t** out, uint32_t* outSize)
{
    return Pkcs7ParseData(der, derSize, out, outSize);
}

/* --- SignedData ------------------------------------------------------------- */

namespace {

/* The digestEncryptionAlgorithm OID of a signer and whether its signature
 * travels as the DER pair { r, s }. */
ClErrorCode SignerAlgorithm(KeyType keyType, HashId hashId, char* oid, int* derPair)
{
    if (keyType == KEY_TYPE_RSA) {
        *derPair = 0;
        return SigAlgOid(KEY_TYPE_RSA, HASH_ALG_NONE, oid, OID_TEXT_SIZE);
    }
    // Tested before the ECC flag, so SM2 gets its OID without a hash whatever bits its key type
    // value carries.
    if (keyType == KEY_TYPE_SM2) {
        *derPair = 1;
        return SigAlgOid(KEY_TYPE_SM2, HASH_ALG_NONE, oid, OID_TEXT_SIZE);
    }
    if ((keyType & KEY_TYPE_ECC_FLAG) != 0) {
        /* ecdsa-with-<hash>: the bare 1.2.840.10045.4.3 names no hash and no
         * reader takes it. */
        *derPair = 1;
        return SigAlgOid(keyType, hashId, oid, OID_TEXT_SIZE);
    }
    return CL_ERR_INVALID_PARAM;
}

// Writes SEQUENCE { version 1, { issuer, serial }, digest algorithm, signature algorithm, OCTET
// STRING signature }, the five positions Pkcs7ParseSignedData reads back. No authenticated
// attributes are written, so the signature given has to be one over the content itself.
ClErrorCode BuildSignerInfo(KeyType keyType, HashId hashId, const CertInfo& cert, const char* digestOid,
                            const uint8_t* signature, uint32_t signatureSize, DerNode** out)
{
    char encOid[OID_TEXT_SIZE];
    int derPair = 0;
    ClErrorCode r = SignerAlgorithm(keyType, hashId, encOid, &derPair);
    if (r != 0)
        return r;
    uint8_t* sigDer = nullptr;
    uint32_t sigDerSize = 0;
    // The DER length depends on the values, so it is asked for first. A raw signature of 64 bytes
    // whose halves both start with the top bit set needs a zero byte before each: two INTEGERs of
    // 35 bytes and a 2-byte header, 72 bytes in all.
    if (derPair) {
        r = SigRawToDer(signature, signatureSize, nullptr, &sigDerSize);
        if (r == 0)
            r = MemAlloc(&sigDer, nullptr, sigDerSize);
        if (r == 0)
            r = SigRawToDer(signature, signatureSize, sigDer, &sigDerSize);
        if (r != 0) {
            MemFree(&sigDer);
            return r;
        }
    }
    DerNode* info = nullptr;
    DerNode* iasn = nullptr;
    DerNode* node = nullptr;
    r = DerNewSequence(&info);
    if (r == 0)
        r = DerAppendMade(info, DerNewIntegerU32(1, &node), &node);
    if (r == 0 && (r = DerNewSequence(&iasn)) == 0) {
        // Issuer and serial are taken from the certificate's own DER, so the bytes written here
        // are those EcdsaSignature compares when it looks for the signer's certificate.
        r = DerAppendMade(iasn, DerParse(cert.issuer, cert.issuerSize, &node), &node);
        if (r == 0)
            r = DerAppendMade(iasn, DerParse(cert.serial, cert.serialSize, &node), &node);
        // A complete iasn is handed to info. One that failed halfway has no owner yet, and the
        // cleanup at the end frees only info, so it is freed here.
        if (r == 0)
            r = DerAppendMade(info, 0, &iasn);
        else
            DerFreeTree(iasn);
    }
    if (r == 0)
        r = DerAppendMade(info, DerNewAlgorithmId(digestOid, nullptr, &node), &node);
    if (r == 0)
        r = DerAppendMade(info, DerNewAlgorithmId(encOid, nullptr, &node), &node);
    if (r == 0)
        r = DerAppendMade(info,
                    derPair ? DerNewOctetString(sigDer, sigDerSize, &node)
                            : DerNewOctetString(signature, signatureSize, &node),
                    &node);
    MemFree(&sigDer);
    if (r != 0) {
        DerFree(&info);
        return r;
    }
    *out = info;
    return 0;
}

}  // namespace

// A signature gives one signer; without one (null or size 0) digestAlgorithms and signerInfos are
// written as empty sets and keyType is not used. Null or empty data leaves the content out, for a
// detached signature or a certificates-only message. Content without a signature can be built too,
// but Pkcs7ParseSignedData refuses that combination.
ClErrorCode Pkcs7BuildSignedData(KeyType keyType, HashId hashId, const uint8_t* data, uint32_t dataSize,
                                 const uint8_t* certDer, uint32_t certSize, const uint8_t* signature,
                                 uint32_t signatureSize, uint8_t** out, uint32_t* outSize)
{
    // The certificate has to be DER, starting with the SEQUENCE tag; PEM text, which starts with a
    // dash, is refused here.
    if (!certDer || certSize == 0 || certDer[0] != 0x30 || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    const bool signed_ = signature && signatureSize;
    // The hash, not the key type, selects the SM2 OIDs, for the message and its inner content
    // alike, and does so for unsigned messages too.
    const bool sm3 = hashId == HASH_ALG_SM3;
    CertInfo* cert = nullptr;
    ClErrorCode r = MemAlloc(&cert, nullptr, sizeof(CertInfo));
    if (r != 0)
        return r;
    cert->level = CERT_PARSE_BASIC;
    r = CertParse(certDer, certSize, nullptr, 1, cert);
    char digestOid[OID_TEXT_SIZE] = {0};
    // Looked up only for a signer, so an unsigned message does not fail because of its hashId.
    if (r == 0 && signed_)
        r = SigAlgOid(KEY_TYPE_NONE, hashId, digestOid, sizeof(digestOid));

    DerNode* sd = nullptr;
    DerNode* root = nullptr;
    DerNode* node = nullptr;
    // Serves in turn as digestAlgorithms, contentInfo and signerInfos. Each is filled first and
    // then handed to sd; one that failed to fill is freed on the spot, because the cleanup at the
    // end does not cover this pointer.
    DerNode* set = nullptr;
    DerNode* signerInfo = nullptr;
    if (r == 0 && signed_)
        r = BuildSignerInfo(keyType, hashId, *cert, digestOid, signature, signatureSize, &signerInfo);
    if (r == 0)
        r = DerNewSequence(&sd);
    if (r == 0)
        r = DerAppendMade(sd, DerNewIntegerU32(1, &node), &node);
    /* digestAlgorithms */
    if (r == 0 && (r = DerNewSet(&set)) == 0) {
        if (signed_)
            r = DerAppendMade(set, DerNewAlgorithmId(digestOid, nullptr, &node), &node);
        if (r == 0)
            r = DerAppendMade(sd, 0, &set);
        else
            DerFreeTree(set);
        set = nullptr;
    }
    /* contentInfo */
    if (r == 0 && (r = DerNewSequence(&set)) == 0) {
        r = DerAppendMade(set, DerNewOid(sm3 ? kOidSm2Data : kOidData, &node), &node);
        if (r == 0 && data && dataSize) {
            r = DerNewOctetString(data, dataSize, &node);
            if (r == 0 && (r = DerWrap(kTagContext0, &node)) != 0)
                DerFree(&node);
            if (r == 0)
                r = DerAppendMade(set, 0, &node);
        }
        if (r == 0)
            r = DerAppendMade(sd, 0, &set);
        else
            DerFreeTree(set);
        set = nullptr;
    }
    /* certificates [0] { the certificate as given } */
    if (r == 0 && (r = DerParse(certDer, certSize, &node)) == 0) {
        if ((r = DerWrap(kTagContext0, &node)) != 0)
            DerFree(&node);
        if (r == 0)
            r = DerAppendMade(sd, 0, &node);
    }
    /* signerInfos */
    if (r == 0 && (r = DerNewSet(&set)) == 0) {
        if (signerInfo) {
            // Counts as handed over whatever the result, so the pointer is cleared and the cleanup
            // cannot free the node again.
            r = DerAppendMade(set, 0, &signerInfo);
            signerInfo = nullptr;
        }
        if (r == 0)
            r = DerAppendMade(sd, 0, &set);
        else
            DerFreeTree(set);
        set = nullptr;
    }
    if (r == 0 && (r = DerWrap(kTagContext0, &sd)) == 0 &&
        (r = DerNewOid(sm3 ? kOidSm2SignedData : kOidSignedData, &node)) == 0) {
        // The two parts change owner only on success. sd is then cleared because root holds it; on
        // failure node is freed here and sd by the cleanup below.
        r = DerNewNodeOfTwo(kTagSequence, node, sd, &root);
        if (r == 0)
            sd = nullptr;
        else
            DerFree(&node);
    }
    if (r == 0)
        r = EncodeToBlock(root, out, outSize);
    DerFree(&signerInfo);
    DerFree(&sd);
    DerFree(&root);
    MemFree(&cert);
    return r;
}

namespace {

/* One size-query output among several: needed is what it takes. */
struct OutPart {
    // May be null when needed is 0, as with detached content; nothing is copied then.
    const uint8_t* data;
    uint32_t needed;
    uint8_t* buffer;
    // Null when the caller does not want this output. A size with a null buffer asks for the
    // length only.
    uint32_t* size;
};

/* Raw r || s of an ECDSA signer: halves of the length of the certificate's
 * key that names the signer (issuer and serial equal), else the natural
 * length of the pair. */
ClErrorCode EcdsaSignature(const DerNode* certs, const DerNode* iasn, const uint8_t* der, uint32_t derSize,
                           KeyType* keyType, uint8_t* raw, uint32_t* rawSize)
{
    uint32_t half = 0;
    // Reported unchanged when no certificate matches the signer; a match replaces it with the key
    // type of that certificate.
    KeyType found = KEY_TYPE_ECC_ANY;
    uint8_t* iasnDer = nullptr;
    uint32_t iasnSize = 0;
    ClErrorCode r = NodeBytes(iasn, &iasnDer, &iasnSize);
    CertInfo* info = nullptr;
    if (r == 0)
        r = MemAlloc(&info, nullptr, sizeof(CertInfo));
    for (const DerNode* c = certs ? certs->firstChild : nullptr; r == 0 && c && half == 0; c = c->next) {
        uint8_t* certDer = nullptr;
        uint32_t certSize = 0;
        // A certificate that cannot be encoded or parsed is passed over without an error, since
        // the signer's own may still follow.
        if (NodeBytes(c, &certDer, &certSize) != 0)
            continue;
        // info is reused for each certificate, so nothing of the previous one may remain.
        memset(info, 0, sizeof(CertInfo));
        info->level = CERT_PARSE_BASIC;
        if (CertParse(certDer, certSize, nullptr, 1, info) == 0 &&
            (info->publicKey.keyType & KEY_TYPE_ECC_FLAG) != 0 &&
            iasnSize > 2 && info->issuerSize + info->serialSize <= iasnSize) {
            /* iasn = 30 len issuer serial: compare the content. */
            uint32_t header = iasnSize - (info->issuerSize + info->serialSize);
            // With an issuer of 60 bytes and a serial of 10, iasnSize is 72 and header 2, the true
            // header size, so both comparisons cover the content exactly. With a serial of 9 bytes
            // header would come out as 3 and the certificate is rejected before any bytes are
            // compared. The size test above keeps the subtraction from wrapping.
            if (header == DerHeaderSize(iasn) && memcmp(iasnDer + header, info->issuer, info->issuerSize) == 0 &&
                memcmp(iasnDer + header + info->issuerSize, info->serial, info->serialSize) == 0) {
                half = info->publicKey.keyLength;
                found = info->publicKey.keyType;
            }
        }
        MemFree(&certDer);
    }
    MemFree(&info);
    MemFree(&iasnDer);
    if (r != 0)
        return r;
    // DER integers drop leading zeros, and the key length is what restores them: for a 32-byte key
    // an r of 31 bytes is padded to 32, and raw becomes 64 bytes long.
    r = half ? SigDerToRawFixed(der, derSize, half, raw, rawSize) : SigDerToRaw(der, derSize, raw, rawSize);
    if (r == 0)
        *keyType = found;
    return r;
}

}  // namespace

// Checks the structure, collects pointers and sizes, and fills the outputs last, as a group. Only
// the first signer is read, and nothing is verified: the caller has to check the signature and the
// certificates. Null buffers with sizes query the lengths; certCount, sigKeyType and sigHashId may
// be null and are written only when the call succeeds.
ClErrorCode Pkcs7ParseSignedData(const uint8_t* der, uint32_t derSize, uint8_t* content, uint32_t* contentSize,
                                 uint8_t* certs, uint32_t* certsSize, uint32_t* certCount, KeyType* sigKeyType,
                                 HashId* sigHashId, uint8_t* signature, uint32_t* signatureSize)
{
    if (!der || derSize == 0 || (content && !contentSize) || (certs && !certsSize) ||
        (signature && !signatureSize))
        return CL_ERR_INVALID_PARAM;
    DerNode* root = nullptr;
    ClErrorCode r = DerParse(der, derSize, &root);
    if (r != 0)
        return r;
    uint8_t* certBytes = nullptr;
    uint32_t certTotal = 0, count = 0;
    uint8_t raw[SIG_RAW_MAX];
    uint32_t rawSize = 0;
    const uint8_t* sigData = nullptr;
    uint32_t sigSize = 0;
    KeyType keyType = KEY_TYPE_NONE;
    HashId hashId = HASH_ALG_NONE;
    const DerNode* contentNode = nullptr;
    bool hasSigner = false;

    const DerNode* sd = DerChildAt(DerChildAt(root, 1), 0);
    const DerNode* version = DerChildAt(sd, 0);
    const DerNode* digests = DerChildAt(sd, 1);
    const DerNode* inner = DerChildAt(sd, 2);
    // A cursor over the optional fields: it steps past certificates [0] and then [1], if present,
    // and has to end on the signerInfos SET.
    const DerNode* next = DerChildAt(sd, 3);
    const DerNode* certNodes = nullptr;
    // The lookups above may have found nothing, so each node is tested for null before its tag is
    // read.
    if (!(OidIs(DerChildAt(root, 0), kOidSignedData) || OidIs(DerChildAt(root, 0), kOidSm2SignedData)) ||
        DerChildAt(root, 1) == nullptr || DerChildAt(root, 1)->tag != kTagContext0 || !sd || sd->tag != kTagSequence || !version ||
        version->tag != kTagInteger || !digests || digests->tag != kTagSet || !inner ||
        inner->tag != kTagSequence || !next)
        r = CL_ERR_INVALID_PARAM;
    // An unknown first algorithm is refused even when there is no signer. With a signer, the hash
    // found here is replaced by the one in the signer's own digestAlgorithm.
    if (r == 0 && digests->firstChild) {
        const DerNode* alg = digests->firstChild;
        KeyType ignored = 0;
        r = alg->tag == kTagSequence ? OidToAlgorithm(DerChildAt(alg, 0), &ignored, &hashId) : CL_ERR_INVALID_PARAM;
    }
    if (r == 0) {
        const DerNode* type = DerChildAt(inner, 0);
        const DerNode* wrapped = DerChildAt(inner, 1);
        if (!(OidIs(type, kOidData) || OidIs(type, kOidSm2Data)))
            r = CL_ERR_INVALID_PARAM;
        else if (wrapped) {
            // A missing [0] is accepted and leaves contentNode null, which means detached content.
            contentNode = DerChildAt(wrapped, 0);
            if (wrapped->tag != kTagContext0 || !contentNode || contentNode->tag != kTagOctetString)
                r = CL_ERR_INVALID_PARAM;
        }
    }
    if (r == 0 && next->tag == kTagContext0) {
        certNodes = next;
        for (const DerNode* c = next->firstChild; r == 0 && c; c = c->next) {
            if (c->tag != kTagSequence)
                r = CL_ERR_INVALID_PARAM;
            else {
                // The full encoding counts, header included: 500 bytes of content have a 4-byte
                // header and add 504. The block allocated for the certificates relies on this sum.
                certTotal += DerHeaderSize(c) + c->length;  /* within the input: cannot wrap */
                ++count;
            }
        }
        next = next->next;
    }
    // Revocation lists are skipped without a look at their contents.
    if (r == 0 && next && next->tag == kTagContext1)
        next = next->next;
    if (r == 0 && (!next || next->tag != kTagSet))
        r = CL_ERR_INVALID_PARAM;
    if (r == 0 && next->firstChild && next->firstChild->tag == kTagSequence) {
        const DerNode* si = next->firstChild;
        const DerNode* siVersion = DerChildAt(si, 0);
        const DerNode* iasn = DerChildAt(si, 1);
        const DerNode* digestAlg = DerChildAt(si, 2);
        const DerNode* encAlg = DerChildAt(si, 3);
        const DerNode* encDigest = DerChildAt(si, 4);
        // The positions are fixed, so a signer with authenticated attributes, whose [0] would
        // stand fourth, is refused.
        if (!siVersion || siVersion->tag != kTagInteger || !iasn || iasn->tag != kTagSequence || !digestAlg ||
            digestAlg->tag != kTagSequence || !encAlg || encAlg->tag != kTagSequence || !encDigest ||
            encDigest->tag != kTagOctetString)
            r = CL_ERR_INVALID_PARAM;
        KeyType ignored = 0;
        HashId encHash = 0;
        if (r == 0)
            r = OidToAlgorithm(DerChildAt(digestAlg, 0), &ignored, &hashId);
        if (r == 0)
            r = OidToAlgorithm(DerChildAt(encAlg, 0), &keyType, &encHash);
        // A signer needs at least one entry in digestAlgorithms, though the entry is not compared
        // with the signer's own algorithm.
        if (r == 0 && !digests->firstChild)
            r = CL_ERR_INVALID_PARAM;
        if (r == 0) {
            hasSigner = true;
            // Capacity going in, length of the raw signature coming out.
            rawSize = sizeof(raw);
            if (keyType == KEY_TYPE_SM2) {
                r = SigDerToSm2Raw(encDigest->data, encDigest->length, raw, &rawSize);
                sigData = raw;
                sigSize = rawSize;
            } else if (keyType == KEY_TYPE_ECC_ANY) {
                // certNodes may be null when the message carries no certificates; the signature
                // then gets its natural length. keyType is narrowed from KEY_TYPE_ECC_ANY when the
                // signer's certificate is found.
                r = EcdsaSignature(certNodes, iasn, encDigest->data, encDigest->length, &keyType, raw, &rawSize);
                sigData = raw;
                sigSize = rawSize;
            } else {
                // Points into the tree, which therefore has to live until the outputs are copied.
                sigData = encDigest->data;
                sigSize = encDigest->length;
            }
        }
    } else if (r == 0) {
        /* No signer: accepted only with detached content (a
         * certificates-only message, whose digestAlgorithms may be empty). */
        if (contentNode || next->firstChild)
            r = CL_ERR_INVALID_PARAM;
    }
    if (r == 0 && certTotal) {
        r = MemAlloc(&certBytes, nullptr, certTotal);
        uint32_t at = 0;
        for (const DerNode* c = certNodes->firstChild; r == 0 && c; c = c->next) {
            // The room left for this certificate. With encodings of 504 and 700 bytes, the second
            // starts at offset 504 and has 1204 - 504 = 700 bytes left.
            uint32_t size = certTotal - at;
            r = DerEncode(c, certBytes + at, &size);
            at += size;
        }
    }
    if (r == 0) {
        OutPart parts[3] = {
            {contentNode ? contentNode->data : nullptr, contentNode ? contentNode->length : 0, content, contentSize},
            {certBytes, certTotal, certs, certsSize},
            {sigData, hasSigner ? sigSize : 0, signature, signatureSize},
        };
        // One short buffer holds back all three copies. If content needs 100 bytes and has 200,
        // but certs needs 1204 and has 1000, neither is copied, the sizes become 100 and 1204, and
        // the result is CL_ERR_BUFFER_TOO_SMALL. The test needs its own pass because the next loop
        // overwrites the capacities.
        bool shortOut = false;
        for (const OutPart& p : parts)
            shortOut = shortOut || (p.buffer && *p.size < p.needed);
        for (const OutPart& p : parts) {
            if (!p.size)
                continue;
            if (!shortOut && p.buffer && p.needed)
                memcpy(p.buffer, p.data, p.needed);
            *p.size = p.needed;
        }
        if (shortOut)
            r = CL_ERR_BUFFER_TOO_SMALL;
    }
    if (r == 0) {
        if (certCount)
            *certCount = count;
        // Without a signer both are reported as 0, even if digestAlgorithms named a hash.
        if (sigKeyType)
            *sigKeyType = hasSigner ? keyType : 0;
        if (sigHashId)
            *sigHashId = hasSigner ? hashId : 0;
    }
    MemWipe(raw, sizeof(raw));
    MemFree(&certBytes);
    DerFree(&root);
    return r;
}

/* --- Wrapped keys ------------------------------------------------------------- */

namespace {

/* Wipes and frees a work block of size bytes. */
void WipeFree(uint8_t** block, uint32_t size)
{
    // The block is still null when its allocation failed.
    if (*block)
        MemWipe(*block, size);
    MemFree(block);
}

// Encrypts x || y || d of an SM2 or ECC key under the SM2 wrapKey and returns the ciphertext as a
// bare OCTET STRING, with no ContentInfo around it. With 32-byte coordinates the plaintext is 96
// bytes and d starts at offset 64. An RSA key to wrap is refused.
ClErrorCode WrapSm2(const KeyBlob* wrapKey, const KeyBlob* keyToWrap, DerNode** out)
{
    const uint8_t *x, *y, *d;
    uint32_t length = keyToWrap->keyLength;
    if (keyToWrap->keyType == KEY_TYPE_SM2) {
        if (length != KEY_BLOB_SM2_BYTES)
            return CL_ERR_INVALID_PARAM;
        x = keyToWrap->sm2.x, y = keyToWrap->sm2.y, d = keyToWrap->sm2.d;
    } else if ((keyToWrap->keyType & KEY_TYPE_ECC_FLAG) != 0) {
        // Bounds the three copies below and keeps 3 * length small; a zero length would leave
        // nothing to encrypt.
        if (length == 0 || length > KEY_BLOB_ECC_MAX)
            return CL_ERR_INVALID_PARAM;
        x = keyToWrap->ecc.x, y = keyToWrap->ecc.y, d = keyToWrap->ecc.d;
    } else {
        return CL_ERR_INVALID_PARAM;
    }
    uint8_t* xyd = nullptr;
    uint8_t* enc = nullptr;
    uint32_t encSize = 0;
    DerNode* node = nullptr;
    ClErrorCode r = MemAlloc(&xyd, nullptr, 3 * length);
    if (r == 0) {
        memcpy(xyd, x, length);
        memcpy(xyd + length, y, length);
        memcpy(xyd + 2 * length, d, length);
        r = AsymEncrypt(wrapKey, xyd, 3 * length, nullptr, &encSize);
    }
    if (r == 0)
        r = MemAlloc(&enc, nullptr, encSize);
    if (r == 0)
        r = AsymEncrypt(wrapKey, xyd, 3 * length, enc, &encSize);
    if (r == 0)
        r = DerNewOctetString(enc, encSize, &node);
    // Holds the private d in clear, so it is wiped on failure as well as on success; enc is
    // ciphertext and is just freed.
    WipeFree(&xyd, 3 * length);
    MemFree(&enc);
    if (r == 0)
        *out = node;
    return r;
}

}  // namespace

// The type of wrapKey decides the format: RSA goes to Pkcs7WrapRsa, SM2 to WrapSm2, and other
// types, ECC included, are CL_ERR_INVALID_PARAM. cipherId matters only for RSA. *out is null after
// a failure past the argument check.
ClErrorCode Pkcs7WrapKey(const KeyBlob* wrapKey, CipherId cipherId, const KeyBlob* keyToWrap, uint8_t** out,
                         uint32_t* outSize)
{
    if (!wrapKey || !keyToWrap || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    *out = nullptr;
    DerNode* tree = nullptr;
    ClErrorCode r;
    if (wrapKey->keyType == KEY_TYPE_RSA)
        r = Pkcs7WrapRsa(wrapKey, cipherId, keyToWrap, &tree);
    else if (wrapKey->keyType == KEY_TYPE_SM2)
        r = WrapSm2(wrapKey, keyToWrap, &tree);
    else
        r = CL_ERR_INVALID_PARAM;
    if (r == 0)
        r = EncodeToBlock(tree, out, outSize);
    DerFree(&tree);
    return r;
}

// An empty password is refused like a null one, before the input is parsed. The decryption itself
// is done by Pkcs7ReadEncryptedData on the parsed tree, and its error is returned as it is.
ClErrorCode Pkcs7DecryptData(const uint8_t* der, uint32_t derSize, const char* password, uint8_t** out,
                             uint32_t* outSize)
{
    if (!der || derSize == 0 || !password || !password[0] || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    *out = nullptr;
    DerNode* root = nullptr;
    ClErrorCode r = DerParse(der, derSize, &root);
    if (r == 0)
        r = Pkcs7ReadEncryptedData(root, password, out, outSize);
    DerFree(&root);
    return r;
}
