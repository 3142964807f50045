/* X.509 certificates read into a fixed-size CertInfo record: where the
 * issuer, subject, serial number, validity and extensions lie inside the
 * caller's DER, the subject's public key as a KeyBlob, and on request the
 * signature algorithm and value; given the issuer's key the signature is
 * verified. Getters turn those parts into text or bytes.
 *
 * The record's pointers point into the DER given to CertParse (it owns
 * nothing; the DER must outlive them). Fields of a level above info->level
 * are left as the caller set them, so callers zero-fill the record and set
 * level. On failure the record may hold fields written before the failure
 * and is to be treated as invalid. Text outputs follow the size-query rule
 * (the size counts the NUL). */
#ifndef COMMON_CRYPTO_CERT_PARSE_H
#define COMMON_CRYPTO_CERT_PARSE_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/hash.h"
#include "common/crypto/key_blob.h"

struct DerNode;

typedef uint32_t CertParseLevel;
#define CERT_PARSE_BASIC      0u /* positions and the public key */
#define CERT_PARSE_EXTENSIONS 1u /* and the extensions */
#define CERT_PARSE_SIGNATURE  2u /* and the signature algorithm and value */

#define CERT_SIGNATURE_MAX 512u

typedef struct CertInfo {
    CertParseLevel level; /* set by the caller, read only */
    const uint8_t* issuer; /* issuer Name TLV */
    uint32_t issuerSize;
    const uint8_t* subject; /* subject Name TLV */
    uint32_t subjectSize;
    const uint8_t* serial; /* serialNumber INTEGER TLV */
    uint32_t serialSize;
    const uint8_t* validity; /* Validity SEQUENCE TLV */
    uint32_t validitySize;
    KeyBlob publicKey; /* its first field is the key's KeyType */
    const uint8_t* extensions; /* [3] TLV; null when there is none right after the key */
    uint32_t extensionsSize;
    KeyType sigKeyType;
    HashId sigHashId;
    uint8_t signature[CERT_SIGNATURE_MAX]; /* RSA as it is; curves r || s */
    uint32_t signatureSize;
} CertInfo;

/* Parses der (exactly one certificate TLV of derSize bytes) at info->level.
 * With issuerKey the signature is verified against it (sm2UseZ: an SM2
 * signature over SM3 covers SM3(Z || tbsCertificate) with the default user
 * id; 0: SM3(tbsCertificate)): CL_ERR_VERIFY_FAILED for a wrong one.
 * Levels BASIC and EXTENSIONS need the signature only to be a BIT STRING,
 * so an ECDSA algorithm identifier without a curve parameter is read
 * without a key; at SIGNATURE it needs an issuer key to tell the curve
 * (else CL_ERR_BAD_DATA). A certificate without its explicit version (v1),
 * a missing or misplaced field, trailing bytes: CL_ERR_BAD_DATA. Errors of
 * the DER layer and the key readers pass through. Null der or info, or
 * derSize 0: CL_ERR_INVALID_PARAM. */
ClErrorCode CertParse(const uint8_t* der, uint32_t derSize, const KeyBlob* issuerKey, int sm2UseZ,
                      CertInfo* info);

/* A Name TLV (such as info->issuer) as "CN=...,O=..." text (DnToString). */
ClErrorCode CertNameToString(const uint8_t* nameDer, uint32_t nameSize, char* out, uint32_t* outSize);

/* A NUL-terminated name text as Name DER (DnFromString, DerEncode: a short
 * buffer gives CL_ERR_BUFFER_TOO_SMALL without the size; ask with a null out
 * first). Null text or outSize: CL_ERR_INVALID_PARAM. */
ClErrorCode CertNameFromString(const char* text, uint8_t* out, uint32_t* outSize);

/* The 14-digit text YYYYMMDDHHMMSS of a UTCTime (YYMMDDHHMMZ or
 * YYMMDDHHMMSSZ; years below 50 are 20xx) or GeneralizedTime
 * (YYYYMMDDHHMMSSZ exactly) node; toLocal 1 converts it to local time (the
 * UTC digits stay when the conversion fails). Anything else:
 * CL_ERR_BAD_DATA; null node or outSize: CL_ERR_INVALID_PARAM. */
ClErrorCode CertTimeToString(const struct DerNode* timeNode, int toLocal, char* out, uint32_t* outSize);

/* The two times of a Validity TLV in local time; a null size pointer skips
 * that time. Not a SEQUENCE, or one without children: CL_ERR_BAD_DATA; a
 * missing second child asked for: CL_ERR_INVALID_PARAM. */
ClErrorCode CertValidityToString(const uint8_t* validityDer, uint32_t validitySize, char* notBefore,
                                 uint32_t* notBeforeSize, char* notAfter, uint32_t* notAfterSize);

/* The content bytes of a serialNumber TLV, a leading 00 included.
 * Not an INTEGER, or an empty one: CL_ERR_BAD_DATA. */
ClErrorCode CertGetSerial(const uint8_t* serialDer, uint32_t serialSize, uint8_t* out, uint32_t* outSize);

/* The key-usage bits of an extensions TLV (DerGetKeyUsage). */
ClErrorCode CertGetKeyUsage(const uint8_t* extensionsDer, uint32_t extensionsSize, uint32_t* usage);

#define CERT_FIELD_NOT_BEFORE   0u
#define CERT_FIELD_NOT_AFTER    1u
#define CERT_FIELD_SIG_KEY_TYPE 2u

/* One item of a whole certificate of certSize bytes: the local-time text of
 * notBefore or notAfter (read at the basic level), or sigKeyType as 4 bytes
 * in memory order (read at the signature level without an issuer key, so a
 * curve given only by the issuer's key is CL_ERR_BAD_DATA). Another field:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode CertGetField(const uint8_t* certDer, uint32_t certSize, uint32_t field, void* out, uint32_t* outSize);

#endif
