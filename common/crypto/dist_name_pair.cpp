/* Name text split into pairs, and one pair built as an RDN: shared by both
 * builds, each with its own attribute names (DnAttributeOid). */
#include "common/crypto/dist_name.h"

#include <string.h>
#include "common/base/bytes.h"
#include "common/base/memory.h"

// Builds from the inside out: the OID and the string, then the SEQUENCE around both, then the SET
// around that. *rdn is written on success only.
ClErrorCode DnNewRdn(const char* attrName, const uint8_t* value, uint32_t valueSize, DerNode** rdn)
{
    DerNode *oid = NULL, *str = NULL, *attr = NULL;
    ClErrorCode rc;
    if (!attrName || !rdn || (!value && valueSize))
        return CL_ERR_INVALID_PARAM;
    rc = DnAttributeOid(attrName, &oid);
    if (rc == CL_OK)
        rc = DerNewUtf8String(value, valueSize, &str);
    if (rc == CL_OK)
        rc = DerNewNodeOfTwo(0x30, oid, str, &attr);
    if (rc == CL_OK) {
        // Clearing both pointers keeps the cleanup below from freeing the children a second time
        // when the wrap fails.
        oid = str = NULL; /* owned by attr */
        rc = DerWrap(0x31, &attr);
    }
    if (rc != CL_OK) {
        DerFree(&oid);
        DerFree(&str);
        DerFree(&attr);
        return rc;
    }
    *rdn = attr;
    return CL_OK;
}

int DnNextPair(char** cursor, char** name, char** value)
{
    if (!cursor || !*cursor || !name || !value || !**cursor)
        return 0;
    char* p = *cursor;
    char* eq = strchr(p, '=');
    if (!eq)
        return 0;
    // The comma is sought after the =, so CN=a=b,O=x gives the value a=b, and a,b=c gives the name
    // a,b. Without a comma *cursor lands on the closing NUL, which makes the next call answer 0.
    char* end = strchr(eq + 1, ',');
    *eq = 0;
    if (end) {
        *end = 0;
        *cursor = end + 1;
    } else {
        *cursor = eq + 1 + strlen(eq + 1);
    }
    *name = p;
    *value = eq + 1;
    return 1;
}

ClErrorCode DnFromString(const char* text, uint32_t textSize, DerNode** out)
{
    char* work = NULL;
    DerNode* seq = NULL;
    ClErrorCode rc;

    if (!out)
        return CL_ERR_INVALID_PARAM;
    *out = NULL;
    // The working copy needs one byte more for its NUL, where strchr and strlen stop; for
    // 0xFFFFFFFF, textSize + 1 would wrap to 0.
    if (!text || textSize == 0xFFFFFFFFu)
        return CL_ERR_INVALID_PARAM;
    if (MemAlloc(&work, NULL, textSize + 1) != CL_OK)
        return CL_ERR_NO_MEMORY;
    memcpy(work, text, textSize);
    rc = DerNewSequence(&seq);
    char* cursor = work;
    char *name, *value;
    while (rc == CL_OK && DnNextPair(&cursor, &name, &value)) {
        DerNode* rdn = NULL;
        ClErrorCode made = DnNewRdn(name, (const uint8_t*)value, (uint32_t)strlen(value), &rdn);
        if (made != CL_OK) {
            if (!DnSkipsPair(name, made))
                rc = made;
            continue;
        }
        // seq owns rdn once the append succeeds; after a failure it is still this method's to
        // free.
        rc = DerAppendChild(seq, rdn);
        if (rc != CL_OK)
            DerFree(&rdn);
    }
    MemWipe(work, textSize + 1);
    MemFree(&work);
    if (rc != CL_OK) {
        DerFree(&seq);
        return rc;
    }
    *out = seq;
    return CL_OK;
}
