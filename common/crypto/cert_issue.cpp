/*
 * Issues signed X.509 certificates. CertIssue is the core: BuildTbs assembles the tbsCertificate
 * tree, which is encoded, signed and joined with its signature. CertIssueFromCert and
 * CertIssueFromText only obtain the Names and then call it, the latter with the issuer that
 * CertSetIssuer stored in g_issuer. That record and the clock pointer g_utcNow are process-wide
 * and have no lock, so neither may change while a certificate is being issued.
 */
#include "common/crypto/cert_issue.h"

#include <stdio.h>
#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/cert_build.h"
#include "common/crypto/cert_parse.h"
#include "common/crypto/hash.h"
#include "common/crypto/public_key_der.h"
#include "common/crypto/sig_encoding.h"

namespace {

const uint16_t kTagSequence = 0x30;
const uint16_t kTagContext0 = 0xA0;

/* The registered issuer: key record, name text and its length (0: none). */
struct IssuerRecord {
    KeyBlob key;
    char text[CERT_ISSUER_TEXT_MAX + 1];
    uint32_t length;
};
IssuerRecord g_issuer;

ClErrorCode (*g_utcNow)(DateTime*) = TimeGetUtcNow;

bool IsLeap(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

ClErrorCode NewTime(const DateTime& t, bool general, DerNode** out)
{
    // The longer form, YYYYMMDDHHMMSSZ, needs 15 characters and the terminator.
    char text[20];
    if (general) {
        snprintf(text, sizeof(text), "%04u%02u%02u%02u%02u%02uZ", t.year, t.month, t.day, t.hour, t.minute,
                 t.second);
        return DerNewGeneralizedTime(text, out);
    }
    snprintf(text, sizeof(text), "%02u%02u%02u%02u%02u%02uZ", t.year % 100u, t.month, t.day, t.hour, t.minute,
             t.second);
    return DerNewUtcTime(text, out);
}

/* The signature algorithm OID and hash of an issuer key type. */
ClErrorCode IssuerAlgorithm(KeyType keyType, const char** oid, HashId* hash)
{
    // SM2 is tested before the general curve flag, so it gets SM3 even if its type carries that
    // flag too.
    if (keyType == KEY_TYPE_RSA) {
        *oid = "1.2.840.113549.1.1.11";
        *hash = HASH_ALG_SHA256;
    } else if (keyType == KEY_TYPE_SM2) {
        *oid = "1.2.156.10197.1.501";
        *hash = HASH_ALG_SM3;
    } else if ((keyType & KEY_TYPE_ECC_FLAG) != 0) {
        *oid = "1.2.840.10045.4.3.2";
        *hash = HASH_ALG_SHA256;
    } else {
        return CL_ERR_INVALID_PARAM;
    }
    return 0;
}

ClErrorCode BuildTbs(const KeyBlob* issuerKey, const uint8_t* issuerDn, uint32_t issuerDnSize,
                     const KeyBlob* subjectKey, const uint8_t* subjectDn, uint32_t subjectDnSize, CertUsage usage,
                     const char* sigOid, DerNode** out)
{
    (void)issuerKey;
    uint8_t md5[16];
    uint8_t keyId[20];
    DerNode* tbs = nullptr;
    DerNode* node = nullptr;
    DerNode* exts = nullptr;
    // MD5 serves only to derive the serial number, so the same subject Name gets the same serial
    // each time.
    ClErrorCode r = HashData(HASH_ALG_MD5, subjectDn, subjectDnSize, md5) == 16 ? 0 : CL_ERR_FAILED;
    if (r == 0)
        r = DerNewSequence(&tbs);
    // Versions count from 0, so 2 stands for version 3. The INTEGER is then wrapped in the
    // explicit [0].
    if (r == 0 && (r = DerNewIntegerU32(2, &node)) == 0) {
        if ((r = DerWrap(kTagContext0, &node)) != 0)
            DerFree(&node);
        if (r == 0)
            r = DerAppendMade(tbs, 0, &node);
    }
    // Digest bytes 01 02 03 84 give 0x84030201.
    const uint32_t serial = (uint32_t)md5[0] | ((uint32_t)md5[1] << 8) | ((uint32_t)md5[2] << 16) |
                            ((uint32_t)md5[3] << 24);
    // From here the children are appended in the order the standard fixes, which is also the order
    // CertReadTbs checks when reading.
    if (r == 0)
        r = DerAppendMade(tbs, DerNewIntegerU32(serial, &node), &node);
    if (r == 0)
        r = DerAppendMade(tbs, DerNewAlgorithmId(sigOid, nullptr, &node), &node);
    if (r == 0)
        r = DerAppendMade(tbs, DerParse(issuerDn, issuerDnSize, &node), &node);
    if (r == 0)
        r = DerAppendMade(tbs, CertBuildValidity(&node), &node);
    if (r == 0)
        r = DerAppendMade(tbs, DerParse(subjectDn, subjectDnSize, &node), &node);
    // Fills keyId, which CertNewExtensions reads next, so these two steps cannot be swapped.
    if (r == 0)
        r = DerAppendMade(tbs, CertNewSpki(subjectKey, &node, keyId), &node);
    if (r == 0)
        r = CertNewExtensions(usage, keyId, &exts);
    if (r == 0)
        r = DerAppendMade(tbs, 0, &exts);
    DerFree(&exts);
    if (r != 0) {
        DerFree(&tbs);
        return r;
    }
    *out = tbs;
    return 0;
}

}  // namespace

// Only the function pointer is kept, so the CertClock itself need not outlive the call.
void CertSetClock(const CertClock* clock) { g_utcNow = (clock && clock->utcNow) ? clock->utcNow : TimeGetUtcNow; }

ClErrorCode CertBuildValidity(DerNode** validity)
{
    if (!validity)
        return CL_ERR_INVALID_PARAM;
    *validity = nullptr;
    DateTime from;
    memset(&from, 0, sizeof(from));
    ClErrorCode r = g_utcNow(&from);
    if (r != 0)
        return r;
    DateTime to = from;
    to.year = (uint16_t)(from.year + 30);
    // 29 February 2024 plus thirty years falls in 2054, a common year, and becomes 1 March 2054.
    if (to.month == 2 && to.day == 29 && !IsLeap(to.year)) {
        to.month = 3;
        to.day = 1;
    }
    // One choice serves both times: a start in 2019 ends in 2049 and both stay UTCTime; a start in
    // 2020 ends in 2050 and both become GeneralizedTime. UTCTime has two year digits, and 50 would
    // be read as 1950.
    const bool general = from.year >= 2050 || to.year >= 2050;
    DerNode* seq = nullptr;
    DerNode* node = nullptr;
    r = DerNewSequence(&seq);
    if (r == 0)
        r = DerAppendMade(seq, NewTime(from, general, &node), &node);
    if (r == 0)
        r = DerAppendMade(seq, NewTime(to, general, &node), &node);
    if (r != 0) {
        DerFree(&seq);
        return r;
    }
    *validity = seq;
    return 0;
}

ClErrorCode CertIssue(const KeyBlob* issuerKey, const uint8_t* issuerDnDer, uint32_t issuerDnSize,
                      const KeyBlob* subjectKey, const uint8_t* subjectDnDer, uint32_t subjectDnSize,
                      CertUsage usage, uint8_t* out, uint32_t* outSize)
{
    if (!issuerKey || issuerKey->keyType == KEY_TYPE_NONE || !issuerDnDer || issuerDnSize == 0 || !subjectKey ||
        !subjectDnDer || subjectDnSize == 0 || !outSize)
        return CL_ERR_INVALID_PARAM;
    const char* sigOid = nullptr;
    HashId hash = 0;
    ClErrorCode r = IssuerAlgorithm(issuerKey->keyType, &sigOid, &hash);
    if (r != 0)
        return r;
    DerNode* tbs = nullptr;
    DerNode* cert = nullptr;
    uint8_t* tbsDer = nullptr;
    uint32_t tbsSize = 0;
    uint8_t sig[SIG_RAW_MAX];
    // The 16 extra bytes make room for the SEQUENCE and INTEGER headers and for a sign byte before
    // each of the two numbers.
    uint8_t sigDer[SIG_RAW_MAX + 16];
    uint32_t sigSize = sizeof(sig), sigDerSize = sizeof(sigDer);
    // IssuerAlgorithm has already refused other key types, so whatever is not RSA is a curve key
    // with a two-part signature.
    const bool curve = issuerKey->keyType != KEY_TYPE_RSA;
    r = BuildTbs(issuerKey, issuerDnDer, issuerDnSize, subjectKey, subjectDnDer, subjectDnSize, usage, sigOid,
                 &tbs);
    if (r == 0 && !out) {
        /* The size query: the longest signature of the key. */
        if (issuerKey->keyLength == 0 || issuerKey->keyLength > SIG_RAW_MAX / 2)
            r = CL_ERR_INVALID_PARAM;
        sigSize = curve ? 2 * issuerKey->keyLength : issuerKey->keyLength;
        if (r == 0) {
            // Filling with 0xFF sets the top bit of both halves, so each INTEGER needs a leading
            // 00 and comes out at its longest. For 32-byte halves that is 2 + 33 = 35 bytes each,
            // 72 with the SEQUENCE header.
            memset(sig, 0xFF, sigSize);
            if (curve)
                r = SigRawToDer(sig, sigSize, sigDer, &sigDerSize);
        }
    } else if (r == 0) {
        // Encodes twice, first for the size and then for the bytes. The tree must not change after
        // this: it is encoded again inside the certificate, and the signature covers these bytes.
        r = DerEncode(tbs, nullptr, &tbsSize);
        if (r == 0)
            r = MemAlloc(&tbsDer, nullptr, tbsSize);
        if (r == 0)
            r = DerEncode(tbs, tbsDer, &tbsSize);
        if (r == 0)
            r = AsymSign(issuerKey, hash, tbsDer, tbsSize, sig, &sigSize);
        // Curve signatures come back as two raw numbers side by side, while the certificate
        // carries them as a DER SEQUENCE.
        if (r == 0 && curve)
            r = SigRawToDer(sig, sigSize, sigDer, &sigDerSize);
    }
    if (r == 0) {
        // Clears tbs once the certificate holds it, so the DerFree of tbs below matters only when
        // an earlier step failed.
        r = CertNewCertificate(&tbs, sigOid, curve ? sigDer : sig, curve ? sigDerSize : sigSize, &cert);
    }
    uint32_t size = 0;
    if (r == 0)
        r = DerEncode(cert, nullptr, &size);
    if (r == 0 && out) {
        // The exact size is known only after signing, so a short buffer still costs a signature. A
        // buffer sized by a null-out query fits the longest one.
        if (*outSize < size)
            r = CL_ERR_BUFFER_TOO_SMALL;
        else
            r = DerEncode(cert, out, &size);
    }
    // Any other error leaves *outSize as the caller set it.
    if (r == 0 || r == CL_ERR_BUFFER_TOO_SMALL)
        *outSize = size;
    if (tbsDer)
        MemWipe(tbsDer, tbsSize);
    MemFree(&tbsDer);
    DerFree(&tbs);
    DerFree(&cert);
    return r;
}

ClErrorCode CertIssueFromCert(const KeyBlob* issuerKey, const uint8_t* issuerCertDer, uint32_t issuerCertSize,
                              const KeyBlob* subjectKey, const uint8_t* subjectDnDer, uint32_t subjectDnSize,
                              CertUsage usage, uint8_t* out, uint32_t* outSize)
{
    if (!issuerCertDer || issuerCertSize == 0)
        return CL_ERR_INVALID_PARAM;
    CertInfo* info = nullptr;
    ClErrorCode r = MemAlloc(&info, nullptr, sizeof(CertInfo));
    if (r != 0)
        return r;
    // The level is an input to CertParse, so it is set before the call.
    info->level = CERT_PARSE_BASIC;
    r = CertParse(issuerCertDer, issuerCertSize, nullptr, 1, info);
    // The subject is passed on as its DER, without a detour through text. It points into
    // issuerCertDer, which must therefore stay valid until CertIssue returns.
    if (r == 0)
        r = CertIssue(issuerKey, info->subject, info->subjectSize, subjectKey, subjectDnDer, subjectDnSize, usage,
                      out, outSize);
    MemFree(&info);
    return r;
}

void CertIssuerReset(void) { MemWipe(&g_issuer, sizeof(g_issuer)); }

ClErrorCode CertSetIssuer(const KeyBlob* issuerKey, const char* dnText, uint32_t dnSize)
{
    if (!issuerKey || !dnText)
        return CL_ERR_INVALID_PARAM;
    // Looks at no more than 256 characters, so a text without a terminator is not read further; a
    // result of 256 means too long. For a 10-character text a dnSize of 10 or 50 is accepted and 9
    // refused.
    const size_t length = strnlen(dnText, CERT_ISSUER_TEXT_MAX + 1);
    if (length > CERT_ISSUER_TEXT_MAX || dnSize < length)
        return CL_ERR_INVALID_PARAM;
    // Comes after the checks, so a refused call leaves the previous registration in place.
    CertIssuerReset();
    memcpy(&g_issuer.key, issuerKey, sizeof(KeyBlob));
    // Copies no terminator: the text relies on the record having been cleared just before, and
    // CertIssueFromText compares its strlen with the stored length.
    memcpy(g_issuer.text, dnText, length);
    g_issuer.length = (uint32_t)length;
    return 0;
}

ClErrorCode CertIssueFromText(const KeyBlob* subjectKey, const char* subjectDnText, uint32_t ignoredSize,
                              CertUsage usage, uint8_t* out, uint32_t* outSize)
{
    (void)ignoredSize;
    if (!subjectDnText)
        return CL_ERR_INVALID_PARAM;
    if (g_issuer.length == 0 || g_issuer.length != strlen(g_issuer.text) || g_issuer.key.keyType == KEY_TYPE_NONE)
        return CL_ERR_NOT_INITIALIZED;
    uint8_t* names = nullptr;
    // One block serves both Names: the issuer's in the first 4096 bytes, the subject's in the
    // second.
    ClErrorCode r = MemAlloc(&names, nullptr, 2 * 4096);
    if (r != 0)
        return r;
    // Capacities going in, encoded lengths coming out. A Name that needs more than 4096 bytes ends
    // in the encoder's error.
    uint32_t issuerSize = 4096, subjectSize = 4096;
    r = CertNameFromString(g_issuer.text, names, &issuerSize);
    if (r == 0)
        r = CertNameFromString(subjectDnText, names + 4096, &subjectSize);
    if (r == 0)
        r = CertIssue(&g_issuer.key, names, issuerSize, subjectKey, names + 4096, subjectSize, usage, out, outSize);
    MemFree(&names);
    return r;
}
