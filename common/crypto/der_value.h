/* Values read from DER nodes and buffers: INTEGERs, BIT STRINGs, the keyUsage
 * of a certificate's extensions, and ASN.1 character strings as text.
 *
 * Outputs with an in/out size follow the size-query rule (bytes.h): a null
 * output gives the needed size, a short one CL_ERR_BUFFER_TOO_SMALL with
 * the needed size and nothing written. */
#ifndef COMMON_CRYPTO_DER_VALUE_H
#define COMMON_CRYPTO_DER_VALUE_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"

/* An INTEGER of at most 4 content bytes as a two's-complement number.
 * Null node or value, or a tag other than 0x02: CL_ERR_BAD_DATA; no content:
 * 0. More than 4 content bytes: returns 0xFFFFFFFF and leaves *value. */
ClErrorCode DerGetInteger(const DerNode* node, int32_t* value);

/* The bits of a BIT STRING content (unused-bits byte, then the bytes):
 * unused bits above 7, or a content of only that byte with unused bits not
 * 0: CL_ERR_BAD_DATA (null or empty content too); a content of only the
 * byte gives size 0. The copy has its unused low bits cleared. Null size:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode DerReadBitStringContent(const uint8_t* content, uint32_t contentSize, uint8_t* out,
                                    uint32_t* size);
/* The same for a primitive BIT STRING node (another tag or a constructed
 * node: CL_ERR_BAD_DATA; null node or size: CL_ERR_INVALID_PARAM). */
ClErrorCode DerGetBitString(const DerNode* node, uint8_t* out, uint32_t* size);
/* The same for the BIT STRING TLV at der (derSize bytes, the TLV within
 * them); header read as DerPeekHeader does. */
ClErrorCode DerReadBitString(const uint8_t* der, uint32_t derSize, uint8_t* out, uint32_t* size);

/* The extnValue OCTET STRING of the first extension whose OID is oidText
 * among a certificate's extensions field ([3] holding the SEQUENCE of
 * extensions; an extension may carry the critical BOOLEAN), which must hold
 * exactly one DER element. Success with *value null when there is none.
 * Malformed extensions: CL_ERR_BAD_DATA; an extension of more than three
 * elements: CL_ERR_BUFFER_TOO_SMALL; null oidText or value:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode DerFindExtension(const DerNode* extensions, const char* oidText, const DerNode** value);

/* keyUsage bits of a certificate's extensions field ([3] holding the
 * SEQUENCE of extensions): bit i of *usage is X.509 KeyUsage bit i
 * (0 digitalSignature ... 8 decipherOnly). Success with *usage untouched
 * when there is no keyUsage extension. Malformed extensions:
 * CL_ERR_BAD_DATA; an extension of more than three elements or a keyUsage
 * of more than two bytes: CL_ERR_BUFFER_TOO_SMALL. */
ClErrorCode DerGetKeyUsage(const DerNode* extensions, uint32_t* usage);

/* Text of a character-string node (UTF8String, NumericString,
 * PrintableString, T61String, IA5String, UTCTime, GeneralizedTime,
 * VisibleString: one byte a character; UniversalString: UCS-4; BMPString:
 * UTF-16 with surrogate pairs). width 2 gives UTF-16LE, 4 UTF-32LE, any other
 * value UTF-8; *size counts output units and includes one zero unit that
 * ends the text. Code points above U+10FFFF, surrogates that are not a pair
 * (lone or encoded on their own), malformed or overlong UTF-8 and lengths
 * that are not whole characters: CL_ERR_BAD_DATA, as is a node that is not
 * a primitive character string. Null node or size: CL_ERR_INVALID_PARAM.
 * Code points U+0000 inside the content are passed on as they are. */
ClErrorCode DerGetString(const DerNode* node, uint32_t width, void* out, uint32_t* size);

#endif
