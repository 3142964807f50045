/* Object identifiers between dotted text and DER.
 *
 * The library compares OIDs as text, so the codec is exact both ways: one
 * OID has exactly one text and one encoding. Text is decimal arcs joined by
 * "."; each arc is digits only, without leading zeros, at most 4294967295;
 * the first arc is 0, 1 or 2 and, below 2, the second is below 40. The
 * first two arcs share the first subidentifier X * 40 + Y, written in base
 * 128 like every other (so 2.100.3 is 81 34 03). Encodings are refused when
 * they are empty, start a subidentifier with 0x80 (not minimal), end inside
 * a subidentifier, or hold an arc above 4294967295.
 *
 * The library's buffers for one OID text are OID_TEXT_SIZE bytes. */
#ifndef COMMON_CRYPTO_OID_H
#define COMMON_CRYPTO_OID_H

#include <stdint.h>
#include "common/base/error_codes.h"

struct DerNode;

#define OID_TEXT_SIZE   64u
/* Largest content the library encodes (well above any 63-character text). */
#define OID_CONTENT_MAX 128u

/* Content bytes (no tag, no length) of a dotted text into content (capacity
 * bytes); *contentSize receives their count. CL_ERR_BAD_DATA for text that
 * is not an OID as above (fewer than two arcs among it);
 * CL_ERR_BUFFER_TOO_SMALL when the content does not fit. */
ClErrorCode OidTextToContent(const char* text, uint8_t* content, uint32_t capacity,
                             uint32_t* contentSize);

/* The complete TLV (0x06, DER length, content) of a dotted text into out
 * (outCapacity bytes); *outSize receives its size. Errors as
 * OidTextToContent; nothing is written on failure. */
ClErrorCode OidToDer(const char* text, uint8_t* out, uint32_t outCapacity, uint32_t* outSize);

/* Dotted text of an OID's content bytes into text (textSize bytes, NUL
 * included). CL_ERR_BAD_DATA for content refused as above;
 * CL_ERR_BUFFER_TOO_SMALL when the text does not fit (text is then empty);
 * CL_ERR_INVALID_PARAM for null pointers or textSize 0. */
ClErrorCode OidFromDer(const uint8_t* content, uint32_t contentSize, char* text, uint32_t textSize);

/* As OidFromDer for a complete TLV that must lie within tlvSize bytes and
 * carry tag 0x06 (CL_ERR_BAD_DATA otherwise). */
ClErrorCode OidFromTlv(const uint8_t* tlv, uint32_t tlvSize, char* text, uint32_t textSize);

/* As OidFromDer for a node; a null node or a tag other than 0x06:
 * CL_ERR_BAD_DATA. */
ClErrorCode OidFromNode(const struct DerNode* node, char* text, uint32_t textSize);

#endif
