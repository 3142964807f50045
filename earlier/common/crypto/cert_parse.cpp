/*
 * Reads X.509 certificates in two separate ways. The parse entry points build a DER tree, take the
 * signature algorithm and value from it, let CertReadTbs fill the caller's record and check the
 * signature last, so the record may already be filled when verification fails. That tree lives
 * only for the call. CertGetField builds no tree: it steps from header to header through the raw
 * bytes, narrowing the end as it goes deeper. The text functions for times keep UTC, whereas the
 * times from CertGetField are moved eight hours ahead.
 */
#include "common/crypto/cert_parse.h"
#include "common/crypto/cert_tbs.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/der_whole.h"
#include "common/crypto/sig_encoding.h"

namespace {

const uint16_t kTagInteger = 0x02;
const uint16_t kTagUtcTime = 0x17;
const uint16_t kTagGeneralizedTime = 0x18;
const uint16_t kTagSequence = 0x30;
const uint16_t kTagContext0 = 0xA0;

/* The issuer's signature over tbsCertificate. A signature the key's public
 * operation cannot even read (an RSA value not below n, an SM2 point off
 * the curve) is as wrong as one that does not match; so is any other
 * failure answer of the SM2 check. */
ClErrorCode VerifyTbs(const KeyBlob* issuerKey, int sm2UseZ, HashId hashId, const uint8_t* tbs, uint32_t tbsSize,
                      const uint8_t* signature, uint32_t signatureSize)
{
    ClErrorCode r = AsymVerify(issuerKey, sm2UseZ, hashId, tbs, tbsSize, signature, signatureSize);
    if (r == CL_OK)
        return CL_OK;
    // The answer is compared as a signed number: -1 to -15 count as a wrong signature, and a code
    // outside that range, other than the two named here, goes back to the caller unchanged.
    const int32_t code = static_cast<int32_t>(r);
    if (r == CL_ERR_BAD_DATA || r == CL_ERR_VERIFY_FAILED || (code < 0 && code > -16))
        return CL_ERR_VERIFY_FAILED;
    return r;
}

// root must be the tree of this same der, because the place of tbsCertificate is worked out from
// the tree and then applied to der.
ClErrorCode ParseTree(const uint8_t* der, const KeyBlob* issuerKey, int sm2UseZ, bool withExtensions,
                      CertInfo* info, const DerNode* root)
{
    if (!DerNodeIs(root, kTagSequence))
        return CL_ERR_BAD_DATA;
    const DerNode* tbs = DerChildAt(root, 0);
    const DerNode* sigAlg = DerChildAt(root, 1);
    const DerNode* sigValue = DerChildAt(root, 2);
    // sigValue is only checked for presence here; its form is left to SigBitStringToRaw.
    if (!DerNodeIs(tbs, kTagSequence) || !DerNodeIs(sigAlg, kTagSequence) || !sigValue)
        return CL_ERR_BAD_DATA;

    /* A key type of none (a bare digest OID) stays: the value is then read
     * as it is and checked, if at all, by the issuer key's own type. */
    KeyType sigKeyType = KEY_TYPE_NONE;
    HashId sigHash = HASH_ALG_NONE;
    ClErrorCode r = DerReadAlgorithmId(sigAlg, &sigKeyType, &sigHash);
    if (r != CL_OK)
        return r;
    uint8_t signature[CERT_SIGNATURE_MAX];
    uint32_t signatureSize = sizeof signature;
    r = SigBitStringToRaw(sigValue, sigKeyType, signature, &signatureSize);
    // The buffer that is too small is the local one, so the caller could not help by passing more
    // room; the value is reported as bad data instead.
    if (r == CL_ERR_BUFFER_TOO_SMALL)
        r = CL_ERR_BAD_DATA;
    if (r != CL_OK)
        return r;

    r = CertReadTbs(der, root, withExtensions, info);
    if (r != CL_OK)
        return r;

    // The signed bytes are the whole tbsCertificate TLV, header included, which starts right after
    // the outer header: with an outer header of 30 82 and two length bytes that is der + 4. Sizes
    // taken from the tree match the input because strict reading admits only shortest-form
    // lengths. Without an issuer key the result of CertReadTbs stands and nothing is verified.
    if (issuerKey)
        r = VerifyTbs(issuerKey, sm2UseZ, sigHash, der + DerHeaderSize(root), DerNodeTlvSize(tbs), signature,
                      signatureSize);
    MemWipe(signature, sizeof signature);
    return r;
}

ClErrorCode Parse(const uint8_t* der, uint32_t derSize, const KeyBlob* issuerKey, int sm2UseZ, bool withExtensions,
                  CertInfo* info)
{
    if (!der || !derSize || !info)
        return CL_ERR_INVALID_PARAM;
    DerNode* root = nullptr;
    ClErrorCode r = DerParseWhole(der, derSize, &root);
    if (r == CL_OK)
        r = ParseTree(der, issuerKey, sm2UseZ, withExtensions, info, root);
    // Reached after success and failure alike. The record's pointers lead into der and not into
    // the tree, so they outlast this call.
    DerFree(&root);
    return r;
}

/* --- CertGetField's walk ------------------------------------------------- */

/* The element at *pos within end, which must carry tag; *pos moves past it
 * (or, with enter, to its content). */
bool Step(const uint8_t** pos, const uint8_t* end, uint16_t tag, bool enter, DerHeader* h)
{
    // The test against end comes first, so the subtraction cannot go below zero. DerReadHeader
    // also refuses content running past end, which keeps the new position within the parent. On
    // failure *pos stays where it was.
    if (*pos >= end || DerReadHeader(*pos, static_cast<uint32_t>(end - *pos), h, DER_READ_STRICT) != CL_OK ||
        h->tag != tag)
        return false;
    *pos = enter ? h->data : h->data + h->length;
    return true;
}

// Expects n characters already known to be digits; nothing is checked here.
uint32_t Digits(const uint8_t* t, uint32_t n)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i)
        v = v * 10 + (t[i] - '0');
    return v;
}

/* The 12 digits of a UTCTime moved eight hours ahead. */
ClErrorCode UtcPlusEight(const DerHeader& time, char* out)
{
    const uint8_t* t = time.data;
    const uint32_t n = time.length;
    // The two lengths are YYMMDDHHMMZ and YYMMDDHHMMSSZ; the shorter form gets 00 seconds below.
    if ((n != 11 && n != 13) || t[n - 1] != 'Z')
        return CL_ERR_BAD_DATA;
    // Stops before the last character, which is the Z tested above.
    for (uint32_t i = 0; i + 1 < n; ++i)
        if (t[i] < '0' || t[i] > '9')
            return CL_ERR_BAD_DATA;
    uint32_t year = Digits(t, 2), month = Digits(t + 2, 2), day = Digits(t + 4, 2), hour = Digits(t + 6, 2);
    const uint32_t minute = Digits(t + 8, 2), second = n == 13 ? Digits(t + 10, 2) : 0;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return CL_ERR_BAD_DATA;
    hour += 8;
    // Past midnight the carry runs from day to month to year. For 231231200000Z the hour becomes
    // 28 and then 4, day 32 exceeds 31 and becomes 1, month 13 becomes 1 and the year 24, giving
    // 240101040000. Year 99 wraps to 00.
    if (hour > 23) {
        hour -= 24;
        static const uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // Two-digit years are enough for the leap rule between 1901 and 2099, where each year
        // divisible by 4 is a leap year.
        const uint32_t last = month == 2 && year % 4 == 0 ? 29 : kDays[month - 1];
        if (++day > last) {
            day = 1;
            if (++month > 12) {
                month = 1;
                year = (year + 1) % 100;
            }
        }
    }
    const uint32_t parts[6] = {year, month, day, hour, minute, second};
    // Each part fills exactly two characters, so the NUL lands at index 12 and out needs 13 bytes.
    for (uint32_t i = 0; i < 6; ++i) {
        out[2 * i] = static_cast<char>('0' + parts[i] / 10 % 10);
        out[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    }
    out[12] = 0;
    return CL_OK;
}

}  // namespace

ClErrorCode CertParse(const uint8_t* der, uint32_t derSize, const KeyBlob* issuerKey, int sm2UseZ, CertInfo* info)
{
    return Parse(der, derSize, issuerKey, sm2UseZ, false, info);
}

ClErrorCode CertParseWithExtensions(const uint8_t* der, uint32_t derSize, const KeyBlob* issuerKey, int sm2UseZ,
                                    CertInfo* info)
{
    return Parse(der, derSize, issuerKey, sm2UseZ, true, info);
}

ClErrorCode CertTimeToString(const DerNode* timeNode, char* out, uint32_t* outSize)
{
    if (!timeNode || !outSize)
        return CL_ERR_INVALID_PARAM;
    // The limit of 31 bytes is what the size of text below relies on; raising one means raising
    // the other.
    if ((timeNode->tag != kTagUtcTime && timeNode->tag != kTagGeneralizedTime) || timeNode->constructed ||
        !timeNode->data || timeNode->length == 0 || timeNode->length > 31)
        return CL_ERR_BAD_DATA;
    const char* t = reinterpret_cast<const char*>(timeNode->data);
    uint32_t n = timeNode->length;
    const bool zulu = t[n - 1] == 'Z';
    if (zulu)
        --n;
    /* The fraction of seconds is set aside before the seconds are padded. */
    uint32_t whole = n;
    // If there is no dot, whole stays equal to n, which later selects the 000 branch.
    for (uint32_t i = 0; i < n; ++i) {
        if (t[i] == '.') {
            whole = i;
            break;
        }
    }
    // Worst case: two century digits, 31 content bytes, two seconds digits, three fraction digits
    // and the NUL.
    char text[2 + 31 + 2 + 3 + 1];
    uint32_t at = 0;
    if (timeNode->tag == kTagUtcTime && zulu) {
        memcpy(text, t[0] >= '5' && t[0] <= '9' ? "19" : "20", 2);
        at = 2;
    }
    memcpy(text + at, t, whole);
    at += whole;
    // Twelve characters mean that the seconds are absent: 2401020304Z has become 202401020304 by
    // now and gets 00. With seconds, 240102030405Z is already at 14 and is left alone.
    if (at == 12) {
        memcpy(text + at, "00", 2);
        at += 2;
    }
    // The extra 1 leaves out the dot: 20240102030405.1234Z has n 19 and whole 14, so four digits
    // follow, of which three are kept.
    uint32_t fraction = whole < n ? n - whole - 1 : 0;
    if (whole < n) {
        if (fraction > 3)
            fraction = 3;
        memcpy(text + at, t + whole + 1, fraction);
        at += fraction;
    } else {
        memcpy(text + at, "000", 3);
        at += 3;
    }
    text[at] = 0;
    return StrCopyOut(text, at, out, outSize);
}

ClErrorCode CertValidityToString(const uint8_t* validityDer, uint32_t validitySize, char* notBefore,
                                 uint32_t* notBeforeSize, char* notAfter, uint32_t* notAfterSize)
{
    if (!validityDer || !validitySize)
        return CL_ERR_INVALID_PARAM;
    DerNode* validity = nullptr;
    ClErrorCode r = DerParseWhole(validityDer, validitySize, &validity);
    // Requiring two children here means that both lookups below find a node.
    if (r == CL_OK && (!DerNodeIs(validity, kTagSequence) || DerChildCount(validity) < 2))
        r = CL_ERR_BAD_DATA;
    if (r == CL_OK && notBeforeSize)
        r = CertTimeToString(DerChildAt(validity, 0), notBefore, notBeforeSize);
    // Runs only if notBefore went well; after a failure there, *notAfterSize is not touched.
    if (r == CL_OK && notAfterSize)
        r = CertTimeToString(DerChildAt(validity, 1), notAfter, notAfterSize);
    DerFree(&validity);
    return r;
}

ClErrorCode CertGetField(const uint8_t* certDer, uint32_t certSize, uint32_t field, void* out, uint32_t* outSize)
{
    if (!certDer || !certSize || !out || !outSize)
        return CL_ERR_INVALID_PARAM;
    // Selectors are unsigned and start at 0, so this one comparison rejects every unknown value.
    if (field > CERT_FIELD_KEY_TYPE)
        return CL_ERR_INVALID_PARAM;
    const uint8_t* pos = certDer;
    const uint8_t* end = certDer + certSize;
    DerHeader cert, tbs, h, notBefore, notAfter, spki;
    /* Certificate, tbsCertificate, version, serial, signature, issuer,
     * then into validity; each element within what holds it. */
    if (!Step(&pos, end, kTagSequence, true, &cert))
        return CL_ERR_BAD_DATA;
    end = cert.data + cert.length;
    if (!Step(&pos, end, kTagSequence, true, &tbs))
        return CL_ERR_BAD_DATA;
    end = tbs.data + tbs.length;
    // The [0] version element is required, so a certificate that leaves it to its default is
    // refused here.
    if (!Step(&pos, end, kTagContext0, false, &h) || !Step(&pos, end, kTagInteger, false, &h) ||
        !Step(&pos, end, kTagSequence, false, &h) || !Step(&pos, end, kTagSequence, false, &h))
        return CL_ERR_BAD_DATA;
    DerHeader validity;
    if (!Step(&pos, end, kTagSequence, true, &validity))
        return CL_ERR_BAD_DATA;
    // Kept apart from end, which must go on marking the end of tbsCertificate for the steps to the
    // subject and the key.
    const uint8_t* validityEnd = validity.data + validity.length;
    if (!Step(&pos, validityEnd, kTagUtcTime, false, &notBefore))
        return CL_ERR_BAD_DATA;
    // A caller asking only for notBefore is not refused because of the form of notAfter.
    if (field != CERT_FIELD_NOT_BEFORE && !Step(&pos, validityEnd, kTagUtcTime, false, &notAfter))
        return CL_ERR_BAD_DATA;

    if (field == CERT_FIELD_KEY_TYPE) {
        /* subject, then subjectPublicKeyInfo's AlgorithmIdentifier. */
        static const uint8_t kRsa[] = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                       0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};
        // Goes to the end of validity whatever else it holds after the two times.
        pos = validityEnd;
        if (!Step(&pos, end, kTagSequence, false, &h) || !Step(&pos, end, kTagSequence, true, &spki))
            return CL_ERR_BAD_DATA;
        const uint8_t* spkiEnd = spki.data + spki.length;
        // Remembers where the AlgorithmIdentifier starts, so that after the step pos - alg is its
        // full size with the header.
        const uint8_t* alg = pos;
        if (!Step(&pos, spkiEnd, kTagSequence, false, &h))
            return CL_ERR_BAD_DATA;
        const uint32_t algSize = static_cast<uint32_t>(pos - alg);
        // Only an exact match of all 15 bytes gives RSA; any other algorithm is reported as SM2.
        const uint32_t type = algSize == sizeof kRsa && memcmp(alg, kRsa, sizeof kRsa) == 0 ? KEY_TYPE_RSA
                                                                                              : KEY_TYPE_SM2;
        // Copied bytewise because out is an untyped pointer and need not be aligned for a 32-bit
        // value.
        memcpy(out, &type, sizeof type);
        *outSize = sizeof type;
        return CL_OK;
    }
    // UtcPlusEight makes its checks before it writes, so on failure out and *outSize keep their
    // contents.
    ClErrorCode r = UtcPlusEight(field == CERT_FIELD_NOT_BEFORE ? notBefore : notAfter, static_cast<char*>(out));
    if (r == CL_OK)
        *outSize = CERT_FIELD_TIME_SIZE;
    return r;
}
