/*
 * Reads a PFX file into one private key and the certificate that belongs to it. The file entry
 * point tries the Windows certificate store first, unless that is switched off, and falls back on
 * the own parser here. That parser verifies the MAC, which also settles how an empty password is
 * read, then decrypts the contents and gathers keys and certificates in one heap record, and
 * finally pairs them. Both routes write the key record last, and only when a certificate buffer is
 * given, so a size query hands out no key. The process-wide switch is the one piece of shared
 * state.
 */
#include "common/crypto/pfx_import.h"

#include <string.h>
#include <windows.h>
#include <wincrypt.h>

#include <openssl/rsa.h>

#include "common/base/bytes.h"
#include "common/base/code_page.h"
#include "common/base/file_stream.h"
#include "common/base/memory.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/capi_key_blob.h"
#include "common/crypto/capi_store.h"
#include "common/crypto/cert_parse.h"
#include "common/crypto/der_value.h"
#include "common/crypto/hmac.h"
#include "common/crypto/oid.h"
#include "common/crypto/pbkdf.h"
#include "common/crypto/pkcs7_encrypted.h"
#include "common/crypto/pkcs8_key.h"
#include "common/crypto/rsa.h"

#define OID_DATA          "1.2.840.113549.1.7.1"
#define OID_ENCRYPTED     "1.2.840.113549.1.7.6"
#define OID_KEY_BAG       "1.2.840.113549.1.12.10.1.1"
#define OID_SHROUDED_BAG  "1.2.840.113549.1.12.10.1.2"
#define OID_CERT_BAG      "1.2.840.113549.1.12.10.1.3"
#define OID_CONTENTS_BAG  "1.2.840.113549.1.12.10.1.6"
#define OID_X509_CERT     "1.2.840.113549.1.9.22.1"
#define OID_LOCAL_KEY_ID  "1.2.840.113549.1.9.21"
#define OID_PBES2         "1.2.840.113549.1.5.13"

// Bounds on what a file can make the parser do. Exceeding the key, certificate, bag or nesting
// limit refuses the file; content infos past the eighth are not read, and a longer key id counts
// as absent.
#define PFX_MAX_CONTENT_INFOS 8u
#define PFX_MAX_BAGS          64u
#define PFX_MAX_NESTING       4u
#define PFX_MAX_KEYS          8u
#define PFX_MAX_CERTS         16u
#define PFX_MAX_KEY_ID        64u

// Holds a private key in the clear, so the record must be wiped and not merely freed.
typedef struct PfxKey {
    KeyBlob key;
    uint8_t id[PFX_MAX_KEY_ID];
    uint32_t idSize; /* 0: no localKeyId */
} PfxKey;

typedef struct PfxCert {
    uint8_t* der; /* MemAlloc */
    uint32_t size;
    uint8_t id[PFX_MAX_KEY_ID];
    uint32_t idSize;
} PfxCert;

// What has been gathered from the file so far. The record owns the certificates' buffers; the two
// password pointers are borrowed from PfxImportData and must outlive it. It is kept on the heap
// because of its size.
typedef struct PfxBags {
    PfxKey keys[PFX_MAX_KEYS];
    uint32_t keyCount;
    PfxCert certs[PFX_MAX_CERTS];
    uint32_t certCount;
    const char* password; /* ANSI; null: the empty P */
    const char* utf8;     /* the same text in UTF-8, for PBES2 */
} PfxBags;

static int IsOid(const DerNode* node, const char* text)
{
    char buf[OID_TEXT_SIZE];
    return node && node->tag == 0x06 && OidFromNode(node, buf, sizeof buf) == CL_OK && strcmp(buf, text) == 0;
}

// Bytes below 0x80 are the same in UTF-8 as in the ANSI text, so such a password needs no second
// form.
static int IsAscii(const char* text)
{
    for (; *text; ++text)
        if ((uint8_t)*text >= 0x80)
            return 0;
    return 1;
}

/* The ANSI text in UTF-8 (a MemAlloc copy of *size bytes with its NUL), or
 * null when it cannot be converted; the UTF-16 step is wiped. */
static char* Utf8Copy(const char* ansi, uint32_t* size)
{
    wchar_t wide[256];
    uint32_t count = sizeof wide / sizeof wide[0];
    char* out = nullptr;
    // With length -1 the count n includes the NUL, so the copy is a finished C string.
    int n = StrAnsiToWide(ansi, wide, &count) == CL_OK
                ? WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr)
                : 0;
    // A failed second conversion wipes and frees the copy, and the null result sends the caller on
    // with the ANSI bytes alone.
    if (n > 0 && MemAlloc(&out, nullptr, (uint32_t)n) == CL_OK &&
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, n, nullptr, nullptr) != n) {
        MemWipe(out, (uint32_t)n);
        MemFree(&out);
    }
    MemWipe(wide, sizeof wide);
    if (out)
        *size = (uint32_t)n;
    return out;
}

/* PBES2's PBKDF2 takes the password's bytes, which the tools that write
 * PFX files give in UTF-8 (the PKCS#12 schemes and the MAC take the
 * BMPString); the ANSI bytes are tried after it, for files written that
 * way. Both the same (ASCII, the empty P): one try. */
static ClErrorCode DecryptWithForms(const DerNode* alg, const PfxBags* bags,
                                    ClErrorCode (*decrypt)(const DerNode*, const char*, uint8_t**, uint32_t*),
                                    const DerNode* input, uint8_t** out, uint32_t* outSize)
{
    // alg does no more than choose the first form; decrypt gets input, which may be a whole
    // ContentInfo. A null alg, another scheme or a missing UTF-8 copy leaves the ANSI form as the
    // one try.
    const char* first = bags->password;
    if (alg && alg->tag == 0x30 && IsOid(alg->firstChild, OID_PBES2) && bags->utf8)
        first = bags->utf8;
    ClErrorCode rc = decrypt(input, first, out, outSize);
    // The pointer test comes first: if the first try already used bags->password, a repeat would
    // give the same result. With the empty P both are null, and strcmp is not reached.
    if (rc != CL_OK && first != bags->password && bags->password && strcmp(first, bags->password) != 0)
        rc = decrypt(input, bags->password, out, outSize);
    return rc;
}

/* The contentEncryptionAlgorithm of an encryptedData ContentInfo, or null. */
static const DerNode* EncryptedDataAlgorithm(const DerNode* contentInfo)
{
    // The path is ContentInfo, [0], EncryptedData, past its version to EncryptedContentInfo, then
    // past the content type to the algorithm. Each step yields null if the one before failed, so a
    // malformed tree ends in null.
    const DerNode* e0 = contentInfo && contentInfo->tag == 0x30 && contentInfo->firstChild
                            ? contentInfo->firstChild->next
                            : nullptr;
    const DerNode* seq = e0 && e0->tag == 0xA0 ? e0->firstChild : nullptr;
    const DerNode* version = seq && seq->tag == 0x30 ? seq->firstChild : nullptr;
    const DerNode* info = version ? version->next : nullptr;
    const DerNode* type = info && info->tag == 0x30 ? info->firstChild : nullptr;
    return type ? type->next : nullptr;
}

/* The content of a data ContentInfo's [0] OCTET STRING, in the tree. */
static const DerNode* DataContent(const DerNode* contentInfo)
{
    // The node returned belongs to the tree and lives as long as it. Empty content also gives
    // null, so a result has at least one byte.
    if (!contentInfo || contentInfo->tag != 0x30 || !IsOid(contentInfo->firstChild, OID_DATA))
        return nullptr;
    const DerNode* e0 = contentInfo->firstChild->next;
    const DerNode* octets = e0 && e0->tag == 0xA0 ? e0->firstChild : nullptr;
    return octets && octets->tag == 0x04 && octets->length && octets->data ? octets : nullptr;
}

// Derives a MAC key from the password and compares the HMAC of the authenticated content with the
// stored one. A wrong password and altered content both end in CL_ERR_BAD_DATA, the answer
// PfxImportData looks for before it retries an empty password.
ClErrorCode Pkcs12VerifyMac(const DerNode* authSafe, const DerNode* macData, const char* password)
{
    const DerNode* content = DataContent(authSafe);
    if (!content || !macData || macData->tag != 0x30)
        return CL_ERR_BAD_DATA;
    // MacData is DigestInfo, salt and an optional count; DigestInfo is the hash algorithm and the
    // expected MAC.
    const DerNode* digestInfo = macData->firstChild;
    const DerNode* salt = digestInfo ? digestInfo->next : nullptr;
    const DerNode* count = salt ? salt->next : nullptr;
    const DerNode* alg = digestInfo && digestInfo->tag == 0x30 ? digestInfo->firstChild : nullptr;
    const DerNode* expected = alg ? alg->next : nullptr;
    if (!alg || alg->tag != 0x30 || !expected || expected->tag != 0x04 || !salt || salt->tag != 0x04)
        return CL_ERR_BAD_DATA;
    // An absent count means 1, the standard's default.
    int32_t iterations = 1;
    if (count) {
        ClErrorCode rc = DerGetInteger(count, &iterations);
        // The answer for an integer of more than 32 bits, refused like other counts above the
        // bound.
        if (rc == 0xFFFFFFFFu)
            return CL_ERR_NOT_SUPPORTED;
        if (rc != CL_OK || iterations < 1)
            return CL_ERR_BAD_DATA;
        if ((uint32_t)iterations > PBE_MAX_ITERATIONS)
            return CL_ERR_NOT_SUPPORTED;
    }
    KeyType kt = 0;
    HashId hash = HASH_ALG_NONE;
    uint32_t digest = 0;
    if (OidToAlgorithm(alg->firstChild, &kt, &hash) != CL_OK || hash == HASH_ALG_NONE ||
        HashGetSizesById(hash, nullptr, nullptr, &digest) != CL_OK || digest == 0)
        return CL_ERR_BAD_DATA;
    uint8_t macKey[HASH_MAX_DIGEST_SIZE], mac[HASH_MAX_DIGEST_SIZE];
    uint32_t macSize = sizeof mac;
    // The MAC key is as long as the digest: 20 bytes for SHA-1, 32 for SHA-256.
    ClErrorCode rc = Pkcs12Kdf(password, 0xFFFFFFFFu, salt->length ? salt->data : nullptr, salt->length,
                               PKCS12_KDF_MAC, (uint32_t)iterations, hash, macKey, digest);
    // The MAC covers the OCTET STRING's content, without its tag and length bytes.
    if (rc == CL_OK)
        rc = HmacCompute(hash, macKey, digest, content->data, content->length, mac, &macSize);
    if (rc == CL_OK) {
        // A length mismatch alone makes diff nonzero, and the loop stays within the shorter of the
        // two. Differences are gathered without leaving at the first one, so the time taken does
        // not tell where the values part.
        uint8_t diff = expected->length == macSize ? 0 : 1;
        for (uint32_t i = 0; i < macSize && i < expected->length; ++i)
            diff |= (uint8_t)(mac[i] ^ expected->data[i]);
        rc = diff ? CL_ERR_BAD_DATA : CL_OK;
    }
    MemWipe(macKey, sizeof macKey);
    MemWipe(mac, sizeof mac);
    return rc;
}

/* The localKeyId of a bag's attribute SET (absent: size 0). */
static void ReadKeyId(const DerNode* attrs, uint8_t* id, uint32_t* idSize)
{
    *idSize = 0;
    // Each attribute is a SEQUENCE of an OID and a SET of values; the first value is used. The
    // search ends at the first localKeyId even if its value is unusable, and then the size stays 0
    // and the key is treated as having no id.
    for (const DerNode* a = attrs ? attrs->firstChild : nullptr; a; a = a->next) {
        if (a->tag != 0x30 || !IsOid(a->firstChild, OID_LOCAL_KEY_ID))
            continue;
        const DerNode* set = a->firstChild->next;
        const DerNode* v = set && set->tag == 0x31 ? set->firstChild : nullptr;
        if (v && v->tag == 0x04 && v->length && v->length <= PFX_MAX_KEY_ID) {
            memcpy(id, v->data, v->length);
            *idSize = v->length;
        }
        return;
    }
}

// Declared ahead because the two readers call each other: a bag may hold a nested SafeContents.
static ClErrorCode ReadSafeContents(const DerNode* contents, PfxBags* bags, uint32_t depth);

// Parses one PKCS#8 key into the next free slot. The count goes up only after the parse has
// succeeded, so entries below keyCount are complete. A ninth key refuses the file.
static ClErrorCode AddKeyFromDer(const uint8_t* der, uint32_t size, const DerNode* attrs, PfxBags* bags)
{
    if (bags->keyCount >= PFX_MAX_KEYS)
        return CL_ERR_BAD_DATA;
    PfxKey* k = &bags->keys[bags->keyCount];
    ClErrorCode rc = Pkcs8ReadKey(der, size, &k->key);
    if (rc != CL_OK)
        return rc;
    ReadKeyId(attrs, k->id, &k->idSize);
    bags->keyCount++;
    return CL_OK;
}

// Sorts one SafeBag by its OID: keys and certificates are added to bags, a nested SafeContents is
// read recursively, and other kinds are passed over. An error here ends the whole import.
static ClErrorCode ReadBag(const DerNode* bag, PfxBags* bags, uint32_t depth)
{
    if (!bag || bag->tag != 0x30 || !bag->firstChild || bag->firstChild->tag != 0x06)
        return CL_ERR_BAD_DATA;
    const DerNode* id = bag->firstChild;
    // A bag is an OID, a [0] holding the value, and an optional SET of attributes. A missing SET
    // gives null, which ReadKeyId takes as no id.
    const DerNode* e0 = id->next;
    if (!e0 || e0->tag != 0xA0 || !e0->firstChild)
        return CL_ERR_BAD_DATA;
    const DerNode* value = e0->firstChild;
    const DerNode* attrs = e0->next && e0->next->tag == 0x31 ? e0->next : nullptr;
    if (IsOid(id, OID_KEY_BAG)) {
        // The PKCS#8 reader wants DER bytes and the tree holds nodes, so the value is encoded
        // again: the first call gives the size, the second the bytes.
        uint32_t size = 0;
        if (DerEncode(value, nullptr, &size) != CL_OK)
            return CL_ERR_BAD_DATA;
        uint8_t* der = nullptr;
        ClErrorCode rc = MemAlloc(&der, nullptr, size);
        if (rc == CL_OK)
            rc = DerEncode(value, der, &size);
        if (rc == CL_OK)
            rc = AddKeyFromDer(der, size, attrs, bags);
        // An unencrypted private key, so it is wiped before it is freed.
        if (der)
            MemWipe(der, size);
        MemFree(&der);
        return rc;
    }
    if (IsOid(id, OID_SHROUDED_BAG)) {
        if (value->tag != 0x30 || !value->firstChild)
            return CL_ERR_BAD_DATA;
        // EncryptedPrivateKeyInfo { algorithm, OCTET STRING }: the content
        // follows the algorithm as in EncryptedData, tagged 04.
        const DerNode* alg = value->firstChild;
        const DerNode* enc = alg->next;
        if (!enc || enc->tag != 0x04)
            return CL_ERR_BAD_DATA;
        DerNode* copy = nullptr;
        DerNode* algCopy = nullptr;
        uint8_t* plain = nullptr;
        uint32_t plainSize = 0;
        uint32_t algSize = 0;
        uint8_t* algDer = nullptr;
        // The decryption expects the content as the algorithm's next sibling. The caller's tree is
        // const and must not be relinked, so the algorithm is encoded and parsed again into a
        // private copy.
        ClErrorCode rc = DerEncode(alg, nullptr, &algSize);
        if (rc == CL_OK)
            rc = MemAlloc(&algDer, nullptr, algSize);
        if (rc == CL_OK)
            rc = DerEncode(alg, algDer, &algSize);
        if (rc == CL_OK)
            rc = DerParse(algDer, algSize, &algCopy);
        // Tag 0x80 is the implicit [0] that encrypted content carries inside EncryptedData.
        if (rc == CL_OK)
            rc = DerNewPrimitive(0x80, enc->data, enc->length, &copy);
        if (rc == CL_OK) {
            algCopy->next = copy;  // the content as the algorithm's next sibling
            rc = DecryptWithForms(algCopy, bags, Pkcs7DecryptContent, algCopy, &plain, &plainSize);
            // Unlinked again, so that the two nodes are separate when each gets its own DerFree
            // below.
            algCopy->next = nullptr;
        }
        // Failure to decrypt this bag fails the import, unlike an undecryptable content info,
        // which PfxImportData skips.
        if (rc == CL_OK)
            rc = AddKeyFromDer(plain, plainSize, attrs, bags);
        if (plain)
            MemWipe(plain, plainSize);
        MemFree(&plain);
        MemFree(&algDer);
        DerFree(&copy);
        DerFree(&algCopy);
        return rc;
    }
    if (IsOid(id, OID_CERT_BAG)) {
        const DerNode* certId = value->tag == 0x30 ? value->firstChild : nullptr;
        if (!certId || certId->tag != 0x06)
            return CL_ERR_BAD_DATA;
        if (!IsOid(certId, OID_X509_CERT))
            return CL_OK;  // another kind of certificate: skipped
        const DerNode* c0 = certId->next;
        const DerNode* octets = c0 && c0->tag == 0xA0 ? c0->firstChild : nullptr;
        if (!octets || octets->tag != 0x04 || !octets->length || !octets->data)
            return CL_ERR_BAD_DATA;
        if (bags->certCount >= PFX_MAX_CERTS)
            return CL_ERR_BAD_DATA;
        PfxCert* c = &bags->certs[bags->certCount];
        // The bytes are copied because the tree they lie in is freed once this SafeContents has
        // been read.
        ClErrorCode rc = MemAlloc(&c->der, octets->data, octets->length);
        if (rc != CL_OK)
            return rc;
        c->size = octets->length;
        ReadKeyId(attrs, c->id, &c->idSize);
        bags->certCount++;
        return CL_OK;
    }
    // The depth rises with each nesting, which bounds the recursion.
    if (IsOid(id, OID_CONTENTS_BAG))
        return ReadSafeContents(value, bags, depth + 1);
    return CL_OK;  // crlBag, secretBag and unknown kinds: skipped
}

static ClErrorCode ReadSafeContents(const DerNode* contents, PfxBags* bags, uint32_t depth)
{
    // The outermost call has depth 0, so four nested levels are read and a fifth is refused.
    if (depth > PFX_MAX_NESTING || !contents || contents->tag != 0x30)
        return CL_ERR_BAD_DATA;
    uint32_t n = 0;
    for (const DerNode* bag = contents->firstChild; bag; bag = bag->next) {
        // Counted for each SafeContents separately: 64 bags pass, the 65th refuses the file.
        if (++n > PFX_MAX_BAGS)
            return CL_ERR_BAD_DATA;
        ClErrorCode rc = ReadBag(bag, bags, depth);
        if (rc != CL_OK)
            return rc;
    }
    return CL_OK;
}

// Parses one decrypted or plain SafeContents and frees its tree straight away. What bags keeps
// must therefore be copied while it is read.
static ClErrorCode ReadSafeContentsDer(const uint8_t* der, uint32_t size, PfxBags* bags)
{
    DerNode* tree = nullptr;
    ClErrorCode rc = DerParse(der, size, &tree);
    if (rc == CL_OK)
        rc = ReadSafeContents(tree, bags, 0);
    DerFree(&tree);
    return rc;
}

static int SamePublicKey(const KeyBlob* key, const KeyBlob* pub)
{
    // Equal type and length come first, because the comparisons below use the key's length for
    // both records.
    if (key->keyType != pub->keyType || key->keyLength != pub->keyLength)
        return 0;
    // The exponent's length is compared before its bytes, so a short one cannot match the start of
    // a longer one.
    if (key->keyType == KEY_TYPE_RSA)
        return key->rsa.exponentLength == pub->rsa.exponentLength &&
               memcmp(key->rsa.e, pub->rsa.e, key->rsa.exponentLength) == 0 &&
               memcmp(key->rsa.n, pub->rsa.n, key->keyLength) == 0;
    if (key->keyType == KEY_TYPE_SM2)
        return memcmp(key->sm2.x, pub->sm2.x, 32) == 0 && memcmp(key->sm2.y, pub->sm2.y, 32) == 0;
    // The length is held against the array size before the coordinates are read.
    return key->keyLength <= KEY_BLOB_ECC_MAX && memcmp(key->ecc.x, pub->ecc.x, key->keyLength) == 0 &&
           memcmp(key->ecc.y, pub->ecc.y, key->keyLength) == 0;
}

/* The certificate of a key: by localKeyId, else (a key without id)
 * the one certificate of its public key. -1 when none; -2 when the
 * certificate that the id names carries another public key. */
static int PairKey(const PfxBags* bags, const PfxKey* key)
{
    CertInfo* info = nullptr;  // too large for the stack; one per call keeps imports thread-safe
    // Running out of memory counts as no certificate found.
    if (MemAlloc(&info, nullptr, sizeof *info) != CL_OK)
        return -1;
    int found = -1;
    for (uint32_t i = 0; i < bags->certCount && found == -1; ++i) {
        const PfxCert* c = &bags->certs[i];
        int byId = key->idSize && c->idSize == key->idSize && memcmp(c->id, key->id, key->idSize) == 0;
        // A key with an id looks at certificates of that id and no others. With id 01 and
        // certificates without id and with id 01, the first is passed over; the second gives index
        // 1 if its public key fits, else -2. If none has the id the result stays -1, even if a
        // public key would match.
        if (key->idSize && !byId)
            continue;
        // Cleared for each certificate, so a failed parse cannot leave the previous public key to
        // compare with.
        memset(info, 0, sizeof *info);
        info->level = CERT_PARSE_BASIC;
        // A certificate that does not parse counts as a different key. If the id names it, that
        // refuses the file.
        int same = CertParse(c->der, c->size, nullptr, 1, info) == CL_OK && SamePublicKey(&key->key, &info->publicKey);
        if (byId)
            found = same ? (int)i : -2;
        else if (same)
            found = (int)i;
    }
    MemFree(&info);
    return found;
}

static void FreeBags(PfxBags* bags)
{
    for (uint32_t i = 0; i < bags->certCount; ++i)
        MemFree(&bags->certs[i].der);
    // The whole record is wiped, including slots beyond keyCount that an unfinished key may have
    // touched. The certificates are public and are just freed.
    MemWipe(bags, sizeof *bags);
}

ClErrorCode PfxImportData(const uint8_t* pfx, uint32_t pfxSize, const char* password, KeyBlob* keyBlob,
                          uint8_t* certOut, uint32_t* certOutSize)
{
    if (!pfx || !password || !keyBlob || !certOutSize)
        return CL_ERR_INVALID_PARAM;
    if (!pfxSize)
        return CL_ERR_BAD_DATA;
    DerNode* tree = nullptr;
    DerNode* authTree = nullptr;
    PfxBags* bags = nullptr;
    ClErrorCode rc = DerParse(pfx, pfxSize, &tree);
    const DerNode* version = rc == CL_OK && tree->tag == 0x30 ? tree->firstChild : nullptr;
    const DerNode* authSafe = version ? version->next : nullptr;
    const DerNode* macData = authSafe ? authSafe->next : nullptr;
    // The MAC is required: without macData the file is refused before anything is decrypted.
    if (rc == CL_OK && (!version || version->tag != 0x02 || !authSafe || authSafe->tag != 0x30 || !macData))
        rc = CL_ERR_BAD_DATA;
    const char* form = password;
    if (rc == CL_OK) {
        rc = Pkcs12VerifyMac(authSafe, macData, password);
        // An empty password has two encodings: the two zero bytes of an empty BMPString, tried
        // first, and no bytes at all. Whichever matches the MAC is used for the decryptions too,
        // through form.
        if (rc == CL_ERR_BAD_DATA && !password[0] && Pkcs12VerifyMac(authSafe, macData, nullptr) == CL_OK) {
            rc = CL_OK;
            form = nullptr;  // the empty P matched
        }
    }
    char* utf8 = nullptr;
    uint32_t utf8Size = 0;
    if (rc == CL_OK && form && !IsAscii(form))
        utf8 = Utf8Copy(form, &utf8Size);  // none: the ANSI bytes alone
    // Not null when rc is CL_OK, since the MAC check above has already refused an authSafe without
    // content.
    const DerNode* content = rc == CL_OK ? DataContent(authSafe) : nullptr;
    if (rc == CL_OK)
        rc = DerParse(content->data, content->length, &authTree);
    if (rc == CL_OK && authTree->tag != 0x30)
        rc = CL_ERR_BAD_DATA;
    // A file with a valid MAC and no contents is reported as not found, not as damaged.
    if (rc == CL_OK && !authTree->firstChild)
        rc = CL_ERR_NOT_FOUND;
    // The counters are not set here, so they rest on MemAlloc giving zeroed memory for a null
    // source.
    if (rc == CL_OK)
        rc = MemAlloc(&bags, nullptr, sizeof *bags);
    uint32_t seen = 0;
    for (const DerNode* ci = rc == CL_OK ? authTree->firstChild : nullptr;
         ci && seen < PFX_MAX_CONTENT_INFOS && rc == CL_OK; ci = ci->next, ++seen) {
        bags->password = form;
        bags->utf8 = utf8;
        const DerNode* data = DataContent(ci);
        if (data) {
            // Plain content is protected by the MAC alone and needs no password.
            rc = ReadSafeContentsDer(data->data, data->length, bags);
            continue;
        }
        uint8_t* plain = nullptr;
        uint32_t plainSize = 0;
        // A skipped part is not reported by itself. If it held the certificate or the key, the
        // pairing below finds nothing and the import ends in CL_ERR_BAD_DATA.
        if (DecryptWithForms(EncryptedDataAlgorithm(ci), bags, Pkcs7ReadEncryptedData, ci, &plain, &plainSize) !=
            CL_OK)
            continue;  // neither form: skipped
        rc = ReadSafeContentsDer(plain, plainSize, bags);
        MemWipe(plain, plainSize);
        MemFree(&plain);
    }
    // The first key with its certificate; a certificate named by a key's
    // id that carries another public key refuses the file.
    int cert = -1;
    uint32_t key = 0;
    // -1 moves on to the next key; an index or -2 stops the loop with key still at the entry
    // concerned. With no keys cert stays -1, and the test after the loop refuses both negative
    // values.
    for (; rc == CL_OK && key < bags->keyCount; ++key) {
        cert = PairKey(bags, &bags->keys[key]);
        if (cert != -1)
            break;
    }
    if (rc == CL_OK && cert < 0)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK)
        rc = MemCopyOut(bags->certs[cert].der, bags->certs[cert].size, certOut, certOutSize);
    // Without certOut the call is a size query and keyBlob is left alone.
    if (rc == CL_OK && certOut)
        memcpy(keyBlob, &bags->keys[key].key, sizeof *keyBlob);
    // Comes after the copies above, which read from this record.
    if (bags)
        FreeBags(bags);
    MemFree(&bags);
    if (utf8)
        MemWipe(utf8, utf8Size);
    MemFree(&utf8);
    DerFree(&authTree);
    DerFree(&tree);
    return rc;
}

// Stored inverted, so the zero initial value means that the Windows route is in use.
static volatile LONG g_capiDisabled = 0;

void PfxSetCapiEnabled(int enabled)
{
    // Any nonzero argument enables. The setting holds for the whole process and is read at the
    // start of each file import.
    InterlockedExchange(&g_capiDisabled, enabled ? 0 : 1);
}

/* A system may export an RSA key whose parts do not belong together (one
 * seen: d and qInv exported as zeros when one of the private values is
 * shorter than its field). Such a key must never be reported as imported:
 * OpenSSL's check of the whole key (primes, n = p q, d, dP, dQ, qInv)
 * decides; a record without p and q fails it. */
static int RsaPartsConsistent(const KeyBlob* key)
{
    RSA* rsa = RsaNewFromRecord(key->keyLength, &key->rsa);
    // RSA_check_key answers 1 for a good key, 0 for a bad one and -1 for an error, so the test is
    // for 1 exactly.
    int ok = rsa && RSA_check_key(rsa) == 1;
    RSA_free(rsa);  // clears the private values
    return ok;
}

// Lets Windows open the PFX, takes the first certificate that is not self-signed and has a usable
// private key, and exports that key as a CryptoAPI blob. Each step runs only while rc is CL_OK,
// and the handles start at zero, so the single cleanup at the end releases just what was obtained.
ClErrorCode PfxImportCapi(const uint8_t* pfx, uint32_t pfxSize, const char* password, KeyBlob* keyBlob,
                          uint8_t* certOut, uint32_t* certOutSize)
{
    if (!pfx || !password || !keyBlob || !certOutSize)
        return CL_ERR_INVALID_PARAM;
    if (!pfxSize)
        return CL_ERR_BAD_DATA;
    wchar_t wide[256];
    uint32_t count = 256;
    uint8_t* copy = nullptr;
    uint8_t* exported = nullptr;
    DWORD exportedSize = 0;
    HCERTSTORE store = nullptr;
    PCCERT_CONTEXT cert = nullptr;
    HCRYPTPROV prov = 0;
    BOOL mustFree = FALSE;
    HCRYPTKEY key = 0;
    KeyBlob* read = nullptr;
    ClErrorCode rc = StrAnsiToWide(password, wide, &count);
    if (rc == CL_OK)
        rc = MemAlloc(&copy, pfx, pfxSize);
    if (rc == CL_OK) {
        // The blob structure takes a non-const pointer, so Windows works on a copy of the caller's
        // data.
        CRYPT_DATA_BLOB blob = { pfxSize, copy };
        store = PFXImportCertStore(&blob, wide, CRYPT_EXPORTABLE);
        if (!store)
            rc = CapiLastError();
    }
    // The enumeration frees the context passed in, so continue leaks nothing. After break the
    // context is still held and is freed in the cleanup.
    while (rc == CL_OK && (cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
        const CERT_INFO* ci = cert->pCertInfo;
        if (CapiNameEqual(ci->Issuer.cbData, ci->Issuer.pbData, ci->Subject.cbData, ci->Subject.pbData) == 0)
            continue;  // self-signed: left to the own parser
        DWORD spec = 0;
        // The flag makes Windows compare the provider's public key with the certificate's, so a
        // stale container of the same name is not accepted.
        if (CryptAcquireCertificatePrivateKey(cert, CRYPT_ACQUIRE_COMPARE_KEY_FLAG, nullptr, &prov, &spec,
                                              &mustFree) && prov)
            break;
        prov = 0;
    }
    if (rc == CL_OK && !cert)
        rc = CapiLastError();
    // The key may be stored as an exchange or a signature key, so both are tried.
    if (rc == CL_OK && !CryptGetUserKey(prov, AT_KEYEXCHANGE, &key) && !CryptGetUserKey(prov, AT_SIGNATURE, &key))
        rc = CapiLastError();
    // The first call asks for the size alone. A 4096-bit RSA key takes 2324 bytes: 20 of header,
    // 512 each for n and d, and five values of 256. An 8192-bit key needs 4628 and is refused.
    if (rc == CL_OK && (!CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, nullptr, &exportedSize) || !exportedSize ||
                        exportedSize > 4096))
        rc = exportedSize > 4096 ? CL_ERR_BAD_LENGTH : CapiLastError();
    if (rc == CL_OK)
        rc = MemAlloc(&exported, nullptr, exportedSize);
    if (rc == CL_OK && !CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, exported, &exportedSize))
        rc = CapiLastError();
    if (rc == CL_OK)
        rc = MemAlloc(&read, nullptr, sizeof *read);
    if (rc == CL_OK)
        rc = KeyBlobFromCapiBlob(exported, exportedSize, read);
    if (rc == CL_OK && !RsaPartsConsistent(read))
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK)
        rc = MemCopyOut(cert->pbCertEncoded, cert->cbCertEncoded, certOut, certOutSize);
    // Written last, after the consistency check and the certificate copy, so a failed call leaves
    // the caller's record untouched.
    if (rc == CL_OK && certOut)
        memcpy(keyBlob, read, sizeof *read);
    if (read)
        MemWipe(read, sizeof *read);
    MemFree(&read);
    if (exported)
        MemWipe(exported, exportedSize);
    MemFree(&exported);
    // The key handle belongs to the provider context and must go before it.
    if (key)
        CryptDestroyKey(key);
    // mustFree tells whether the context is the caller's to release or one that Windows keeps with
    // the certificate.
    if (prov && mustFree)
        CryptReleaseContext(prov, 0);
    if (cert)
        CertFreeCertificateContext(cert);
    if (store) {
        // Importing a PFX with these flags leaves its keys in persistent containers on the
        // machine. They are found through the store, so they are deleted before it is closed.
        CapiDeleteKeyContainers(store);
        CertCloseStore(store, 0);
    }
    MemWipe(wide, sizeof wide);
    if (copy)
        MemWipe(copy, pfxSize);
    MemFree(&copy);
    return rc;
}

ClErrorCode PfxImportFile(const char* pfxPath, const char* password, KeyBlob* keyBlob, uint8_t* certOut,
                          uint32_t* certOutSize)
{
    if (!pfxPath || !password || !keyBlob || !certOutSize)
        return CL_ERR_INVALID_PARAM;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ClErrorCode rc = FileReadAll(pfxPath, &data, &size);
    if (rc == CL_OK && !size)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK) {
        // The Windows attempt gets its own copy of the size. If it fails after changing it, the
        // parser still sees the buffer size the caller gave.
        uint32_t capiSize = *certOutSize;
        // Any failure of the Windows route, a short buffer included, leads to the own parser,
        // whose result is the one returned.
        if (g_capiDisabled || PfxImportCapi(data, size, password, keyBlob, certOut, &capiSize) != CL_OK)
            rc = PfxImportData(data, size, password, keyBlob, certOut, certOutSize);
        else
            *certOutSize = capiSize;
    }
    // The file may hold an unencrypted key, so its bytes are wiped as well.
    if (data)
        MemWipe(data, size);
    MemFree(&data);
    return rc;
}
