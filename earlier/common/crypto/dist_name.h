/* Distinguished names of the earlier library between DER and its compact
 * text: key=value pairs joined by "," in DER order, one attribute per RDN,
 * with no escaping and no quoting.
 *
 * Keys: the eight of DnAttributeTable, matched case-sensitively; any other
 * key that holds a "." is an OID in dotted text, with a leading "OID." (in
 * any case) dropped, so OID.2.5.4.5 and 2.5.4.5 name the same attribute.
 * There is no e-mail key: 1.2.840.113549.1.9.1 is written as
 * OID.1.2.840.113549.1.9.1. Values are bytes as stored, never converted. */
#ifndef COMMON_CRYPTO_DIST_NAME_H
#define COMMON_CRYPTO_DIST_NAME_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"

typedef struct DnAttribute {
    uint32_t    arc; /* the last arc of 2.5.4.arc */
    const char* key;
} DnAttribute;

/* CN 3, C 6, L 7, S 8, O 10, OU 11, T 12, G 42. */
#define DN_ATTRIBUTE_COUNT 8u
extern const DnAttribute DnAttributeTable[DN_ATTRIBUTE_COUNT];

/* A Name (SEQUENCE of RDN SETs) from the first textSize bytes of text (an
 * earlier NUL ends it). The key runs to the first "=", the value to the
 * next "," or the end; nothing is trimmed (so a blank after a "," is part
 * of the next key). A pair whose RDN cannot be built (an unknown key, a
 * dotted key that is not an OID) is skipped; text without a further "="
 * ends the name. *out is cleared first and receives the SEQUENCE (possibly
 * empty) on success. CL_ERR_INVALID_PARAM for null text or out;
 * CL_ERR_NO_MEMORY. */
ClErrorCode DnFromString(const char* text, uint32_t textSize, DerNode** out);

/* The NUL-terminated text of a Name node under the size-query rule (the
 * size counts the NUL); a Name without RDNs gives "" (size 1). Of each RDN
 * only the first attribute is read. Null name or outSize:
 * CL_ERR_INVALID_PARAM. A name that is not a SEQUENCE, an RDN that is not
 * a SET with an element, an attribute that is not a SEQUENCE beginning with
 * an OID or has fewer than two elements, a value that is not a primitive or
 * holds a zero byte: CL_ERR_BAD_DATA; an attribute of more than two
 * elements: CL_ERR_BUFFER_TOO_SMALL. Nothing is written on failure. */
ClErrorCode DnToString(const DerNode* name, char* out, uint32_t* outSize);

/* SET { SEQUENCE { OID of the key, UTF8String value } }. An unknown key:
 * CL_ERR_INVALID_PARAM; a dotted key that is not an OID: CL_ERR_BAD_DATA. */
ClErrorCode DnNewRdn(const char* attrName, const uint8_t* value, uint32_t valueSize, DerNode** rdn);
/* The OID node of a key (see above). Errors as DnNewRdn. */
ClErrorCode DnAttributeOid(const char* attrName, DerNode** oid);
/* The build's rule for a pair whose RDN could not be made (DnNewRdn's
 * answer in made): 1 when DnFromString skips it, 0 when it fails with it. */
int DnSkipsPair(const char* name, ClErrorCode made);
/* Splits the next pair off a writable working text at *cursor: the key
 * runs to the first "=", the value to the next "," or the end; both are
 * ended in place and *cursor moves past the pair. 0 when no text is left
 * or no "=" remains. */
int DnNextPair(char** cursor, char** name, char** value);
/* "KEY=value" of one attribute (its OID node and value node) under the
 * size-query rule (NUL counted). Errors as DnToString. */
ClErrorCode DnAttributeToString(const DerNode* typeNode, const DerNode* valueNode, char* out,
                                uint32_t* outSize);

#endif
