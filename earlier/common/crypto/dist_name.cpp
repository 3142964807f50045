/*
 * Turns attribute keys into OID nodes and Name nodes back into text. Both directions share
 * DnAttributeTable, searched by key when building and by last arc when printing; whatever is not
 * in it goes through dotted OID text. DnToString walks the RDNs in order, checks the shape of each
 * and has its attribute appended to a growing buffer, which is handed to the caller only after the
 * whole name has succeeded.
 */
#include "common/crypto/dist_name.h"

#include <string.h>
#include "common/base/byte_buffer.h"
#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/dist_name_text.h"
#include "common/crypto/oid.h"

const DnAttribute DnAttributeTable[DN_ATTRIBUTE_COUNT] = {
    { 3, "CN" }, { 6, "C" }, { 7, "L" }, { 8, "S" }, { 10, "O" }, { 11, "OU" }, { 12, "T" }, { 42, "G" },
};

static const DnAttribute* FindKey(const char* key)
{
    for (const DnAttribute& a : DnAttributeTable)
        if (strcmp(key, a.key) == 0)
            return &a;
    return NULL;
}

ClErrorCode DnAttributeOid(const char* attrName, DerNode** oid)
{
    if (!attrName || !oid)
        return CL_ERR_INVALID_PARAM;
    if (const DnAttribute* a = FindKey(attrName)) {
        // The first two arcs share one byte, 2 * 40 + 5 = 0x55, and each table arc is below 128
        // and so fits one more: CN becomes 55 04 03.
        uint8_t content[3] = { 0x55, 0x04, (uint8_t)a->arc };
        return DerNewPrimitive(0x06, content, sizeof content, oid);
    }
    if (!strchr(attrName, '.'))
        return CL_ERR_INVALID_PARAM;
    // OR with 0x20 folds ASCII case. The tests stop at the first mismatch, a terminating NUL
    // included, so a key as short as "o." is not read past its end.
    if ((attrName[0] | 0x20) == 'o' && (attrName[1] | 0x20) == 'i' && (attrName[2] | 0x20) == 'd'
        && attrName[3] == '.')
        attrName += 4; /* "OID." in any case */
    return DerNewOid(attrName, oid);
}

int DnSkipsPair(const char* name, ClErrorCode made)
{
    (void)name;
    return made != CL_ERR_NO_MEMORY; /* a pair that cannot be built is skipped */
}

/* "KEY" or "OID.<dotted>" of an attribute OID node into a new block. */
static ClErrorCode AttributeLabel(const DerNode* typeNode, char** label)
{
    if (!typeNode || typeNode->tag != 0x06 || typeNode->constructed || !typeNode->data)
        return CL_ERR_BAD_DATA;
    // An arc of 2.5.4 that the table lacks falls through to the dotted form: 55 04 05 gives
    // "OID.2.5.4.5".
    if (typeNode->length == 3 && typeNode->data[0] == 0x55 && typeNode->data[1] == 0x04) {
        for (const DnAttribute& a : DnAttributeTable)
            if (a.arc == typeNode->data[2])
                return MemAlloc(label, a.key, (uint32_t)strlen(a.key) + 1);
    }
    /* Every content byte gives at most three digits and a dot. */
    if (typeNode->length > 0x10000000u)
        return CL_ERR_BAD_DATA;
    // The limit above keeps this sum within 32 bits. The spare 8 bytes cover the NUL and the extra
    // arc held in the first content byte: 3 bytes give 24, of which "OID.2.5.4.5" uses 12.
    uint32_t size = 4 + 4 * typeNode->length + 8;
    char* text = NULL;
    if (MemAlloc(&text, NULL, size) != CL_OK)
        return CL_ERR_NO_MEMORY;
    memcpy(text, "OID.", 4);
    ClErrorCode rc = OidFromDer(typeNode->data, typeNode->length, text + 4, size - 4);
    if (rc != CL_OK) {
        MemFree(&text);
        return CL_ERR_BAD_DATA;
    }
    *label = text;
    return CL_OK;
}

ClErrorCode DnAttributeToString(const DerNode* typeNode, const DerNode* valueNode, char* out,
                                uint32_t* outSize)
{
    char* label = NULL;
    ByteBuffer* text = NULL;
    ClErrorCode rc;

    if (!typeNode || !valueNode || !outSize)
        return CL_ERR_INVALID_PARAM;
    /* The value's bytes as stored; a zero byte would end the text early
     * ("CN=a<NUL>.b" must not read "CN=a"). */
    if (valueNode->constructed || (valueNode->length && !valueNode->data)
        || (valueNode->length && memchr(valueNode->data, 0, valueNode->length)))
        return CL_ERR_BAD_DATA;
    // Each step runs only while rc is CL_OK, so the first failure is the one returned and both
    // frees at the end are still reached.
    rc = AttributeLabel(typeNode, &label);
    if (rc == CL_OK)
        rc = BufCreate(&text);
    if (rc == CL_OK)
        rc = BufAppend(text, label, (uint32_t)strlen(label));
    if (rc == CL_OK)
        rc = BufAppend(text, "=", 1);
    if (rc == CL_OK && valueNode->length)
        rc = BufAppend(text, valueNode->data, valueNode->length);
    if (rc == CL_OK)
        rc = BufAppend(text, "", 1);
    if (rc == CL_OK)
        rc = MemCopyOut(BufGetData(text), BufGetLength(text), out, outSize);
    BufFree(&text);
    MemFree(&label);
    return rc;
}

ClErrorCode DnToString(const DerNode* name, char* out, uint32_t* outSize)
{
    ByteBuffer* text = NULL;
    ClErrorCode rc;

    if (!name || !outSize)
        return CL_ERR_INVALID_PARAM;
    if (name->tag != 0x30 || !name->constructed)
        return CL_ERR_BAD_DATA;
    rc = BufCreate(&text);
    for (const DerNode* rdn = name->firstChild; rc == CL_OK && rdn; rdn = rdn->next) {
        const DerNode* attr = rdn->firstChild;
        if (rdn->tag != 0x31 || !attr) {
            rc = CL_ERR_BAD_DATA;
            break;
        }
        uint32_t n = DerChildCount(attr);
        // The count is tested before firstChild is followed, so an attribute without elements is
        // refused and not dereferenced.
        if (attr->tag != 0x30 || n < 2 || attr->firstChild->tag != 0x06) {
            rc = CL_ERR_BAD_DATA;
            break;
        }
        if (n > 2) {
            rc = CL_ERR_BUFFER_TOO_SMALL;
            break;
        }
        rc = DnAppendAttribute(text, attr);
    }
    if (rc == CL_OK)
        rc = BufAppend(text, "", 1);
    if (rc == CL_OK)
        rc = MemCopyOut(BufGetData(text), BufGetLength(text), out, outSize);
    BufFree(&text);
    return rc;
}
