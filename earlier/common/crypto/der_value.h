/* Values read from DER nodes and buffers in the earlier library: BIT
 * STRINGs and the keyUsage of a certificate's extensions. (It converts no
 * ASN.1 strings and reads no INTEGER as a number.)
 *
 * Outputs with an in/out size follow the size-query rule (bytes.h): a null
 * output gives the needed size, a short one CL_ERR_BUFFER_TOO_SMALL with
 * the needed size and nothing written. */
#ifndef COMMON_CRYPTO_DER_VALUE_H
#define COMMON_CRYPTO_DER_VALUE_H

#include <stdint.h>
#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"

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
 * them). */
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
 * SEQUENCE of extensions): bit i of *usage is KeyUsage bit i, the nine
 * named bits only (0 digitalSignature ... 8 decipherOnly). An extension may
 * carry the critical BOOLEAN. Success with *usage untouched when there is
 * no keyUsage extension. Malformed extensions, or a keyUsage BIT STRING of
 * more than two value bytes: CL_ERR_BAD_DATA; an extension of more than
 * three elements: CL_ERR_BUFFER_TOO_SMALL. */
ClErrorCode DerGetKeyUsage(const DerNode* extensions, uint32_t* usage);

#endif
