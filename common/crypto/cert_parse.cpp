/*
 * Reads a certificate through its DER tree and, given the issuer's key, checks its signature; it
 * also renders the validity times as text. CertParse builds the tree, hands it to ParseTree and
 * frees it whatever the outcome, so what outlives the call are the record's pointers into the
 * caller's DER. ParseTree decodes the signature first, then has CertReadTbs fill the positions,
 * and verifies last. CertGetField runs such a parse on a temporary record and passes the validity
 * bytes to CertValidityToString, which parses them again and leaves each time to CertTimeToString.
 */
#include "common/crypto/cert_parse.h"
#include "common/crypto/cert_tbs.h"

#include <stdio.h>
#include <string.h>

#include "common/base/bytes.h"
#include "common/base/date_time.h"
#include "common/base/memory.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/der_value.h"
#include "common/crypto/der_whole.h"
#include "common/crypto/dist_name.h"
#include "common/crypto/public_key_der.h"
#include "common/crypto/sig_encoding.h"

namespace {

ClErrorCode VerifyTbs(const KeyBlob* issuerKey, int sm2UseZ, HashId hashId, const uint8_t* tbs, uint32_t tbsSize,
                      const uint8_t* signature, uint32_t signatureSize);

ClErrorCode ParseTree(const uint8_t* der, uint32_t derSize, const KeyBlob* issuerKey, int sm2UseZ, CertInfo* info,
                      const DerNode* root)
{
    if (!DerNodeIs(root, 0x30))
        return CL_ERR_BAD_DATA;
    const DerNode* tbs = DerChildAt(root, 0);
    const DerNode* sigAlg = DerChildAt(root, 1);
    const DerNode* sigValue = DerChildAt(root, 2);
    if (!DerNodeIs(tbs, 0x30) || !DerNodeIs(sigAlg, 0x30) || !sigValue)
        return CL_ERR_BAD_DATA;

    KeyType sigKeyType = KEY_TYPE_NONE;
    HashId sigHash = 0;
    ClErrorCode r = DerReadAlgorithmId(sigAlg, &sigKeyType, &sigHash);
    if (r != CL_OK)
        return r;
    /* An ECDSA identifier names no curve: the issuer's key does. */
    if (sigKeyType == KEY_TYPE_NONE && issuerKey)
        sigKeyType = issuerKey->keyType;

    // The raw signature is decoded if the caller wants it stored or an issuer key wants it
    // verified. Both later uses of the buffer fall under one of these two conditions, so it is
    // never read unfilled.
    bool needRaw = info->level >= CERT_PARSE_SIGNATURE || issuerKey;
    uint8_t signature[CERT_SIGNATURE_MAX];
    uint32_t signatureSize = sizeof signature;
    if (needRaw) {
        if (sigKeyType == KEY_TYPE_NONE)
            return CL_ERR_BAD_DATA;
        r = SigBitStringToRaw(sigValue, sigKeyType, signature, &signatureSize);
        // The buffer is the local one of 512 bytes, not the caller's, so a longer signature is
        // reported as bad data rather than as a size the caller could correct.
        if (r == CL_ERR_BUFFER_TOO_SMALL)
            r = CL_ERR_BAD_DATA;
        if (r != CL_OK)
            return r;
    } else if (!DerNodeIs(sigValue, 0x03)) {
        return CL_ERR_BAD_DATA;
    }
    if (info->level >= CERT_PARSE_SIGNATURE) {
        info->sigKeyType = sigKeyType;
        info->sigHashId = sigHash;
        memcpy(info->signature, signature, signatureSize);
        info->signatureSize = signatureSize;
    }

    r = CertReadTbs(der, root, info->level >= CERT_PARSE_EXTENSIONS, info);
    if (r != CL_OK)
        return r;

    if (issuerKey) {
        // The signature covers the whole tbsCertificate TLV, its own header included. As the first
        // child it starts right behind the root's header: with a 4-byte root header, at der + 4.
        const uint8_t* tbsDer = der + DerHeaderSize(root);
        r = VerifyTbs(issuerKey, sm2UseZ, sigHash, tbsDer, DerNodeTlvSize(tbs), signature, signatureSize);
    }
    (void)derSize;
    return r;
}

/* The issuer's signature over tbsCertificate, by the issuer key's type. A
 * signature the key's public operation cannot even unpad (a wrong RSA key,
 * a value not below n) is as wrong as one that does not match. */
ClErrorCode VerifyTbs(const KeyBlob* issuerKey, int sm2UseZ, HashId hashId, const uint8_t* tbs, uint32_t tbsSize,
                      const uint8_t* signature, uint32_t signatureSize)
{
    ClErrorCode r = AsymVerify(issuerKey, sm2UseZ, hashId, tbs, tbsSize, signature, signatureSize);
    return r == CL_ERR_BAD_DATA ? CL_ERR_VERIFY_FAILED : r;
}

bool AllDigits(const char* text, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Callers pass digits already checked and at most four of them, so the value stays at or below
// 9999 and fits 16 bits.
uint16_t Number(const char* text, uint32_t n)
{
    uint16_t v = 0;
    for (uint32_t i = 0; i < n; ++i)
        v = static_cast<uint16_t>(v * 10 + (text[i] - '0'));
    return v;
}

}

ClErrorCode CertParse(const uint8_t* der, uint32_t derSize, const KeyBlob* issuerKey, int sm2UseZ, CertInfo* info)
{
    if (!der || !derSize || !info)
        return CL_ERR_INVALID_PARAM;
    DerNode* root = nullptr;
    ClErrorCode r = DerParseWhole(der, derSize, &root);
    if (r == CL_OK)
        r = ParseTree(der, derSize, issuerKey, sm2UseZ, info, root);
    DerFree(&root);
    return r;
}

ClErrorCode CertTimeToString(const DerNode* timeNode, int toLocal, char* out, uint32_t* outSize)
{
    if (!timeNode || !outSize)
        return CL_ERR_INVALID_PARAM;
    if (timeNode->constructed || !timeNode->data || timeNode->length == 0)
        return CL_ERR_BAD_DATA;
    const char* t = reinterpret_cast<const char*>(timeNode->data);
    uint32_t n = timeNode->length;
    char digits[15];
    if (timeNode->tag == 0x17) {
        // The length n counts the closing Z, so 11 is the form without seconds and 13 the one with
        // them; the digit test leaves the Z out.
        if ((n != 11 && n != 13) || t[n - 1] != 'Z' || !AllDigits(t, n - 1))
            return CL_ERR_BAD_DATA;
        // Two-digit years get their century here: 491231235959Z becomes 20491231235959, while
        // 500101000000Z becomes 19500101000000. The form without seconds gets 00 for them.
        memcpy(digits, Number(t, 2) < 50 ? "20" : "19", 2);
        memcpy(digits + 2, t, 10);
        memcpy(digits + 12, n == 13 ? t + 10 : "00", 2);
    } else if (timeNode->tag == 0x18) {
        if (n != 15 || t[14] != 'Z' || !AllDigits(t, 14))
            return CL_ERR_BAD_DATA;
        memcpy(digits, t, 14);
    } else {
        return CL_ERR_BAD_DATA;
    }
    digits[14] = 0;
    if (toLocal == 1) {
        DateTime when;
        memset(&when, 0, sizeof when);
        when.year = Number(digits, 4);
        when.month = Number(digits + 4, 2);
        when.day = Number(digits + 6, 2);
        when.hour = Number(digits + 8, 2);
        when.minute = Number(digits + 10, 2);
        when.second = Number(digits + 12, 2);
        if (TimeUtcToLocal(&when) == CL_OK)
            _snprintf(digits, sizeof digits, "%04u%02u%02u%02u%02u%02u", when.year, when.month, when.day, when.hour,
                      when.minute, when.second);
        // _snprintf writes no terminator when the text fills or exceeds the buffer, so the end is
        // set again after it.
        digits[14] = 0;
    }
    return StrCopyOut(digits, 14, out, outSize);
}

ClErrorCode CertValidityToString(const uint8_t* validityDer, uint32_t validitySize, char* notBefore,
                                 uint32_t* notBeforeSize, char* notAfter, uint32_t* notAfterSize)
{
    if (!validityDer || !validitySize)
        return CL_ERR_INVALID_PARAM;
    DerNode* validity = nullptr;
    ClErrorCode r = DerParseWhole(validityDer, validitySize, &validity);
    // Only an empty SEQUENCE is refused here. A missing second child reaches CertTimeToString as a
    // null node, which answers CL_ERR_INVALID_PARAM.
    if (r == CL_OK && (!DerNodeIs(validity, 0x30) || DerChildCount(validity) == 0))
        r = CL_ERR_BAD_DATA;
    if (r == CL_OK && notBeforeSize)
        r = CertTimeToString(DerChildAt(validity, 0), 1, notBefore, notBeforeSize);
    if (r == CL_OK && notAfterSize)
        r = CertTimeToString(DerChildAt(validity, 1), 1, notAfter, notAfterSize);
    DerFree(&validity);
    return r;
}

ClErrorCode CertGetField(const uint8_t* certDer, uint32_t certSize, uint32_t field, void* out, uint32_t* outSize)
{
    if (!certDer || !certSize || !outSize)
        return CL_ERR_INVALID_PARAM;
    CertInfo* info = nullptr;
    ClErrorCode r = MemAlloc(&info, nullptr, sizeof *info);
    if (r != CL_OK)
        return r;
    // The level must be set before CertParse reads it. An unknown field is parsed at the basic
    // level too and refused only afterwards, so a malformed certificate reports its parse error
    // first.
    info->level = field == CERT_FIELD_SIG_KEY_TYPE ? CERT_PARSE_SIGNATURE : CERT_PARSE_BASIC;
    // Without an issuer key nothing is verified, and the 1 for sm2UseZ has no effect.
    r = CertParse(certDer, certSize, nullptr, 1, info);
    if (r == CL_OK) {
        if (field == CERT_FIELD_NOT_BEFORE)
            r = CertValidityToString(info->validity, info->validitySize, static_cast<char*>(out), outSize, nullptr,
                                     nullptr);
        else if (field == CERT_FIELD_NOT_AFTER)
            r = CertValidityToString(info->validity, info->validitySize, nullptr, nullptr, static_cast<char*>(out),
                                     outSize);
        else if (field == CERT_FIELD_SIG_KEY_TYPE)
            r = MemCopyOut(&info->sigKeyType, sizeof info->sigKeyType, out, outSize);
        else
            r = CL_ERR_INVALID_PARAM;
    }
    MemFree(&info);
    return r;
}
