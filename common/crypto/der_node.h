/* The library's DER tree: DerNode records, typed builders, parsing and
 * encoding.
 *
 * A node owns its content copy and its children (and through them the whole
 * subtree); releasing a node releases the subtree, every content and record
 * wiped first (contents may hold key material). A constructed node's content
 * is its children: its length is the sum of headerSize + length over them,
 * and DerAppendChild keeps that true for the node appended to and for no
 * node above it, so trees are built bottom-up. DerEncode checks every node
 * and refuses a tree whose recorded lengths or header sizes are stale.
 *
 * Ownership on failure: a function that fails leaves every node it was
 * given with its caller, unchanged, and returns no new node. */
#ifndef COMMON_CRYPTO_DER_NODE_H
#define COMMON_CRYPTO_DER_NODE_H

#include <stdint.h>
#include "common/base/error_codes.h"

typedef struct DerNode {
    uint16_t        tag;          /* identifier octet(s), see der_tlv.h */
    uint32_t        length;       /* content length in bytes */
    uint8_t*        data;         /* own copy of a primitive's content; null when empty
                                     and for constructed nodes */
    uint8_t         headerSize;   /* tag bytes + length bytes */
    uint32_t        constructed;  /* 1 when the tag has the constructed bit */
    struct DerNode* next;         /* next sibling */
    struct DerNode* firstChild;
    struct DerNode* parent;       /* not owned */
} DerNode;

/* Nesting of constructed nodes that DerParse accepts. */
#define DER_MAX_DEPTH 64

/* Nodes. Every builder answers CL_ERR_INVALID_PARAM for a null out or a tag
 * der_tlv.h does not accept, CL_ERR_NO_MEMORY when allocation fails. */

/* An empty node; headerSize = tag bytes + 1. */
ClErrorCode DerNewNode(uint16_t tag, DerNode** out);
/* A node of length bytes. A primitive keeps a copy; a constructed node gets
 * its children parsed from them (CL_ERR_BAD_DATA unless they are whole
 * DER TLVs). Null bytes need length 0. */
ClErrorCode DerCreateNode(uint16_t tag, uint32_t length, const uint8_t* bytes, DerNode** out);
/* DerNewNode + DerSetContent. */
ClErrorCode DerNewPrimitive(uint16_t tag, const uint8_t* bytes, uint32_t size, DerNode** out);
/* Gives a primitive node without content a copy of size bytes (null bytes:
 * it stays empty). A constructed node, or one that has content:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode DerSetContent(DerNode* node, const uint8_t* bytes, uint32_t size);

/* Typed builders. */
ClErrorCode DerNewInteger(const uint8_t* bytes, uint32_t size, DerNode** out); /* minimal, non-negative */
ClErrorCode DerNewIntegerU32(uint32_t value, DerNode** out);
ClErrorCode DerNewBitString(const uint8_t* bytes, uint32_t size, DerNode** out); /* 00 + bytes */
ClErrorCode DerNewOctetString(const uint8_t* bytes, uint32_t size, DerNode** out);
ClErrorCode DerNewNull(DerNode** out);
ClErrorCode DerNewOid(const char* text, DerNode** out); /* CL_ERR_BAD_DATA for bad text */
ClErrorCode DerNewUtf8String(const uint8_t* bytes, uint32_t size, DerNode** out);
ClErrorCode DerNewPrintableString(const char* text, DerNode** out);
ClErrorCode DerNewUtcTime(const char* text, DerNode** out);
ClErrorCode DerNewGeneralizedTime(const char* text, DerNode** out);
ClErrorCode DerNewSequence(DerNode** out);
ClErrorCode DerNewSet(DerNode** out);

/* Appends child (a node of no tree: no parent, no sibling) to a constructed
 * parent, which then owns it; parent.length grows by the child's encoded
 * size. CL_ERR_INVALID_PARAM for a null or primitive parent, a child that
 * is in a tree or is the parent; CL_ERR_BAD_LENGTH past 4 GB. */
ClErrorCode DerAppendChild(DerNode* parent, DerNode* child);
/* Appends the node a builder has just made into *child; made is the
 * builder's answer, returned as it is when nonzero. Otherwise *child is
 * cleared and appended; a failed append releases it. */
ClErrorCode DerAppendMade(DerNode* parent, ClErrorCode made, DerNode** child);

/* A new constructed node of tag whose only child is *node; on success *node
 * is the new node. */
ClErrorCode DerWrap(uint16_t tag, DerNode** node);
/* A new node of tag with the children *head, *tail; on success *head is the
 * new node and *tail null. */
ClErrorCode DerNewPair(uint16_t tag, DerNode** tail, DerNode** head);
/* A new node of tag with the children first, second (taken over on success). */
ClErrorCode DerNewNodeOfTwo(uint16_t tag, DerNode* first, DerNode* second, DerNode** out);
/* SEQUENCE { OID oidText, params } (a NULL node when params is null);
 * params is taken over on success. */
ClErrorCode DerNewAlgorithmId(const char* oidText, DerNode* params, DerNode** out);

/* Parses a buffer that holds exactly one DER TLV into a new tree. Children
 * are read from the caller's buffer; contents are copied into their nodes.
 * CL_ERR_BAD_DATA for anything that is not DER as der_tlv.h reads it
 * strictly (including trailing bytes and children that do not tile their
 * parent exactly) and for constructed nodes nested deeper than
 * DER_MAX_DEPTH; nothing stays allocated on failure. */
ClErrorCode DerParse(const uint8_t* bytes, uint32_t size, DerNode** out);

/* The DER bytes of a tree. Null node or size: CL_ERR_INVALID_PARAM; a node
 * whose recorded length or headerSize disagrees with what it holds, or a
 * primitive with children or without its content: CL_ERR_BAD_DATA. A null
 * out: *size = the encoded size. *size below it: CL_ERR_BUFFER_TOO_SMALL
 * with *size unchanged (ask with a null out first). Else written, *size set. */
ClErrorCode DerEncode(const DerNode* node, uint8_t* out, uint32_t* size);

/* Releases a tree (null accepted); DerFree also clears *node. A node that
 * sits in a tree is released only with its root. */
void DerFreeTree(DerNode* node);
void DerFree(DerNode** node);

/* 1 when both trees have the same tags, lengths and primitive contents and
 * constructed nodes (as flagged in a) pairwise equal children; else 0. */
int DerEqual(const DerNode* a, const DerNode* b);

/* The children in order into array (*count entries). Null node or count:
 * CL_ERR_INVALID_PARAM; null array: *count = the number of children. Else at
 * most *count are stored, *count = the number, CL_ERR_BUFFER_TOO_SMALL when
 * there were more. */
ClErrorCode DerGetChildren(const DerNode* node, DerNode** array, uint32_t* count);
/* The children in a new MemAlloc array (freed with MemFree); none: null, 0. */
ClErrorCode DerListChildren(const DerNode* node, DerNode*** array, uint32_t* count);
/* Number of children (0 for null). */
uint32_t DerChildCount(const DerNode* node);
/* The index-th child or null. */
DerNode* DerChildAt(const DerNode* node, uint32_t index);

/* Tag bytes + length bytes for the node's tag and length (0 for null). */
uint32_t DerHeaderSize(const DerNode* node);
void DerUpdateHeaderSize(DerNode* node);

#endif
