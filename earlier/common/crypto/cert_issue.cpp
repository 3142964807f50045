/*
 * Builds X.509 certificates as DER trees and signs them. Both entry points obtain the issuer and
 * subject names as DER and hand them to Issue, which has BuildTbs assemble the part to be signed,
 * signs its encoding and joins the two into the certificate. A null output takes the same path
 * with a filler signature, so that only the size is worked out. The registered issuer and the time
 * source are process-wide variables without a lock, and CertSetIssuer must run before
 * CertIssueFromText.
 */
#include "common/crypto/cert_issue.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/cert_build.h"
#include "common/crypto/cert_parse.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/dist_name.h"
#include "common/crypto/hash.h"
#include "common/crypto/sig_encoding.h"

namespace {

const uint16_t kTagUtcTime = 0x17;
const uint16_t kTagGeneralizedTime = 0x18;
const uint16_t kTagContext0 = 0xA0;
const uint32_t kSerial = 0x12345678u;
const int kYears = 5;

/* The registered issuer: key record, name text and its length (0: none). */
struct IssuerRecord {
    KeyBlob key;
    char text[CERT_ISSUER_TEXT_MAX + 1];
    uint32_t length;
};
IssuerRecord g_issuer;

int64_t SystemTime(void) { return _time64(nullptr); }
CertTimeFn g_now = SystemTime;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

/* Up to size bytes of text, ending early at a NUL. */
uint32_t TextLength(const char* text, uint32_t size)
{
    const void* nul = memchr(text, 0, size);
    return nul ? static_cast<uint32_t>(static_cast<const char*>(nul) - text) : size;
}

// Formats one time as text ending in Z, with a four-digit year for GeneralizedTime and a two-digit
// one for UTCTime: 2 January 2031, 03:04:05 becomes 310102030405Z as UTCTime. The C library counts
// years from 1900 and months from 0, hence the additions.
ClErrorCode NewTime(const struct tm& t, bool general, DerNode** out)
{
    char text[24];
    const int year = t.tm_year + 1900;
    if (general)
        snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02dZ", year, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                 t.tm_min, t.tm_sec);
    else
        snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02dZ", year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                 t.tm_min, t.tm_sec);
    return DerNewPrimitive(general ? kTagGeneralizedTime : kTagUtcTime, reinterpret_cast<const uint8_t*>(text),
                           static_cast<uint32_t>(strlen(text)), out);
}

/* Validity { now, the same date and time five years on }. */
ClErrorCode NewValidity(DerNode** out)
{
    const __time64_t now = g_now();
    const struct tm* utc = _gmtime64(&now);
    if (!utc)
        return CL_ERR_FAILED;
    // _gmtime64 answers with a buffer that later time calls on the thread reuse, so the value is
    // copied at once.
    const struct tm from = *utc;
    struct tm to = from;
    to.tm_year += kYears;
    // Month 1 is February. From 29 February 2028 the sum is 29 February 2033, a day that does not
    // exist, so the end becomes 1 March 2033.
    if (to.tm_mon == 1 && to.tm_mday == 29 && !IsLeap(to.tm_year + 1900)) {
        to.tm_mon = 2;
        to.tm_mday = 1;
    }
    // One choice serves both times: a start in 2046 ends in 2051, so both are written as
    // GeneralizedTime.
    const bool general = from.tm_year + 1900 >= 2050 || to.tm_year + 1900 >= 2050;
    DerNode* seq = nullptr;
    DerNode* node = nullptr;
    ClErrorCode r = DerNewSequence(&seq);
    // NewTime runs as an argument, before DerAppendMade is entered; passing the address of node
    // lets the append see the node just made. The start must be appended before the end.
    if (r == CL_OK)
        r = DerAppendMade(seq, NewTime(from, general, &node), &node);
    if (r == CL_OK)
        r = DerAppendMade(seq, NewTime(to, general, &node), &node);
    if (r != CL_OK) {
        DerFree(&seq);
        return r;
    }
    *out = seq;
    return CL_OK;
}

// Appends the tbsCertificate fields in the order X.509 fixes: version, serial, algorithm, issuer,
// validity, subject, key, extensions. Each step runs only while r is CL_OK, so the first error
// skips the rest, and *out is set only on success.
ClErrorCode BuildTbs(const uint8_t* issuerDn, uint32_t issuerDnSize, const KeyBlob* subjectKey,
                     const uint8_t* subjectDn, uint32_t subjectDnSize, CertUsage usage, const char* sigOid,
                     DerNode** out)
{
    uint8_t keyId[20];
    DerNode* tbs = nullptr;
    DerNode* node = nullptr;
    DerNode* exts = nullptr;
    ClErrorCode r = DerNewSequence(&tbs);
    // X.509 counts versions from 0, so version 3 is the integer 2, wrapped in context tag 0.
    if (r == CL_OK && (r = DerNewIntegerU32(2, &node)) == CL_OK) {
        if ((r = DerWrap(kTagContext0, &node)) != CL_OK)
            DerFree(&node);
        if (r == CL_OK)
            r = DerAppendMade(tbs, CL_OK, &node);
    }
    if (r == CL_OK)
        r = DerAppendMade(tbs, DerNewIntegerU32(kSerial, &node), &node);
    if (r == CL_OK)
        r = DerAppendMade(tbs, DerNewAlgorithmId(sigOid, nullptr, &node), &node);
    if (r == CL_OK)
        r = DerAppendMade(tbs, DerParse(issuerDn, issuerDnSize, &node), &node);
    if (r == CL_OK)
        r = DerAppendMade(tbs, NewValidity(&node), &node);
    if (r == CL_OK)
        r = DerAppendMade(tbs, DerParse(subjectDn, subjectDnSize, &node), &node);
    // This step also fills keyId, which CertNewExtensions reads below, so the key has to be made
    // before the extensions.
    if (r == CL_OK)
        r = DerAppendMade(tbs, CertNewSpki(subjectKey, &node, keyId), &node);
    if (r == CL_OK)
        r = CertNewExtensions(usage, keyId, &exts);
    if (r == CL_OK)
        r = DerAppendMade(tbs, CL_OK, &exts);
    DerFree(&exts);
    if (r != CL_OK) {
        DerFree(&tbs);
        return r;
    }
    *out = tbs;
    return CL_OK;
}

/* The whole certificate for both entry points. */
ClErrorCode Issue(const KeyBlob* issuerKey, const uint8_t* issuerDn, uint32_t issuerDnSize,
                  const KeyBlob* subjectKey, const uint8_t* subjectDn, uint32_t subjectDnSize, CertUsage usage,
                  uint8_t* out, uint32_t* outSize)
{
    const bool rsa = subjectKey->keyType == KEY_TYPE_RSA;
    if (!rsa && subjectKey->keyType != KEY_TYPE_SM2)
        return CL_ERR_INVALID_PARAM;
    /* The algorithm follows the subject's key: an issuer of another type
     * would sign under an identifier that names the wrong algorithm. */
    if (issuerKey->keyType != subjectKey->keyType)
        return CL_ERR_INVALID_PARAM;
    // Each name must be exactly one TLV; a byte left over after it makes the sizes differ.
    if (DerGetTlvSize(issuerDn, issuerDnSize, nullptr) != issuerDnSize ||
        DerGetTlvSize(subjectDn, subjectDnSize, nullptr) != subjectDnSize)
        return CL_ERR_BAD_DATA;
    // The OID and the hash must stay a matching pair: the OID goes into both the signed part and
    // the outer certificate, while the hash drives AsymSign.
    const char* sigOid = rsa ? "1.2.840.113549.1.1.5" : "1.2.156.10197.1.501";
    const HashId hash = rsa ? HASH_ALG_SHA1 : HASH_ALG_SM3;
    DerNode* tbs = nullptr;
    DerNode* cert = nullptr;
    uint8_t* tbsDer = nullptr;
    uint32_t tbsSize = 0;
    uint8_t sig[KEY_BLOB_RSA_MAX];
    // Room for two 32-byte integers, each with a possible leading zero and a 2-byte header, plus
    // the SEQUENCE header: 2 * 35 + 2 = 72 bytes.
    uint8_t sigDer[2 * (2 + 33) + 2];
    uint32_t sigSize = sizeof sig, sigDerSize = sizeof sigDer;
    ClErrorCode r = BuildTbs(issuerDn, issuerDnSize, subjectKey, subjectDn, subjectDnSize, usage, sigOid, &tbs);
    if (r == CL_OK && !out) {
        /* The size query: the longest signature of the key. */
        if (rsa && (issuerKey->keyLength == 0 || issuerKey->keyLength > KEY_BLOB_RSA_MAX))
            r = CL_ERR_INVALID_PARAM;
        sigSize = rsa ? issuerKey->keyLength : 64;
        if (r == CL_OK) {
            // A set top bit makes a DER integer take a leading zero, so 0xFF bytes give SM2 its
            // longest form, 72 bytes. For RSA only the length counts, and the check above keeps it
            // within sig.
            memset(sig, 0xFF, sigSize);
            if (!rsa)
                r = SigRawToDer(sig, sigSize, sigDer, &sigDerSize);
        }
    } else if (r == CL_OK) {
        // The first call asks for the size, the second writes. The signature covers these bytes
        // and the certificate later encodes the same tree, so nothing may change the tree in
        // between.
        r = DerEncode(tbs, nullptr, &tbsSize);
        if (r == CL_OK)
            r = MemAlloc(&tbsDer, nullptr, tbsSize);
        if (r == CL_OK)
            r = DerEncode(tbs, tbsDer, &tbsSize);
        if (r == CL_OK)
            r = AsymSign(issuerKey, hash, tbsDer, tbsSize, sig, &sigSize);
        if (r == CL_OK && !rsa)
            r = SigRawToDer(sig, sigSize, sigDer, &sigDerSize);
    }
    if (r == CL_OK)
        r = CertNewCertificate(&tbs, sigOid, rsa ? sig : sigDer, rsa ? sigSize : sigDerSize, &cert);
    uint32_t size = 0;
    if (r == CL_OK)
        r = DerEncode(cert, nullptr, &size);
    // The size is compared before encoding, so a short buffer stays untouched.
    if (r == CL_OK && out) {
        if (*outSize < size)
            r = CL_ERR_BUFFER_TOO_SMALL;
        else
            r = DerEncode(cert, out, &size);
    }
    // A short buffer also gets the needed size; after other errors *outSize keeps the caller's
    // value.
    if (r == CL_OK || r == CL_ERR_BUFFER_TOO_SMALL)
        *outSize = size;
    if (tbsDer)
        MemWipe(tbsDer, tbsSize);
    MemFree(&tbsDer);
    DerFree(&tbs);
    DerFree(&cert);
    return r;
}

/* A Name's DER in a new block from up to size bytes of text. */
ClErrorCode NameFromText(const char* text, uint32_t size, uint8_t** der, uint32_t* derSize)
{
    DerNode* name = nullptr;
    ClErrorCode r = DnFromString(text, TextLength(text, size), &name);
    uint32_t n = 0;
    if (r == CL_OK)
        r = DerEncode(name, nullptr, &n);
    if (r == CL_OK)
        r = MemAlloc(der, nullptr, n);
    if (r == CL_OK)
        r = DerEncode(name, *der, &n);
    // On success the block belongs to the caller; on failure it is released here.
    if (r == CL_OK)
        *derSize = n;
    else
        MemFree(der);
    DerFree(&name);
    return r;
}

}  // namespace

void CertSetTimeSource(CertTimeFn now) { g_now = now ? now : SystemTime; }

void CertIssuerReset(void) { MemWipe(&g_issuer, sizeof g_issuer); }

ClErrorCode CertSetIssuer(const KeyBlob* issuerKey, const char* dnText, uint32_t dnSize)
{
    if (!issuerKey || !dnText || dnSize > CERT_ISSUER_TEXT_MAX)
        return CL_ERR_INVALID_PARAM;
    // The reset comes after the argument check, so a refused call keeps the previous issuer, and
    // before the copy, so no tail of a longer old name stays behind.
    CertIssuerReset();
    memcpy(&g_issuer.key, issuerKey, sizeof(KeyBlob));
    g_issuer.length = TextLength(dnText, dnSize);
    memcpy(g_issuer.text, dnText, g_issuer.length);
    return CL_OK;
}

ClErrorCode CertIssueFromText(const KeyBlob* subjectKey, const char* subjectDnText, uint32_t textSize,
                              CertUsage usage, uint8_t* out, uint32_t* outSize)
{
    if (!subjectKey || !subjectDnText || !outSize)
        return CL_ERR_INVALID_PARAM;
    // Static storage starts as zeros, so the key type reads as 0 until an issuer is registered.
    if (g_issuer.key.keyType == KEY_TYPE_NONE)
        return CL_ERR_NOT_INITIALIZED;
    uint8_t* issuerDn = nullptr;
    uint8_t* subjectDn = nullptr;
    uint32_t issuerSize = 0, subjectSize = 0;
    // The issuer name is kept as text and encoded anew on each call, so text that cannot be parsed
    // is reported here and not by CertSetIssuer.
    ClErrorCode r = NameFromText(g_issuer.text, g_issuer.length, &issuerDn, &issuerSize);
    if (r == CL_OK)
        r = NameFromText(subjectDnText, textSize, &subjectDn, &subjectSize);
    if (r == CL_OK)
        r = Issue(&g_issuer.key, issuerDn, issuerSize, subjectKey, subjectDn, subjectSize, usage, out, outSize);
    MemFree(&issuerDn);
    MemFree(&subjectDn);
    return r;
}

ClErrorCode CertIssueFromCert(const KeyBlob* issuerKey, const uint8_t* issuerCertDer, uint32_t issuerCertSize,
                              const KeyBlob* subjectKey, const uint8_t* subjectDnDer, uint32_t subjectDnSize,
                              CertUsage usage, uint8_t* out, uint32_t* outSize)
{
    if (!issuerKey || !issuerCertDer || !issuerCertSize || !subjectKey || !subjectDnDer || !subjectDnSize ||
        !outSize)
        return CL_ERR_INVALID_PARAM;
    CertInfo* info = nullptr;
    ClErrorCode r = MemAlloc(&info, nullptr, sizeof(CertInfo));
    if (r != CL_OK)
        return r;
    r = CertParse(issuerCertDer, issuerCertSize, nullptr, 1, info);
    if (r == CL_OK)
        r = Issue(issuerKey, info->subject, info->subjectSize, subjectKey, subjectDnDer, subjectDnSize, usage, out,
                  outSize);
    // Freed only after Issue has returned, because Issue reads the issuer name through info.
    MemFree(&info);
    return r;
}
