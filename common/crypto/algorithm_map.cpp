/*
 * Translates between dotted OIDs and the library's key type, hash and cipher ids by linear search
 * of three constant tables. Reading turns a DER node into text through NodeText and compares it
 * with a table's rows; an AlgorithmIdentifier for elliptic curves takes a second lookup for its
 * parameter OID. Writing reduces the key type to a group, finds the group and hash in the
 * signature table and copies the text out, while key types outside the groups go to DigestOid. The
 * tables are read-only, so calls share no changing state and need no order.
 */
#include "common/crypto/algorithm_map.h"

#include <string.h>
#include "common/base/bytes.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/oid.h"

// Keyed by group and not by full key type: every curve id with KEY_TYPE_ECC_FLAG, SM2 aside,
// shares the same rows.
typedef struct SigAlgRow {
    uint32_t    group; /* KEY_TYPE_RSA, KEY_TYPE_SM2 or KEY_TYPE_ECC_FLAG */
    HashId      hash;
    const char* oid;
} SigAlgRow;

// Each pair of group and hash stands once, so the order of rows does not matter. A pair without a
// row is refused by SigAlgOid.
static const SigAlgRow kSigAlgs[] = {
    { KEY_TYPE_RSA, HASH_ALG_NONE, "1.2.840.113549.1.1.1" },
    { KEY_TYPE_RSA, HASH_ALG_MD5, "1.2.840.113549.1.1.4" },
    { KEY_TYPE_RSA, HASH_ALG_SHA1, "1.2.840.113549.1.1.5" },
    { KEY_TYPE_RSA, HASH_ALG_SHA256, "1.2.840.113549.1.1.11" },
    { KEY_TYPE_RSA, HASH_ALG_SHA384, "1.2.840.113549.1.1.12" },
    { KEY_TYPE_RSA, HASH_ALG_SHA512, "1.2.840.113549.1.1.13" },
    { KEY_TYPE_RSA, HASH_ALG_SM3, "1.2.156.10197.1.504" },
    { KEY_TYPE_SM2, HASH_ALG_NONE, "1.2.156.10197.1.301.1" },
    { KEY_TYPE_SM2, HASH_ALG_SM3, "1.2.156.10197.1.501" },
    { KEY_TYPE_ECC_FLAG, HASH_ALG_NONE, "1.2.840.10045.4.3" },
    { KEY_TYPE_ECC_FLAG, HASH_ALG_SHA1, "1.2.840.10045.4.1" },
    { KEY_TYPE_ECC_FLAG, HASH_ALG_SHA256, "1.2.840.10045.4.3.2" },
    { KEY_TYPE_ECC_FLAG, HASH_ALG_SHA384, "1.2.840.10045.4.3.3" },
    { KEY_TYPE_ECC_FLAG, HASH_ALG_SHA512, "1.2.840.10045.4.3.4" },
};

// KEY_TYPE_NONE or HASH_ALG_NONE marks the half that an OID does not settle: a plain digest has no
// key type, a curve no hash.
typedef struct AlgRow {
    const char* oid;
    KeyType     keyType;
    HashId      hash;
} AlgRow;

// Several OIDs may give the same ids, so this is no mirror of kSigAlgs: 1.3.14.3.2.29 and
// 1.2.840.113549.1.1.5 both read as RSA with SHA-1, but SigAlgOid writes only the second. Each OID
// itself must stay unique, since the first match wins.
static const AlgRow kAlgs[] = {
    { "1.2.840.113549.1.1.1", KEY_TYPE_RSA, HASH_ALG_NONE },
    { "1.3.14.3.2.26", KEY_TYPE_NONE, HASH_ALG_SHA1 },
    { "1.2.156.10197.1.301", KEY_TYPE_SM2, HASH_ALG_NONE },
    { "1.2.156.10197.1.301.1", KEY_TYPE_SM2, HASH_ALG_NONE },
    { "1.2.156.10197.1.301.3", KEY_TYPE_SM2, HASH_ALG_NONE },
    { "1.2.156.10197.1.301.2", KEY_TYPE_SM2, HASH_ALG_NONE },
    { "1.2.156.10197.1.401", KEY_TYPE_NONE, HASH_ALG_SM3 },
    { "1.2.840.113549.1.1.5", KEY_TYPE_RSA, HASH_ALG_SHA1 },
    { "1.3.14.3.2.29", KEY_TYPE_RSA, HASH_ALG_SHA1 },
    { "1.2.840.113549.1.1.4", KEY_TYPE_RSA, HASH_ALG_MD5 },
    { "1.2.840.113549.1.1.11", KEY_TYPE_RSA, HASH_ALG_SHA256 },
    { "1.2.840.113549.1.1.12", KEY_TYPE_RSA, HASH_ALG_SHA384 },
    { "1.2.840.113549.1.1.13", KEY_TYPE_RSA, HASH_ALG_SHA512 },
    { "1.2.156.10197.1.501", KEY_TYPE_SM2, HASH_ALG_SM3 },
    { "1.2.156.10197.1.504", KEY_TYPE_RSA, HASH_ALG_SM3 },
    { "1.3.6.1.4.1.4929.1.7", KEY_TYPE_WRAPPED_KEY_CIPHER, HASH_ALG_NONE },
    { "1.2.840.113549.2.5", KEY_TYPE_NONE, HASH_ALG_MD5 },
    { "2.16.840.1.101.3.4.2.1", KEY_TYPE_NONE, HASH_ALG_SHA256 },
    { "2.16.840.1.101.3.4.2.2", KEY_TYPE_NONE, HASH_ALG_SHA384 },
    { "2.16.840.1.101.3.4.2.3", KEY_TYPE_NONE, HASH_ALG_SHA512 },
    { "1.2.840.10045.2.1", KEY_TYPE_ECC_ANY, HASH_ALG_NONE },
    { "1.3.132.0.31", KEY_TYPE_ECC_SECP192K1, HASH_ALG_NONE },
    { "1.2.840.10045.3.1.1", KEY_TYPE_ECC_P192, HASH_ALG_NONE },
    { "1.3.132.0.32", KEY_TYPE_ECC_SECP224K1, HASH_ALG_NONE },
    { "1.3.132.0.33", KEY_TYPE_ECC_P224, HASH_ALG_NONE },
    { "1.3.132.0.10", KEY_TYPE_ECC_SECP256K1, HASH_ALG_NONE },
    { "1.2.840.10045.3.1.7", KEY_TYPE_ECC_P256, HASH_ALG_NONE },
    { "1.3.132.0.34", KEY_TYPE_ECC_P384, HASH_ALG_NONE },
    { "1.3.132.0.35", KEY_TYPE_ECC_P521, HASH_ALG_NONE },
    { "1.2.840.10045.4.1", KEY_TYPE_ECC_ANY, HASH_ALG_SHA1 },
    { "1.2.840.10045.4.3.2", KEY_TYPE_ECC_ANY, HASH_ALG_SHA256 },
    { "1.2.840.10045.4.3.3", KEY_TYPE_ECC_ANY, HASH_ALG_SHA384 },
    { "1.2.840.10045.4.3.4", KEY_TYPE_ECC_ANY, HASH_ALG_SHA512 },
};

// hash is HASH_ALG_NONE for the bare ciphers, which name no hash. cbc is 1 for CBC and 0 for ECB;
// the RC4 rows carry 1 as well, though a stream cipher has no such mode, so look at cipher before
// cbc.
typedef struct CipherRow {
    const char* oid;
    HashId      hash;
    CipherId    cipher;
    uint32_t    cbc;
} CipherRow;

// A cipher id alone does not identify a row: CIPHER_DES stands in four, differing in hash or mode.
static const CipherRow kCiphers[] = {
    { "1.2.840.113549.1.12.1.1", HASH_ALG_SHA1, CIPHER_RC4, 1 },
    { "1.2.840.113549.1.12.1.2", HASH_ALG_SHA1, CIPHER_RC4_40, 1 },
    { "1.2.840.113549.1.12.1.3", HASH_ALG_SHA1, CIPHER_3DES_3KEY, 1 },
    { "1.2.840.113549.1.12.1.4", HASH_ALG_SHA1, CIPHER_3DES_2KEY, 1 },
    { "1.2.840.113549.1.12.1.5", HASH_ALG_SHA1, CIPHER_RC2_128, 1 },
    { "1.2.840.113549.1.5.11", HASH_ALG_SHA1, CIPHER_RC2_64, 1 },  /* PKCS#5: RC2 of 64 effective bits */
    { "1.2.840.113549.1.12.1.6", HASH_ALG_SHA1, CIPHER_RC2_40, 1 },
    { "1.2.840.113549.1.5.3", HASH_ALG_MD5, CIPHER_DES, 1 },
    { "1.2.840.113549.1.5.6", HASH_ALG_MD5, CIPHER_RC2_64, 1 },
    { "1.2.840.113549.1.5.10", HASH_ALG_SHA1, CIPHER_DES, 1 },
    { "2.16.840.1.101.3.4.1.2", HASH_ALG_NONE, CIPHER_AES_128, 1 },
    { "2.16.840.1.101.3.4.1.1", HASH_ALG_NONE, CIPHER_AES_128, 0 },
    { "2.16.840.1.101.3.4.1.22", HASH_ALG_NONE, CIPHER_AES_192, 1 },
    { "2.16.840.1.101.3.4.1.21", HASH_ALG_NONE, CIPHER_AES_192, 0 },
    { "2.16.840.1.101.3.4.1.41", HASH_ALG_NONE, CIPHER_AES_256, 0 },
    { "2.16.840.1.101.3.4.1.42", HASH_ALG_NONE, CIPHER_AES_256, 1 },
    { "1.3.14.3.2.6", HASH_ALG_NONE, CIPHER_DES, 0 },
    { "1.3.14.3.2.7", HASH_ALG_NONE, CIPHER_DES, 1 },
    { "1.2.840.113549.3.7", HASH_ALG_NONE, CIPHER_3DES_3KEY, 1 },
};

// Works on real arrays only; a pointer would compile and give a wrong count.
#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

// Copies the whole text with its terminator or nothing: "1.2.840.10045.4.1" has 17 characters and
// needs textSize 18.
static ClErrorCode CopyText(const char* oid, char* text, uint32_t textSize)
{
    size_t n = strlen(oid);
    if (n >= textSize)
        return CL_ERR_BUFFER_TOO_SMALL;
    memcpy(text, oid, n + 1);
    return CL_OK;
}

ClErrorCode SigAlgOid(KeyType keyType, HashId hashId, char* text, uint32_t textSize)
{
    uint32_t group;
    if (!text || textSize == 0)
        return CL_ERR_INVALID_PARAM;
    // SM2 is matched by its exact id before the flag test, so it keeps its own rows whatever bits
    // that id has.
    if (keyType == KEY_TYPE_RSA || keyType == KEY_TYPE_SM2)
        group = keyType;
    else if (keyType & KEY_TYPE_ECC_FLAG)
        group = KEY_TYPE_ECC_FLAG;
    else
        return DigestOid(hashId, text, textSize);
    // A miss here does not fall back to the digest's OID: SM2 with SHA-256 ends in
    // CL_ERR_INVALID_PARAM.
    for (size_t i = 0; i < COUNT(kSigAlgs); i++)
        if (kSigAlgs[i].group == group && kSigAlgs[i].hash == hashId)
            return CopyText(kSigAlgs[i].oid, text, textSize);
    return CL_ERR_INVALID_PARAM;
}

/* The text of an OID node; a text longer than the library's OIDs is simply
 * not one of them. */
static ClErrorCode NodeText(const DerNode* node, char* text)
{
    // text must have room for OID_TEXT_SIZE bytes, since the pointer carries no size; both callers
    // pass an array of that length.
    ClErrorCode rc = OidFromNode(node, text, OID_TEXT_SIZE);
    return rc == CL_ERR_BUFFER_TOO_SMALL ? CL_ERR_BAD_DATA : rc;
}

ClErrorCode OidToAlgorithm(const DerNode* oidNode, KeyType* keyType, HashId* hashId)
{
    char text[OID_TEXT_SIZE];
    if (!keyType || !hashId)
        return CL_ERR_INVALID_PARAM;
    ClErrorCode rc = NodeText(oidNode, text);
    if (rc != CL_OK)
        return rc;
    // The outputs are written only on a match, so a failed lookup leaves the caller's values
    // alone.
    for (size_t i = 0; i < COUNT(kAlgs); i++)
        if (strcmp(kAlgs[i].oid, text) == 0) {
            *keyType = kAlgs[i].keyType;
            *hashId = kAlgs[i].hash;
            return CL_OK;
        }
    return CL_ERR_BAD_DATA;
}

ClErrorCode DerReadAlgorithmId(const DerNode* algId, KeyType* keyType, HashId* hashId)
{
    // Results collect in locals, so a failure of the first lookup changes neither output.
    KeyType type = KEY_TYPE_NONE, curve = KEY_TYPE_NONE;
    HashId hash = HASH_ALG_NONE, unused = HASH_ALG_NONE;
    ClErrorCode rc;

    if (!keyType || !hashId)
        return CL_ERR_INVALID_PARAM;
    if (!algId || algId->tag != 0x30 || !algId->firstChild)
        return CL_ERR_BAD_DATA;
    rc = OidToAlgorithm(algId->firstChild, &type, &hash);
    if (rc != CL_OK)
        return rc;
    // With ecPublicKey and the parameter 1.2.840.10045.3.1.7, the first lookup gives
    // KEY_TYPE_ECC_ANY and the second KEY_TYPE_ECC_P256. The second hash goes to unused, so a hash
    // named by the outer OID, as in ecdsa-with-SHA256, survives.
    if (type == KEY_TYPE_ECC_ANY) {
        const DerNode* param = algId->firstChild->next;
        if (!param || param->tag != 0x06) {
            // A missing curve is no error: the call still answers CL_OK with the hash set, so
            // callers that need a key must check for KEY_TYPE_NONE.
            type = KEY_TYPE_NONE;
        } else {
            rc = OidToAlgorithm(param, &curve, &unused);
            /* Only a curve may stand here: ecPublicKey with rsaEncryption as
             * its parameter must not read as an RSA key. */
            if (rc == CL_OK && curve != KEY_TYPE_SM2 && !(curve & KEY_TYPE_ECC_FLAG))
                rc = CL_ERR_BAD_DATA;
            // The one failure that writes an output: *keyType tells the caller that the outer OID
            // was an elliptic-curve one, while *hashId stays as it was.
            if (rc != CL_OK) {
                *keyType = type;
                return rc;
            }
            type = curve;
        }
    }
    *keyType = type;
    *hashId = hash;
    return CL_OK;
}

ClErrorCode OidToCipher(const DerNode* oidNode, HashId* hashId, CipherId* cipherId, uint32_t* cbc)
{
    char text[OID_TEXT_SIZE];
    // All three outputs are checked before *cbc is preset. From then on *cbc changes even when the
    // lookup fails, whereas the hash and cipher are set only on a match.
    if (!hashId || !cipherId || !cbc)
        return CL_ERR_INVALID_PARAM;
    *cbc = 1;
    ClErrorCode rc = NodeText(oidNode, text);
    if (rc != CL_OK)
        return rc;
    for (size_t i = 0; i < COUNT(kCiphers); i++)
        if (strcmp(kCiphers[i].oid, text) == 0) {
            *hashId = kCiphers[i].hash;
            *cipherId = kCiphers[i].cipher;
            *cbc = kCiphers[i].cbc;
            return CL_OK;
        }
    return CL_ERR_BAD_DATA;
}
