/* X.509 certificates read into the earlier library's 1464-byte CertInfo:
 * where the issuer, subject, serial number, validity and (on request) the
 * extensions lie inside the caller's DER, and the subject's public key as a
 * KeyBlob; given the issuer's key the signature is verified. Getters turn
 * those parts into text or bytes; times stay in UTC.
 *
 * The record's pointers point into the DER given to the parser (it owns
 * nothing; the DER must outlive them). Callers zero the whole record before
 * a parse. On failure the record may hold fields written before the failure
 * and is to be treated as invalid. Text outputs with an in/out size follow
 * the size-query rule (the size counts the NUL). */
#ifndef COMMON_CRYPTO_CERT_PARSE_H
#define COMMON_CRYPTO_CERT_PARSE_H

#include <stddef.h>
#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/key_blob.h"

struct DerNode;

/* Room for a signature value (RSA as it is, SM2 r || s): a longer one is
 * refused with CL_ERR_BAD_DATA. */
#define CERT_SIGNATURE_MAX 512u

typedef struct CertInfo {
    uint32_t level;            /* neither read nor written; callers zero it */
    const uint8_t* issuer;     /* issuer Name TLV */
    uint32_t issuerSize;
    const uint8_t* subject;    /* subject Name TLV */
    uint32_t subjectSize;
    const uint8_t* serial;     /* serialNumber INTEGER TLV */
    uint32_t serialSize;
    const uint8_t* validity;   /* Validity SEQUENCE TLV */
    uint32_t validitySize;
    KeyBlob publicKey;         /* its first field is the key's KeyType */
    const uint8_t* extensions; /* [3] TLV right after the key, or null; only
                                  CertParseWithExtensions writes it */
    uint32_t extensionsSize;
} CertInfo;

/* Peers exchange the record as bytes in the 32-bit build. */
static_assert(sizeof(void*) != 4 || sizeof(CertInfo) == 1464, "CertInfo must be 1464 bytes");
static_assert(sizeof(void*) != 4 || offsetof(CertInfo, publicKey) == 36, "CertInfo layout");

/* Parses der (exactly one certificate TLV of derSize bytes): the positions
 * and the public key (SpkiToKeyBlob: an elliptic-curve key reads as SM2);
 * the extension fields are left as they are. The signature algorithm comes
 * from the earlier algorithm map (an OID it does not know, such as an
 * ECDSA one: CL_ERR_BAD_DATA); the signature value must fit
 * CERT_SIGNATURE_MAX (SM2 ones are decoded to r || s), else CL_ERR_BAD_DATA.
 * With issuerKey the signature is verified against it (sm2UseZ: an SM2
 * signature over SM3 covers SM3(Z || tbsCertificate) with the default user
 * id; 0: SM3(tbsCertificate)): CL_ERR_VERIFY_FAILED for a wrong one. A
 * certificate without its explicit version, a missing or misplaced field,
 * trailing bytes: CL_ERR_BAD_DATA. Errors of the DER layer and the key
 * readers pass through. Null der or info, or derSize 0: CL_ERR_INVALID_PARAM. */
ClErrorCode CertParse(const uint8_t* der, uint32_t derSize, const KeyBlob* issuerKey, int sm2UseZ,
                      CertInfo* info);

/* CertParse, then the extension fields: the [3] element right after
 * subjectPublicKeyInfo, or null and 0. */
ClErrorCode CertParseWithExtensions(const uint8_t* der, uint32_t derSize, const KeyBlob* issuerKey, int sm2UseZ,
                                    CertInfo* info);

/* A Name TLV (such as info->issuer) as "CN=...,O=..." text (DnToString). */
ClErrorCode CertNameToString(const uint8_t* nameDer, uint32_t nameSize, char* out, uint32_t* outSize);

/* A NUL-terminated name text as Name DER (DnFromString, DerEncode: a short
 * buffer gives CL_ERR_BUFFER_TOO_SMALL without the size; ask with a null out
 * first). Null text or outSize: CL_ERR_INVALID_PARAM. */
ClErrorCode CertNameFromString(const char* text, uint8_t* out, uint32_t* outSize);

/* The content bytes of a serialNumber TLV, a leading 00 included.
 * Not an INTEGER, or an empty one: CL_ERR_BAD_DATA. */
ClErrorCode CertGetSerial(const uint8_t* serialDer, uint32_t serialSize, uint8_t* out, uint32_t* outSize);

/* The key-usage bits of an extensions TLV (DerGetKeyUsage). */
ClErrorCode CertGetKeyUsage(const uint8_t* extensionsDer, uint32_t extensionsSize, uint32_t* usage);

/* The UTC text of a UTCTime or GeneralizedTime node: a final "Z" removed,
 * a UTCTime given the century 19 for a first digit 5 to 9 and 20 otherwise,
 * 00 seconds added to twelve digits, then the first three digits of a
 * fraction (from a "."), or 000: YYYYMMDDHHMMSSmmm for the usual forms
 * (17 characters, size 18). Characters other than digits pass through.
 * Another tag, a constructed node, content of 0 or above 31 bytes:
 * CL_ERR_BAD_DATA; null node or outSize: CL_ERR_INVALID_PARAM. */
ClErrorCode CertTimeToString(const struct DerNode* timeNode, char* out, uint32_t* outSize);

/* The two times of a Validity TLV in UTC (CertTimeToString); a null size
 * pointer skips that time. Not a SEQUENCE, one without children, or one
 * without a second child: CL_ERR_BAD_DATA. Null validityDer or size 0:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode CertValidityToString(const uint8_t* validityDer, uint32_t validitySize, char* notBefore,
                                 uint32_t* notBeforeSize, char* notAfter, uint32_t* notAfterSize);

#define CERT_FIELD_NOT_BEFORE   0u
#define CERT_FIELD_NOT_AFTER    1u
#define CERT_FIELD_KEY_TYPE     2u
#define CERT_FIELD_TIME_SIZE    13u /* 12 digits and the NUL */

/* One item of a whole certificate of certSize bytes, read by walking its
 * headers without a tree (each element in its expected place and within
 * its parent, else CL_ERR_BAD_DATA; notBefore must be a UTCTime, and for
 * selectors 1 and 2 notAfter too):
 *   0, 1: notBefore or notAfter, which must end in "Z" and be 11 or 13
 *     characters, as the 12 digits YYMMDDHHMMSS moved to UTC+8 (the day,
 *     month and two-digit year carried over; February has 29 days when the
 *     two-digit year is divisible by 4); out needs CERT_FIELD_TIME_SIZE
 *     bytes, *outSize = 13;
 *   2: the subject key's type as 4 bytes: 1 when its AlgorithmIdentifier is
 *     exactly rsaEncryption with NULL, else 2; *outSize = 4.
 * No size query: out must hold the result. Another selector:
 * CL_ERR_INVALID_PARAM, as are null pointers and certSize 0. */
ClErrorCode CertGetField(const uint8_t* certDer, uint32_t certSize, uint32_t field, void* out, uint32_t* outSize);

#endif
