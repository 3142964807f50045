/* X.501 distinguished names between DER and the library's compact text:
 * name=value pairs joined by "," in DER order, one attribute per RDN, with
 * no escaping and no quoting (so a value can hold "=" but never ",").
 *
 * Attribute names come from DnAttributeTable (2.5.4.arc): text is matched
 * case-sensitively against a row's short, display and long names ("CN",
 * "ST"/"S"/"stateOrProvinceName", ...); "E" in any case is the e-mail
 * attribute 1.2.840.113549.1.9.1; "OID." in any case followed by dotted
 * text names any other attribute. Text is written with the display names,
 * "E" and "OID.<dotted>". */
#ifndef COMMON_CRYPTO_DIST_NAME_H
#define COMMON_CRYPTO_DIST_NAME_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"

typedef struct DnAttribute {
    uint32_t    arc;         /* the last arc of 2.5.4.arc */
    const char* displayName;
    const char* shortName;
    const char* longName;
} DnAttribute;

#define DN_ATTRIBUTE_COUNT 23u
extern const DnAttribute DnAttributeTable[DN_ATTRIBUTE_COUNT];

/* A Name (SEQUENCE of RDN SETs) from the first textSize bytes of text (an
 * earlier NUL ends it). Pairs: the name runs to the first "=", the value to
 * the next "," or the end; nothing is trimmed. Pairs whose name is not
 * recognised are dropped; parsing ends where no "=" is left. *out is cleared
 * first and receives the SEQUENCE (possibly empty) on success.
 * CL_ERR_INVALID_PARAM for null text or out; CL_ERR_BAD_DATA for an
 * "OID." name whose dotted text is not an OID; CL_ERR_NO_MEMORY. No
 * attribute is ever dropped for any reason but an unknown name. */
ClErrorCode DnFromString(const char* text, uint32_t textSize, DerNode** out);

/* The NUL-terminated UTF-8 text of a Name node under the size-query rule
 * (the size counts the NUL). Null name or outSize: CL_ERR_INVALID_PARAM.
 * A node other than a SEQUENCE of SETs of SEQUENCE {OID, string}, an empty
 * Name, a value that is not a character string or that holds U+0000:
 * CL_ERR_BAD_DATA; an attribute of more than two elements:
 * CL_ERR_BUFFER_TOO_SMALL. Nothing is written on failure. */
ClErrorCode DnToString(const DerNode* name, char* out, uint32_t* outSize);

/* SET { SEQUENCE { OID of attrName, UTF8String value } }. Unknown name:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode DnNewRdn(const char* attrName, const uint8_t* value, uint32_t valueSize, DerNode** rdn);
/* The OID node of an attribute name (see above); unknown: CL_ERR_INVALID_PARAM. */
ClErrorCode DnAttributeOid(const char* attrName, DerNode** oid);
/* 1 and *arc when attrName is a short, display or long name of the table;
 * 0 for any other, a null or an empty name. */
int DnFindAttribute(const char* attrName, uint32_t* arc);
/* The build's rule for a pair whose RDN could not be made (DnNewRdn's
 * answer in made): 1 when DnFromString skips it, 0 when it fails with it. */
int DnSkipsPair(const char* name, ClErrorCode made);
/* Splits the next pair off a writable working text at *cursor: the name
 * runs to the first "=", the value to the next "," or the end; both are
 * ended in place (the "=" and the "," become NULs) and *cursor moves past
 * the pair. 0 when no text is left or no "=" remains. */
int DnNextPair(char** cursor, char** name, char** value);
/* "NAME=value" of one attribute under the size-query rule (NUL counted).
 * Errors as DnToString. */
ClErrorCode DnAttributeToString(const DerNode* typeNode, const DerNode* valueNode, char* out,
                                uint32_t* outSize);
/* The display name of an arc, or null. */
const char* DnAttributeName(uint32_t arc);

/* Makes *buffer hold at least needed bytes: a buffer already large enough is
 * left alone; otherwise a new zero-filled block of exactly needed bytes
 * replaces it (the old content is not kept; the old block is wiped and
 * freed) and *capacity = needed. Null arguments or needed 0:
 * CL_ERR_INVALID_PARAM; CL_ERR_NO_MEMORY leaves the old buffer. */
ClErrorCode MemEnsureSize(uint8_t** buffer, uint32_t* capacity, uint32_t needed);

#endif
