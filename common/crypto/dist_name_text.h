/* One attribute of a Name added to its text, as both builds' DnToString
 * join them; each build's DnAttributeToString makes the pair's text. */
#ifndef COMMON_CRYPTO_DIST_NAME_TEXT_H
#define COMMON_CRYPTO_DIST_NAME_TEXT_H

#include "common/base/byte_buffer.h"
#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"

/* Appends "NAME=value" of an AttributeTypeAndValue (DnAttributeToString of
 * attr's first two children, which the caller has checked are there) to
 * text, after a "," when text is not empty; no NUL is appended.
 * DnAttributeToString's errors, CL_ERR_NO_MEMORY; on failure text may hold
 * the ",". The pair's working copy is wiped. */
ClErrorCode DnAppendAttribute(ByteBuffer* text, const DerNode* attr);

#endif
