/* DER elements taken whole, as both builds' certificate and PKCS#7 readers
 * take them: a buffer that must be exactly one TLV, the size of a parsed
 * node's whole TLV, and the test of a node's tag. */
#ifndef COMMON_CRYPTO_DER_WHOLE_H
#define COMMON_CRYPTO_DER_WHOLE_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"

/* The tree of the TLV at der, which must fill exactly size bytes as
 * DerGetTlvSize reads its header (else CL_ERR_BAD_DATA); then DerParse's
 * answer. */
ClErrorCode DerParseWhole(const uint8_t* der, uint32_t size, DerNode** tree);

/* Header and content size of a node of a parsed tree (node not null). */
uint32_t DerNodeTlvSize(const DerNode* node);

/* 1 when node is not null and has tag, else 0. */
int DerNodeIs(const DerNode* node, uint16_t tag);

#endif
