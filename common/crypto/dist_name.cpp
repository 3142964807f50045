/*
 * Turns a DER Name into compact text and attribute names into OID nodes, with one table of 2.5.4
 * arcs behind both directions. DnToString walks the RDN sets and hands each attribute to
 * DnAppendAttribute, which calls back into DnAttributeToString; that takes the name part from
 * AttributeLabel and the value from DerGetString. For parsing, DnNewRdn asks DnAttributeOid for
 * the type, and DnFromString asks DnSkipsPair whether a failed pair may be dropped.
 */
#include "common/crypto/dist_name.h"

#include <string.h>
#include "common/base/bounded_strings.h"
#include "common/base/byte_buffer.h"
#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/der_value.h"
#include "common/crypto/dist_name_text.h"
#include "common/crypto/oid.h"

// Arc 8 is read from S, ST or stateOrProvinceName but written as S; SN is the surname, not the
// serial number. A row fewer than DN_ATTRIBUTE_COUNT would leave null names for strcmp, and arcs
// must stay below 128 because DnAttributeOid stores one in a single OID byte.
const DnAttribute DnAttributeTable[DN_ATTRIBUTE_COUNT] = {
    { 3, "CN", "CN", "commonName" },
    { 4, "SN", "SN", "surname" },
    { 5, "SERIALNUMBER", "serialNumber", "serialNumber" },
    { 6, "C", "C", "countryName" },
    { 7, "L", "L", "localityName" },
    { 8, "S", "ST", "stateOrProvinceName" },
    { 9, "STREET", "street", "streetAddress" },
    { 10, "O", "O", "organizationName" },
    { 11, "OU", "OU", "organizationalUnitName" },
    { 12, "T", "title", "title" },
    { 13, "Description", "description", "description" },
    { 14, "searchGuide", "searchGuide", "searchGuide" },
    { 15, "businessCategory", "businessCategory", "businessCategory" },
    { 16, "postalAddress", "postalAddress", "postalAddress" },
    { 17, "PostalCode", "postalCode", "postalCode" },
    { 18, "POBox", "postOfficeBox", "postOfficeBox" },
    { 20, "Phone", "telephoneNumber", "telephoneNumber" },
    { 42, "G", "GN", "givenName" },
    { 43, "I", "initials", "initials" },
    { 46, "dnQualifier", "dnQualifier", "dnQualifier" },
    { 54, "dmdName", "dmdName", "dmdName" },
    { 65, "pseudonym", "pseudonym", "pseudonym" },
    { 72, "role", "role", "role" },
};

static const char kEmailOid[] = "1.2.840.113549.1.9.1";

ClErrorCode MemEnsureSize(uint8_t** buffer, uint32_t* capacity, uint32_t needed)
{
    uint8_t* fresh = NULL;
    if (!buffer || !capacity || needed == 0)
        return CL_ERR_INVALID_PARAM;
    if (*buffer && *capacity >= needed)
        return CL_OK;
    // The new block is allocated before the old one is touched, which keeps the old buffer usable
    // when memory runs out.
    if (MemAlloc(&fresh, NULL, needed) != CL_OK)
        return CL_ERR_NO_MEMORY;
    if (*buffer) {
        MemWipe(*buffer, *capacity);
        MemFree(buffer);
    }
    *buffer = fresh;
    *capacity = needed;
    return CL_OK;
}

int DnFindAttribute(const char* attrName, uint32_t* arc)
{
    if (!attrName || !*attrName)
        return 0;
    for (uint32_t i = 0; i < DN_ATTRIBUTE_COUNT; i++) {
        const DnAttribute* a = &DnAttributeTable[i];
        if (strcmp(attrName, a->shortName) == 0 || strcmp(attrName, a->displayName) == 0
            || strcmp(attrName, a->longName) == 0) {
            if (arc)
                *arc = a->arc;
            return 1;
        }
    }
    return 0;
}

const char* DnAttributeName(uint32_t arc)
{
    for (uint32_t i = 0; i < DN_ATTRIBUTE_COUNT; i++)
        if (DnAttributeTable[i].arc == arc)
            return DnAttributeTable[i].displayName;
    return NULL;
}

static int IsOidName(const char* attrName)
{
    // At least one character must follow the prefix: a bare OID. counts as an unknown name, so its
    // pair is dropped instead of failing the parse.
    return strlen(attrName) >= 5 && MemCompareNoCase(attrName, 4, "OID.", 4) == 0;
}

static int IsKnownName(const char* attrName)
{
    return DnFindAttribute(attrName, NULL) || StrCompareNoCaseA(attrName, "E") == 0 || IsOidName(attrName);
}

ClErrorCode DnAttributeOid(const char* attrName, DerNode** oid)
{
    uint32_t arc = 0;
    if (!attrName || !oid)
        return CL_ERR_INVALID_PARAM;
    // IsKnownName must accept the same three forms as this method, or DnSkipsPair would drop a
    // pair that can be built.
    if (DnFindAttribute(attrName, &arc)) {
        // An OID's first two arcs share one byte, 2 * 40 + 5 = 85 = 0x55, so CN (arc 3) becomes 55
        // 04 03.
        uint8_t content[3] = { 0x55, 0x04, (uint8_t)arc };
        return DerNewPrimitive(0x06, content, sizeof content, oid);
    }
    if (StrCompareNoCaseA(attrName, "E") == 0)
        return DerNewOid(kEmailOid, oid);
    if (IsOidName(attrName))
        return DerNewOid(attrName + 4, oid);
    return CL_ERR_INVALID_PARAM;
}

// foo=1 is skipped, while OID.x=1 has a recognised form and fails the whole parse, as does running
// out of memory on CN=a.
int DnSkipsPair(const char* name, ClErrorCode made)
{
    (void)made;
    return !IsKnownName(name); /* only a name we do not know drops its pair */
}

/* The name part of an attribute ("CN", "E", "OID.1.2.3") into a new block. */
static ClErrorCode AttributeLabel(const DerNode* typeNode, char** label)
{
    ClErrorCode rc;
    const char* name = NULL;
    if (!typeNode || typeNode->tag != 0x06 || typeNode->constructed || !typeNode->data)
        return CL_ERR_BAD_DATA;
    if (typeNode->length == 3 && typeNode->data[0] == 0x55 && typeNode->data[1] == 0x04)
        name = DnAttributeName(typeNode->data[2]);
    if (name)
        return MemAlloc(label, name, (uint32_t)strlen(name) + 1);
    /* Every content byte gives at most three digits and a dot. */
    uint32_t size = 4 + 4 * typeNode->length + 8;
    char* text = NULL;
    // The length limit keeps 4 * length + 12 within 32 bits: 0x10000000 gives 0x4000000C. A longer
    // one may have wrapped size above, but it is refused here before size is used.
    if (typeNode->length > 0x10000000u || MemAlloc(&text, NULL, size) != CL_OK)
        return CL_ERR_NO_MEMORY;
    memcpy(text, "OID.", 4);
    rc = OidFromDer(typeNode->data, typeNode->length, text + 4, size - 4);
    if (rc == CL_OK && StrCompareNoCaseA(text + 4, kEmailOid) == 0)
        StrCopyA(text, size, "E");
    if (rc != CL_OK) {
        MemFree(&text);
        return rc;
    }
    *label = text;
    return CL_OK;
}

ClErrorCode DnAttributeToString(const DerNode* typeNode, const DerNode* valueNode, char* out,
                                uint32_t* outSize)
{
    char* label = NULL;
    uint8_t* buf = NULL;
    uint32_t capacity = 0, valueSize = 0;
    ClErrorCode rc;

    if (!typeNode || !valueNode || !outSize)
        return CL_ERR_INVALID_PARAM;
    rc = AttributeLabel(typeNode, &label);
    if (rc == CL_OK)
        rc = DerGetString(valueNode, 1, NULL, &valueSize);
    if (rc == CL_OK) {
        uint32_t labelSize = (uint32_t)strlen(label);
        // For CN and abc this is 2 + 1 + 4 = 7, and the finished text must then measure 6
        // characters. The sum is made in 64 bits so that a huge value is refused instead of
        // wrapping.
        uint64_t needed = (uint64_t)labelSize + 1 + valueSize; /* valueSize counts the NUL */
        if (needed > 0xFFFFFFFFu)
            rc = CL_ERR_BAD_LENGTH;
        if (rc == CL_OK)
            rc = MemEnsureSize(&buf, &capacity, (uint32_t)needed);
        if (rc == CL_OK) {
            memcpy(buf, label, labelSize);
            buf[labelSize] = '=';
            uint32_t room = valueSize;
            rc = DerGetString(valueNode, 1, buf + labelSize + 1, &room);
            /* A U+0000 would end the text early: "CN=a<NUL>.b" must not read "CN=a". */
            if (rc == CL_OK && strlen((const char*)buf) != needed - 1)
                rc = CL_ERR_BAD_DATA;
        }
        if (rc == CL_OK)
            rc = MemCopyOut(buf, (uint32_t)needed, out, outSize);
    }
    if (buf) {
        MemWipe(buf, capacity);
        MemFree(&buf);
    }
    MemFree(&label);
    return rc;
}

ClErrorCode DnToString(const DerNode* name, char* out, uint32_t* outSize)
{
    ByteBuffer* text = NULL;
    ClErrorCode rc;

    if (!name || !outSize)
        return CL_ERR_INVALID_PARAM;
    // An empty SEQUENCE is refused here, so the empty Name that DnFromString can return has no
    // text form.
    if (name->tag != 0x30 || !name->firstChild)
        return CL_ERR_BAD_DATA;
    rc = BufCreate(&text);
    for (const DerNode* rdn = name->firstChild; rc == CL_OK && rdn; rdn = rdn->next) {
        if (rdn->tag != 0x31 || !rdn->firstChild) {
            rc = CL_ERR_BAD_DATA;
            break;
        }
        // Several attributes in one RDN are joined with the same comma as separate RDNs, so the
        // grouping into SETs is lost in the text.
        for (const DerNode* attr = rdn->firstChild; rc == CL_OK && attr; attr = attr->next) {
            uint32_t n = DerChildCount(attr);
            // DnAppendAttribute uses the first two children unchecked, so the count must be
            // settled before the call.
            if (attr->tag != 0x30 || n < 2) {
                rc = CL_ERR_BAD_DATA;
                break;
            }
            if (n > 2) {
                rc = CL_ERR_BUFFER_TOO_SMALL;
                break;
            }
            rc = DnAppendAttribute(text, attr);
        }
    }
    // The pairs are appended without a NUL; this single byte ends the text and makes the buffer
    // length count it.
    if (rc == CL_OK)
        rc = BufAppend(text, "", 1);
    if (rc == CL_OK)
        rc = MemCopyOut(BufGetData(text), BufGetLength(text), out, outSize);
    BufFree(&text);
    return rc;
}
