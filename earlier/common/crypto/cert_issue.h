/* Certificates issued by the earlier library: X.509 version 3 of one fixed
 * profile, signed with an issuer key pair for a subject public key and name.
 *
 * The profile: version 3; serial number 0x12345678 for every certificate
 * (kept as peers expect it, so two certificates of one issuer are not told
 * apart by issuer and serial); the signature algorithm by the subject key's
 * type (RSA sha1WithRSAEncryption, SM2 SM2-with-SM3 over SM3(Z ||
 * tbsCertificate) with the default id), each with a NULL parameter; the
 * issuer key must be of the same type; validity from now (UTC) for five
 * years, as UTCTime, or as GeneralizedTime for both times when either year
 * is 2050 or later (29 February landing in a common year becomes 1 March);
 * the subject key as SubjectPublicKeyInfo; exactly two extensions, neither
 * critical: keyUsage (03 02 04 v: v 0x30 for CERT_USAGE_ENCRYPT, 0xC0 for
 * CERT_USAGE_SIGN, 0xF0 for every other value) and subjectKeyIdentifier
 * (SHA-1 of the subjectPublicKey bits).
 *
 * Outputs follow the size-query rule with *outSize the capacity of out: a
 * null out gives the size needed; since SM2 signatures vary in length, that
 * is the size with the longest one, and the certificate written may be a
 * few bytes shorter (*outSize says). A short out: CL_ERR_BUFFER_TOO_SMALL
 * with the needed size, nothing written. */
#ifndef COMMON_CRYPTO_CERT_ISSUE_H
#define COMMON_CRYPTO_CERT_ISSUE_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/key_blob.h"

typedef uint32_t CertUsage;
#define CERT_USAGE_ENCRYPT 1u /* keyEncipherment, dataEncipherment */
#define CERT_USAGE_SIGN    2u /* digitalSignature, nonRepudiation */

/* Longest issuer name text CertSetIssuer keeps. */
#define CERT_ISSUER_TEXT_MAX 256u

/* Registers the process-wide issuer for CertIssueFromText: a copy of the
 * key record and the name text (DnFromString form), read up to dnSize bytes
 * or its NUL, whichever comes first. Null arguments or dnSize above
 * CERT_ISSUER_TEXT_MAX: CL_ERR_INVALID_PARAM. The previous registration is
 * wiped first; LibCleanup wipes it too. Not guarded: no issuing from it may
 * run meanwhile. */
ClErrorCode CertSetIssuer(const KeyBlob* issuerKey, const char* dnText, uint32_t dnSize);

/* Issues for subjectKey under the registered issuer: the issuer Name from
 * its text, the subject Name from subjectDnText (textSize bytes or up to
 * its NUL). No registration, or a registered key of type 0:
 * CL_ERR_NOT_INITIALIZED; null subjectKey, subjectDnText or outSize:
 * CL_ERR_INVALID_PARAM; a subject key neither RSA nor SM2, or an issuer
 * key of another type than the subject's: CL_ERR_INVALID_PARAM; errors of
 * the DER builders, DnFromString and AsymSign pass through. The
 * tbsCertificate copy is wiped. */
ClErrorCode CertIssueFromText(const KeyBlob* subjectKey, const char* subjectDnText, uint32_t textSize,
                              CertUsage usage, uint8_t* out, uint32_t* outSize);

/* The same with issuerKey and the issuer Name taken from the subject of
 * the issuer's certificate (CertParse; its errors are returned), and the
 * subject Name given as a DER Name TLV (not one whole TLV:
 * CL_ERR_BAD_DATA). Null pointers or sizes 0: CL_ERR_INVALID_PARAM. */
ClErrorCode CertIssueFromCert(const KeyBlob* issuerKey, const uint8_t* issuerCertDer, uint32_t issuerCertSize,
                              const KeyBlob* subjectKey, const uint8_t* subjectDnDer, uint32_t subjectDnSize,
                              CertUsage usage, uint8_t* out, uint32_t* outSize);

/* Wipes the registered issuer (LibCleanup calls it). */
void CertIssuerReset(void);

/* Test seam: the calendar time issuing reads, in seconds since 1970 UTC
 * (the C library's 64-bit time unless set, so years past 2038 come out
 * right; null restores it). */
typedef int64_t (*CertTimeFn)(void);
void CertSetTimeSource(CertTimeFn now);

#endif
