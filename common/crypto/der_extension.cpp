/* The extension walk: shared by both builds. */
#include "common/crypto/der_value.h"

#include <string.h>
#include "common/crypto/der_tlv.h"
#include "common/crypto/oid.h"

// An extension that is absent also answers CL_OK, with *value null, so callers test both. The node
// handed out still belongs to the tree.
ClErrorCode DerFindExtension(const DerNode* extensions, const char* oidText, const DerNode** value)
{
    const DerNode* list;
    if (!oidText || !value)
        return CL_ERR_INVALID_PARAM;
    *value = NULL;
    if (!extensions || extensions->tag != 0xA3)
        return CL_ERR_BAD_DATA;
    list = extensions->firstChild;
    if (!list)
        return CL_OK;
    if (list->tag != 0x30 || !list->firstChild)
        return CL_ERR_BAD_DATA;
    // Entries are checked as the walk reaches them: a malformed one ahead of the match fails the
    // search, one behind it goes unnoticed.
    for (const DerNode* ext = list->firstChild; ext; ext = ext->next) {
        uint32_t n = DerChildCount(ext);
        char text[OID_TEXT_SIZE];
        if (ext->tag != 0x30 || n < 2)
            return CL_ERR_BAD_DATA;
        if (n > 3)
            return CL_ERR_BUFFER_TOO_SMALL;
        const DerNode* oid = DerChildAt(ext, 0);
        // The value is the last child because the BOOLEAN between OID and value is optional: index
        // 1 of two children, index 2 of three.
        const DerNode* v = DerChildAt(ext, n - 1);
        if (oid->tag != 0x06 || v->tag != 0x04 || v->constructed)
            return CL_ERR_BAD_DATA;
        if (n == 3 && DerChildAt(ext, 1)->tag != 0x01)
            return CL_ERR_BAD_DATA;
        ClErrorCode rc = OidFromNode(oid, text, sizeof text);
        if (rc == CL_ERR_BUFFER_TOO_SMALL)
            continue; /* longer than any OID we look for */
        if (rc != CL_OK)
            return CL_ERR_BAD_DATA;
        if (strcmp(text, oidText) != 0)
            continue;
        /* The OCTET STRING holds exactly one element. */
        DerHeader h;
        // DerReadHeader accepts bytes after the element, so the sum has to be compared with the
        // whole length to rule them out.
        if (!v->data || DerReadHeader(v->data, v->length, &h, DER_READ_STRICT) != CL_OK
            || (uint32_t)h.headerSize + h.length != v->length)
            return CL_ERR_BAD_DATA;
        *value = v;
        return CL_OK;
    }
    return CL_OK;
}
