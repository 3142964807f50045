/* A small certificate authority: X.509 version 3 certificates of one fixed
 * profile, signed with an issuer key pair for a subject public key and name.
 *
 * The profile: version 3; serial number the first four bytes of MD5(subject
 * Name DER) read as a little-endian 32-bit number (a non-negative INTEGER);
 * the signature algorithm by the issuer key (RSA sha256WithRSAEncryption,
 * SM2 SM2-with-SM3 over SM3(Z || tbsCertificate) with the default id, other
 * curves ecdsa-with-SHA256), each AlgorithmIdentifier with a NULL parameter;
 * validity from now for thirty years (CertBuildValidity); the subject key as
 * SubjectPublicKeyInfo; exactly two extensions, neither critical: keyUsage
 * (03 02 04 v: v 0x30 for CERT_USAGE_ENCRYPT, 0xC0 for CERT_USAGE_SIGN,
 * 0xF0 for every other value) and subjectKeyIdentifier (SHA-1 of the
 * subjectPublicKey bits).
 *
 * Outputs follow the size-query rule (bytes.h) with *outSize the capacity
 * of out: a null out gives the size needed; since elliptic-curve signatures
 * vary in length, that is the size with the longest signature, and the
 * certificate written may be a few bytes shorter (*outSize says). A short
 * out: CL_ERR_BUFFER_TOO_SMALL with the needed size, nothing written. */
#ifndef COMMON_CRYPTO_CERT_ISSUE_H
#define COMMON_CRYPTO_CERT_ISSUE_H

#include <stdint.h>
#include "common/base/date_time.h"
#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/key_blob.h"

typedef uint32_t CertUsage;
#define CERT_USAGE_ENCRYPT 1u /* keyEncipherment, dataEncipherment */
#define CERT_USAGE_SIGN    2u /* digitalSignature, nonRepudiation */

/* Longest issuer name text CertSetIssuer keeps. */
#define CERT_ISSUER_TEXT_MAX 255u

/* Issues a certificate for subjectKey and subjectDnDer (a Name TLV) signed
 * by issuerKey (its private part) under the issuer Name issuerDnDer.
 * CL_ERR_INVALID_PARAM for a null or type-0 issuerKey, a null or empty
 * Name, a null subjectKey or outSize, an issuer key neither RSA, SM2 nor
 * another curve; Names that are not one complete TLV, key encoding, clock
 * and signing errors pass through. The tbsCertificate copy is wiped. */
ClErrorCode CertIssue(const KeyBlob* issuerKey, const uint8_t* issuerDnDer, uint32_t issuerDnSize,
                      const KeyBlob* subjectKey, const uint8_t* subjectDnDer, uint32_t subjectDnSize,
                      CertUsage usage, uint8_t* out, uint32_t* outSize);

/* CertIssue with the issuer Name taken from the subject of the issuer's
 * certificate (read at the basic level, so any issuer's certificate
 * serves; its errors are returned). */
ClErrorCode CertIssueFromCert(const KeyBlob* issuerKey, const uint8_t* issuerCertDer, uint32_t issuerCertSize,
                              const KeyBlob* subjectKey, const uint8_t* subjectDnDer, uint32_t subjectDnSize,
                              CertUsage usage, uint8_t* out, uint32_t* outSize);

/* Registers the process-wide issuer for CertIssueFromText: a copy of the
 * whole key record and the name text (DnFromString form). dnSize is the
 * text's length: one above it is lowered to it, one below it (which could
 * never issue) is CL_ERR_INVALID_PARAM, as is a text over
 * CERT_ISSUER_TEXT_MAX characters and a null argument. The previous
 * registration is wiped first; the last LibCleanup wipes it too. Not
 * guarded: no issuing from it may run meanwhile. */
ClErrorCode CertSetIssuer(const KeyBlob* issuerKey, const char* dnText, uint32_t dnSize);

/* CertIssue with the registered issuer and subjectDnText turned into a Name
 * (CertNameFromString; its errors returned); ignoredSize is not read.
 * Null subjectDnText: CL_ERR_INVALID_PARAM; no registration:
 * CL_ERR_NOT_INITIALIZED. */
ClErrorCode CertIssueFromText(const KeyBlob* subjectKey, const char* subjectDnText, uint32_t ignoredSize,
                              CertUsage usage, uint8_t* out, uint32_t* outSize);

/* Wipes the registered issuer (LibCleanup's last stop calls it). */
void CertIssuerReset(void);

/* The Validity SEQUENCE { notBefore, notAfter }: now (UTC) and the same
 * date-time thirty years on (29 February landing in a common year becomes
 * 1 March); both UTCTime YYMMDDHHMMSSZ, or both GeneralizedTime
 * YYYYMMDDHHMMSSZ when either year is 2050 or later. *validity is cleared
 * first; null: CL_ERR_INVALID_PARAM; the clock's error passes through. */
ClErrorCode CertBuildValidity(DerNode** validity);

/* Test seam: the clock issuing reads (TimeGetUtcNow unless set; null
 * restores it). */
typedef struct CertClock {
    ClErrorCode (*utcNow)(DateTime* out);
} CertClock;
void CertSetClock(const CertClock* clock);

#endif
