/*
 * Translates between algorithm OIDs and the library's key type and hash ids through two constant
 * tables. Encoding searches kSigAlgs by key type and hash, and falls back to the digest OIDs for
 * other key types. Decoding turns the OID node into dotted text and searches kAlgs for that text.
 * The tables are not mirror images: 1.3.14.3.2.29 is read as RSA with SHA-1, but
 * 1.2.840.113549.1.1.5 is written for that pair.
 */
#include "common/crypto/algorithm_map.h"

#include <string.h>
#include "common/crypto/oid.h"

namespace {

// One key type and hash pair with the OID written for it. No pair occurs twice, so the order of
// the rows does not matter.
struct SigAlgRow {
    KeyType     keyType;
    HashId      hash;
    const char* oid;
};

const SigAlgRow kSigAlgs[] = {
    { KEY_TYPE_RSA, HASH_ALG_NONE, "1.2.840.113549.1.1.1" },
    { KEY_TYPE_RSA, HASH_ALG_MD5, "1.2.840.113549.1.1.4" },
    { KEY_TYPE_RSA, HASH_ALG_SHA1, "1.2.840.113549.1.1.5" },
    { KEY_TYPE_RSA, HASH_ALG_SHA256, "1.2.840.113549.1.1.11" },
    { KEY_TYPE_RSA, HASH_ALG_SHA384, "1.2.840.113549.1.1.12" },
    { KEY_TYPE_RSA, HASH_ALG_SHA512, "1.2.840.113549.1.1.13" },
    { KEY_TYPE_RSA, HASH_ALG_SM3, "1.2.156.10197.1.504" },
    { KEY_TYPE_SM2, HASH_ALG_NONE, "1.2.156.10197.1.301" },
    { KEY_TYPE_SM2, HASH_ALG_SM3, "1.2.156.10197.1.501" },
};

struct AlgRow {
    const char* oid;
    uint32_t    keyType; /* a KeyType, or a CipherId for the cipher OIDs */
    HashId      hash;
};

/* The whole earlier map. */
const AlgRow kAlgs[] = {
    { "1.2.840.113549.1.1.1", KEY_TYPE_RSA, HASH_ALG_NONE },
    { "1.3.14.3.2.26", KEY_TYPE_NONE, HASH_ALG_SHA1 },
    { "1.2.156.10197.1.301", KEY_TYPE_SM2, HASH_ALG_NONE },
    { "1.2.156.10197.1.401", KEY_TYPE_NONE, HASH_ALG_SM3 },
    { "1.2.840.10045.2.1", KEY_TYPE_SM2, HASH_ALG_NONE },
    { "1.2.840.113549.1.1.5", KEY_TYPE_RSA, HASH_ALG_SHA1 },
    { "1.3.14.3.2.29", KEY_TYPE_RSA, HASH_ALG_SHA1 },
    { "1.2.840.113549.1.1.4", KEY_TYPE_RSA, HASH_ALG_MD5 },
    { "1.2.840.113549.1.1.11", KEY_TYPE_RSA, HASH_ALG_SHA256 },
    { "1.2.840.113549.1.1.12", KEY_TYPE_RSA, HASH_ALG_SHA384 },
    { "1.2.840.113549.1.1.13", KEY_TYPE_RSA, HASH_ALG_SHA512 },
    { "1.2.156.10197.1.501", KEY_TYPE_SM2, HASH_ALG_SM3 },
    { "1.2.156.10197.1.504", KEY_TYPE_RSA, HASH_ALG_SM3 },
    { "1.3.6.1.4.1.4929.1.7", CIPHER_3DES_3KEY, HASH_ALG_NONE },
    { "1.2.156.10197.1.301.3", CIPHER_SM4, HASH_ALG_NONE },
    { "1.2.840.113549.2.5", KEY_TYPE_NONE, HASH_ALG_MD5 },
    { "2.16.840.1.101.3.4.2.1", KEY_TYPE_NONE, HASH_ALG_SHA256 },
    { "2.16.840.1.101.3.4.2.2", KEY_TYPE_NONE, HASH_ALG_SHA384 },
    { "2.16.840.1.101.3.4.2.3", KEY_TYPE_NONE, HASH_ALG_SHA512 },
};

ClErrorCode CopyText(const char* oid, char* text, uint32_t textSize)
{
    size_t n = strlen(oid);
    // n leaves out the NUL, so equality is already too long: the 20 characters of
    // 1.2.840.113549.1.1.1 need a textSize of 21.
    if (n >= textSize)
        return CL_ERR_BUFFER_TOO_SMALL;
    memcpy(text, oid, n + 1);
    return CL_OK;
}

}  // namespace

ClErrorCode SigAlgOid(KeyType keyType, HashId hashId, char* text, uint32_t textSize)
{
    if (!text || textSize == 0)
        return CL_ERR_INVALID_PARAM;
    if (keyType == KEY_TYPE_RSA || keyType == KEY_TYPE_SM2) {
        for (const SigAlgRow& row : kSigAlgs)
            if (row.keyType == keyType && row.hash == hashId)
                return CopyText(row.oid, text, textSize);
        // An RSA or SM2 pair without a row ends here and never reaches the digest OIDs: SM2 with
        // SHA-1 is refused, not answered with the OID of SHA-1.
        return CL_ERR_INVALID_PARAM;
    }
    /* SM3 has no DigestInfo prefix here. */
    if (hashId == HASH_ALG_SM3)
        return CopyText("1.2.156.10197.1.401", text, textSize);
    return DigestOid(hashId, text, textSize);
}

ClErrorCode OidToAlgorithm(const DerNode* oidNode, KeyType* keyType, HashId* hashId)
{
    char text[OID_TEXT_SIZE];
    if (!keyType || !hashId)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = OidFromNode(oidNode, text, sizeof text);
    if (rc != CL_OK)
        return CL_ERR_BAD_DATA; /* too long for any OID of the map, or not an OID */
    // The outputs are written only on a match, so a failed call leaves the caller's values as they
    // were.
    for (const AlgRow& row : kAlgs)
        if (strcmp(row.oid, text) == 0) {
            *keyType = row.keyType;
            *hashId = row.hash;
            return CL_OK;
        }
    return CL_ERR_BAD_DATA;
}

ClErrorCode DerReadAlgorithmId(const DerNode* algId, KeyType* keyType, HashId* hashId)
{
    if (!keyType || !hashId)
        return CL_ERR_INVALID_PARAM;
    // An empty SEQUENCE has no first child and is refused here; whether that child is an OID is
    // left to OidToAlgorithm.
    if (!algId || algId->tag != 0x30 || !algId->firstChild)
        return CL_ERR_BAD_DATA;
    return OidToAlgorithm(algId->firstChild, keyType, hashId);
}
