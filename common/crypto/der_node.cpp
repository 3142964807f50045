/*
 * Builds, parses, encodes and walks DER trees made of linked nodes. Builders and parser alike get
 * their records from NewBare and copy contents in; DerAppendChild or ParseChildren then links them
 * under a parent. The recorded length and headerSize tie the steps together: the builders refresh
 * the header size after setting a length, and DerEncode measures the whole tree against both
 * before it writes a byte. Since an append adjusts just the direct parent, a subtree has to be
 * finished before it is appended itself.
 */
#include "common/crypto/der_node.h"

#include <string.h>
#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/oid.h"

uint32_t DerHeaderSize(const DerNode* node)
{
    if (!node)
        return 0;
    return DerEncodeTag(node->tag, NULL) + DerEncodeLength(node->length, NULL);
}

// Has to follow a change of length: DER spends one length byte up to 127 and two from 128 to 255,
// so growing content can lengthen the header, and Measure refuses a stale size.
void DerUpdateHeaderSize(DerNode* node)
{
    if (node)
        node->headerSize = (uint8_t)DerHeaderSize(node);
}

// Relies on MemAlloc giving zeroed memory for a null source: DerUpdateHeaderSize reads length
// right away, and the links and data are not set here.
static ClErrorCode NewBare(uint16_t tag, DerNode** out)
{
    DerNode* n = NULL;
    if (!out || !DerTagIsValid(tag))
        return CL_ERR_INVALID_PARAM;
    if (MemAlloc(&n, NULL, sizeof *n) != CL_OK)
        return CL_ERR_NO_MEMORY;
    n->tag = tag;
    n->constructed = DerTagIsConstructed(tag);
    DerUpdateHeaderSize(n);
    *out = n;
    return CL_OK;
}

ClErrorCode DerNewNode(uint16_t tag, DerNode** out)
{
    return NewBare(tag, out);
}

static void FreeOne(DerNode* node);

// Siblings are released in a loop, so the recursion through FreeOne goes as deep as the nesting,
// not as far as the number of children. next is read first because FreeOne wipes and frees the
// record.
static void FreeChain(DerNode* node)
{
    while (node) {
        DerNode* next = node->next;
        FreeOne(node);
        node = next;
    }
}

static void FreeOne(DerNode* node)
{
    // The children go first, while the record still holds the pointer to them; the content
    // likewise goes before the record's wipe, as it needs data and length.
    FreeChain(node->firstChild);
    if (node->data) {
        MemWipe(node->data, node->length);
        MemFree(&node->data);
    }
    MemWipe(node, sizeof *node);
    MemFree(&node);
}

void DerFreeTree(DerNode* node)
{
    if (node)
        FreeOne(node);
}

void DerFree(DerNode** node)
{
    if (node && *node) {
        FreeOne(*node);
        *node = NULL;
    }
}

// Fill a node before appending it: the parent's length counts the child as it was at the append.
// Content already present is refused, since replacing the pointer would lose the old copy.
ClErrorCode DerSetContent(DerNode* node, const uint8_t* bytes, uint32_t size)
{
    uint8_t* copy = NULL;
    if (!node || node->constructed || node->data || node->length)
        return CL_ERR_INVALID_PARAM;
    if (bytes && size) {
        if (MemAlloc(&copy, bytes, size) != CL_OK)
            return CL_ERR_NO_MEMORY;
        node->data = copy;
        node->length = size;
    }
    DerUpdateHeaderSize(node);
    return CL_OK;
}

ClErrorCode DerNewPrimitive(uint16_t tag, const uint8_t* bytes, uint32_t size, DerNode** out)
{
    DerNode* n = NULL;
    ClErrorCode rc;
    if (!bytes && size)
        return CL_ERR_INVALID_PARAM;
    if (DerTagIsConstructed(tag))
        return CL_ERR_INVALID_PARAM;
    rc = DerNewNode(tag, &n);
    if (rc != CL_OK)
        return rc;
    rc = DerSetContent(n, bytes, size);
    if (rc != CL_OK) {
        DerFree(&n);
        return rc;
    }
    *out = n;
    return CL_OK;
}

/* ---- appending and composing ---- */

ClErrorCode DerAppendChild(DerNode* parent, DerNode* child)
{
    // A child that still has a next sibling would bring that whole chain along uncounted, and a
    // node appended to itself would make the tree endless.
    if (!parent || !child || !parent->constructed || child == parent || child->parent || child->next)
        return CL_ERR_INVALID_PARAM;
    // Summed in 64 bits so that it cannot wrap. The limit stays 15 bytes under 4 GB, which leaves
    // room for the parent's own header in a 32-bit size.
    uint64_t grown = (uint64_t)parent->length + child->headerSize + child->length;
    if (grown > 0xFFFFFFF0u)
        return CL_ERR_BAD_LENGTH;
    // Walking the address of the link lets the first child and later ones be attached by the same
    // store. The walk is linear in the number of children.
    DerNode** link = &parent->firstChild;
    while (*link)
        link = &(*link)->next;
    *link = child;
    child->parent = parent;
    parent->length = (uint32_t)grown;
    DerUpdateHeaderSize(parent);
    return CL_OK;
}

// Made for a builder call written as the argument, such as DerAppendMade(p, DerNewNull(&n), &n):
// child is passed by address, so it is read after the builder has set it. Unlike DerAppendChild, a
// failed append leaves the caller nothing to free.
ClErrorCode DerAppendMade(DerNode* parent, ClErrorCode made, DerNode** child)
{
    DerNode* node;
    ClErrorCode rc;
    if (made != CL_OK)
        return made;
    if (!child)
        return CL_ERR_INVALID_PARAM;
    node = *child;
    *child = NULL;
    rc = DerAppendChild(parent, node);
    if (rc != CL_OK)
        DerFreeTree(node);
    return rc;
}

/* Takes child back out of parent (the last child appended). */
static void DetachLast(DerNode* parent, DerNode* child)
{
    // Cutting the link at child also drops whatever follows it, hence the demand that it be the
    // last one.
    DerNode** link = &parent->firstChild;
    while (*link && *link != child)
        link = &(*link)->next;
    if (*link) {
        *link = NULL;
        parent->length -= child->headerSize + child->length;
        child->parent = NULL;
        DerUpdateHeaderSize(parent);
    }
}

ClErrorCode DerNewNodeOfTwo(uint16_t tag, DerNode* first, DerNode* second, DerNode** out)
{
    DerNode* n = NULL;
    ClErrorCode rc;
    if (!out || !first || !second || first == second || !DerTagIsConstructed(tag))
        return CL_ERR_INVALID_PARAM;
    // Checked before anything is allocated, so a node that is already in a tree is refused with
    // neither argument touched.
    if (first->parent || first->next || second->parent || second->next)
        return CL_ERR_INVALID_PARAM;
    rc = DerNewNode(tag, &n);
    if (rc != CL_OK)
        return rc;
    rc = DerAppendChild(n, first);
    if (rc == CL_OK) {
        rc = DerAppendChild(n, second);
        // Otherwise the DerFree below would release first along with n, though on failure it still
        // belongs to the caller.
        if (rc != CL_OK)
            DetachLast(n, first);
    }
    if (rc != CL_OK) {
        DerFree(&n);
        return rc;
    }
    *out = n;
    return CL_OK;
}

ClErrorCode DerWrap(uint16_t tag, DerNode** node)
{
    DerNode* n = NULL;
    ClErrorCode rc;
    if (!node || !*node || !DerTagIsConstructed(tag))
        return CL_ERR_INVALID_PARAM;
    rc = DerNewNode(tag, &n);
    if (rc != CL_OK)
        return rc;
    rc = DerAppendChild(n, *node);
    // The append failed, so *node is not linked under n and this releases the new record alone.
    if (rc != CL_OK) {
        DerFree(&n);
        return rc;
    }
    *node = n;
    return CL_OK;
}

ClErrorCode DerNewPair(uint16_t tag, DerNode** tail, DerNode** head)
{
    DerNode* n = NULL;
    ClErrorCode rc;
    if (!tail || !head)
        return CL_ERR_INVALID_PARAM;
    // The parameters come tail first, but *head becomes the first child.
    rc = DerNewNodeOfTwo(tag, *head, *tail, &n);
    if (rc != CL_OK)
        return rc;
    *head = n;
    *tail = NULL;
    return CL_OK;
}

ClErrorCode DerNewAlgorithmId(const char* oidText, DerNode* params, DerNode** out)
{
    DerNode *oid = NULL, *null = NULL, *seq = NULL;
    ClErrorCode rc;
    if (!oidText || !out)
        return CL_ERR_INVALID_PARAM;
    rc = DerNewOid(oidText, &oid);
    if (rc == CL_OK && !params)
        rc = DerNewNull(&null);
    if (rc == CL_OK)
        rc = DerNewNodeOfTwo(0x30, oid, params ? params : null, &seq);
    // params is left alone because it is still the caller's. A failed DerNewNodeOfTwo has taken
    // nothing over, so oid and null are freed once, and whichever was not made is null, which
    // DerFree accepts.
    if (rc != CL_OK) {
        DerFree(&oid);
        DerFree(&null);
        return rc;
    }
    *out = seq;
    return CL_OK;
}

/* ---- typed builders ---- */

ClErrorCode DerNewInteger(const uint8_t* bytes, uint32_t size, DerNode** out)
{
    uint8_t* content = NULL;
    DerNode* n = NULL;
    ClErrorCode rc;
    uint32_t pad;

    if (!out || (!bytes && size))
        return CL_ERR_INVALID_PARAM;
    // Strips all leading zeros, then puts one back where the value is empty or its top bit would
    // read as a sign: 00 00 80 becomes 80 and is stored as 00 80, while zero is stored as a single
    // 00.
    while (size && bytes[0] == 0) {
        bytes++;
        size--;
    }
    pad = (size == 0 || (bytes[0] & 0x80)) ? 1 : 0;
    // True only when size is 0xFFFFFFFF and a pad byte is due, as the sum then wraps to 0.
    if (size + pad < size)
        return CL_ERR_BAD_LENGTH;
    rc = NewBare(0x02, &n);
    if (rc != CL_OK)
        return rc;
    // The pad byte is not written below; it is the zero that the allocation starts with.
    if (MemAlloc(&content, NULL, size + pad) != CL_OK) {
        DerFree(&n);
        return CL_ERR_NO_MEMORY;
    }
    if (size)
        memcpy(content + pad, bytes, size);
    n->data = content;
    n->length = size + pad;
    DerUpdateHeaderSize(n);
    *out = n;
    return CL_OK;
}

// The four bytes are big-endian and DerNewInteger shortens them: 256 gives 00 00 01 00 and is
// stored as 01 00, 128 is stored as 00 80.
ClErrorCode DerNewIntegerU32(uint32_t value, DerNode** out)
{
    uint8_t b[4] = { (uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8), (uint8_t)value };
    return DerNewInteger(b, 4, out);
}

ClErrorCode DerNewBitString(const uint8_t* bytes, uint32_t size, DerNode** out)
{
    uint8_t* content = NULL;
    DerNode* n = NULL;
    ClErrorCode rc;
    // The largest size is refused because size + 1 would wrap to 0.
    if (!out || (!bytes && size) || size == 0xFFFFFFFFu)
        return CL_ERR_INVALID_PARAM;
    rc = NewBare(0x03, &n);
    if (rc != CL_OK)
        return rc;
    // The first byte, the count of unused bits, stays at the allocation's zero, so the string is a
    // whole number of bytes.
    if (MemAlloc(&content, NULL, size + 1) != CL_OK) {
        DerFree(&n);
        return CL_ERR_NO_MEMORY;
    }
    if (size)
        memcpy(content + 1, bytes, size);
    n->data = content;
    n->length = size + 1;
    DerUpdateHeaderSize(n);
    *out = n;
    return CL_OK;
}

ClErrorCode DerNewOctetString(const uint8_t* bytes, uint32_t size, DerNode** out)
{
    return DerNewPrimitive(0x04, bytes, size, out);
}

// A node left without content encodes as 05 00.
ClErrorCode DerNewNull(DerNode** out)
{
    return DerNewNode(0x05, out);
}

ClErrorCode DerNewOid(const char* text, DerNode** out)
{
    uint8_t content[OID_CONTENT_MAX];
    uint32_t n = 0;
    ClErrorCode rc;
    if (!text || !out)
        return CL_ERR_INVALID_PARAM;
    rc = OidTextToContent(text, content, sizeof content, &n);
    if (rc != CL_OK)
        return rc;
    return DerNewPrimitive(0x06, content, n, out);
}

ClErrorCode DerNewUtf8String(const uint8_t* bytes, uint32_t size, DerNode** out)
{
    return DerNewPrimitive(0x0C, bytes, size, out);
}

// The terminator is not part of the content. The text goes in as given, with no check of character
// set or time format.
static ClErrorCode NewText(uint16_t tag, const char* text, DerNode** out)
{
    if (!text)
        return CL_ERR_INVALID_PARAM;
    return DerNewPrimitive(tag, (const uint8_t*)text, (uint32_t)strlen(text), out);
}

ClErrorCode DerNewPrintableString(const char* text, DerNode** out) { return NewText(0x13, text, out); }
ClErrorCode DerNewUtcTime(const char* text, DerNode** out) { return NewText(0x17, text, out); }
ClErrorCode DerNewGeneralizedTime(const char* text, DerNode** out) { return NewText(0x18, text, out); }
ClErrorCode DerNewSequence(DerNode** out) { return DerNewNode(0x30, out); }
ClErrorCode DerNewSet(DerNode** out) { return DerNewNode(0x31, out); }

/* ---- parsing ---- */

/* Parses the children of parent from content (size bytes), which they must
 * tile exactly. depth is the parent's nesting level. */
static ClErrorCode ParseChildren(DerNode* parent, const uint8_t* content, uint32_t size, uint32_t depth)
{
    uint32_t pos = 0;
    DerNode** link = &parent->firstChild;
    while (pos < size) {
        DerHeader h;
        DerNode* child = NULL;
        // Limiting the read to what is left of the parent keeps a child from running past it, so
        // pos can end the loop only at exactly size.
        ClErrorCode rc = DerReadHeader(content + pos, size - pos, &h, DER_READ_STRICT);
        if (rc != CL_OK)
            return rc;
        if (h.constructed) {
            // The root is level 1, so 64 nested constructed nodes pass and a 65th is refused. This
            // bounds the recursion here and, for parsed trees, in FreeOne, Measure and Write.
            if (depth + 1 > DER_MAX_DEPTH)
                return CL_ERR_BAD_DATA;
            rc = NewBare(h.tag, &child);
            if (rc != CL_OK)
                return rc;
            // Length and header size come from the header just read, because children are linked
            // directly here and do not add up through DerAppendChild.
            child->length = h.length;
            child->headerSize = h.headerSize;
            child->parent = parent;
            *link = child; /* linked first so a failure below frees it with the tree */
            link = &child->next;
            rc = ParseChildren(child, h.data, h.length, depth + 1);
            if (rc != CL_OK)
                return rc;
        } else {
            rc = DerNewPrimitive(h.tag, h.data, h.length, &child);
            if (rc != CL_OK)
                return rc;
            child->parent = parent;
            *link = child;
            link = &child->next;
        }
        pos += h.headerSize + h.length;
    }
    return CL_OK;
}

ClErrorCode DerParse(const uint8_t* bytes, uint32_t size, DerNode** out)
{
    DerHeader h;
    DerNode* root = NULL;
    ClErrorCode rc;

    if (!bytes || !out || size == 0)
        return CL_ERR_INVALID_PARAM;
    rc = DerReadHeader(bytes, size, &h, DER_READ_STRICT);
    if (rc != CL_OK)
        return rc;
    // For 30 03 02 01 05 the header is 2 and the length 3, which matches the size of 5. The child
    // then takes 2 + 1 bytes and fills the content.
    if ((uint64_t)h.headerSize + h.length != size)
        return CL_ERR_BAD_DATA; /* exactly one TLV */
    if (!h.constructed)
        return DerNewPrimitive(h.tag, h.data, h.length, out);
    rc = NewBare(h.tag, &root);
    if (rc != CL_OK)
        return rc;
    root->length = h.length;
    root->headerSize = h.headerSize;
    rc = ParseChildren(root, h.data, h.length, 1);
    if (rc != CL_OK) {
        DerFree(&root);
        return rc;
    }
    *out = root;
    return CL_OK;
}

ClErrorCode DerCreateNode(uint16_t tag, uint32_t length, const uint8_t* bytes, DerNode** out)
{
    DerNode* n = NULL;
    ClErrorCode rc;
    if (!out || (!bytes && length))
        return CL_ERR_INVALID_PARAM;
    if (!DerTagIsConstructed(tag))
        return DerNewPrimitive(tag, bytes, length, out);
    rc = NewBare(tag, &n);
    if (rc != CL_OK)
        return rc;
    // Recorded before parsing and right afterwards too: ParseChildren succeeds only when the
    // children's sizes add up to length.
    n->length = length;
    DerUpdateHeaderSize(n);
    rc = ParseChildren(n, bytes, length, 1);
    if (rc != CL_OK) {
        DerFree(&n);
        return rc;
    }
    *out = n;
    return CL_OK;
}

/* ---- encoding ---- */

/* The node's encoded size after checking that what it records is what it
 * holds. */
static ClErrorCode Measure(const DerNode* node, uint64_t* total)
{
    // Works from the leaves up: a child's encoded size, header included, counts toward its
    // parent's content, so a stale length is caught at whichever level it sits.
    uint64_t content = 0;
    if (!DerTagIsValid(node->tag) || node->constructed != DerTagIsConstructed(node->tag))
        return CL_ERR_BAD_DATA;
    if (node->headerSize != DerHeaderSize(node))
        return CL_ERR_BAD_DATA;
    if (node->constructed) {
        for (const DerNode* c = node->firstChild; c; c = c->next) {
            uint64_t size = 0;
            ClErrorCode rc = Measure(c, &size);
            if (rc != CL_OK)
                return rc;
            content += size;
            if (content > 0xFFFFFFFFu)
                return CL_ERR_BAD_DATA;
        }
        if (content != node->length)
            return CL_ERR_BAD_DATA; /* a child added or removed after the length was taken */
    } else {
        if (node->firstChild || (node->length && !node->data))
            return CL_ERR_BAD_DATA;
        content = node->length;
    }
    *total = node->headerSize + content;
    return CL_OK;
}

// Makes no checks of its own: DerEncode calls it after Measure has passed the tree and the buffer
// is known to be large enough. The returned byte count tells the level above where the next
// sibling starts.
static uint32_t Write(const DerNode* node, uint8_t* out)
{
    uint32_t pos = DerEncodeTag(node->tag, out);
    pos += DerEncodeLength(node->length, out + pos);
    if (node->constructed) {
        for (const DerNode* c = node->firstChild; c; c = c->next)
            pos += Write(c, out + pos);
    } else if (node->length) {
        memcpy(out + pos, node->data, node->length);
        pos += node->length;
    }
    return pos;
}

ClErrorCode DerEncode(const DerNode* node, uint8_t* out, uint32_t* size)
{
    uint64_t total = 0;
    ClErrorCode rc;
    if (!node || !size)
        return CL_ERR_INVALID_PARAM;
    rc = Measure(node, &total);
    if (rc != CL_OK)
        return rc;
    // Measure limits the content alone, so content just under 4 GB can pass there and exceed 32
    // bits once the root's header is added.
    if (total > 0xFFFFFFFFu)
        return CL_ERR_BAD_DATA;
    if (!out) {
        *size = (uint32_t)total;
        return CL_OK;
    }
    if (*size < total)
        return CL_ERR_BUFFER_TOO_SMALL;
    Write(node, out);
    *size = (uint32_t)total;
    return CL_OK;
}

/* ---- walking ---- */

int DerEqual(const DerNode* a, const DerNode* b)
{
    // Two null trees are equal; a null and a node are not.
    if (!a || !b)
        return a == b;
    if (a->tag != b->tag || a->length != b->length)
        return 0;
    if (!a->constructed)
        return a->length == 0 || (a->data && b->data && memcmp(a->data, b->data, a->length) == 0);
    // Children are compared in order, so two SETs with the same members arranged differently are
    // unequal.
    const DerNode *x = a->firstChild, *y = b->firstChild;
    for (; x && y; x = x->next, y = y->next)
        if (!DerEqual(x, y))
            return 0;
    // Both chains must run out together, or one node has more children than the other.
    return !x && !y;
}

uint32_t DerChildCount(const DerNode* node)
{
    uint32_t n = 0;
    for (const DerNode* c = node ? node->firstChild : NULL; c; c = c->next)
        n++;
    return n;
}

DerNode* DerChildAt(const DerNode* node, uint32_t index)
{
    DerNode* c = node ? node->firstChild : NULL;
    // Index 0 stops before the first step, and an index past the end runs into null. Each lookup
    // starts from the first child.
    while (c && index--)
        c = c->next;
    return c;
}

ClErrorCode DerGetChildren(const DerNode* node, DerNode** array, uint32_t* count)
{
    uint32_t n;
    if (!node || !count)
        return CL_ERR_INVALID_PARAM;
    n = DerChildCount(node);
    if (!array) {
        *count = n;
        return CL_OK;
    }
    uint32_t i = 0;
    for (DerNode* c = node->firstChild; c && i < *count; c = c->next)
        array[i++] = c;
    // The capacity is kept aside because *count is overwritten before the comparison: with room
    // for 3 and 5 children, three are stored, *count becomes 5 and the answer is
    // CL_ERR_BUFFER_TOO_SMALL.
    uint32_t room = *count;
    *count = n;
    return n > room ? CL_ERR_BUFFER_TOO_SMALL : CL_OK;
}

// Only the array is new. Its entries point at nodes the tree still owns, so they must not be used
// after the tree is released.
ClErrorCode DerListChildren(const DerNode* node, DerNode*** array, uint32_t* count)
{
    DerNode** list = NULL;
    uint32_t n;
    if (!node || !array || !count)
        return CL_ERR_INVALID_PARAM;
    n = DerChildCount(node);
    if (n == 0) {
        *array = NULL;
        *count = 0;
        return CL_OK;
    }
    if (n > 0x3FFFFFFFu || MemAlloc(&list, NULL, n * (uint32_t)sizeof(DerNode*)) != CL_OK)
        return CL_ERR_NO_MEMORY;
    uint32_t i = 0;
    for (DerNode* c = node->firstChild; c; c = c->next)
        list[i++] = c;
    *array = list;
    *count = n;
    return CL_OK;
}
