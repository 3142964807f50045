/*
 * Runs DnAttributeToString twice, once for the size and once into a block of that size, and adds
 * the result to the growing text, with the comma held back until the pair has been made.
 */
#include "common/crypto/dist_name_text.h"

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/crypto/dist_name.h"

ClErrorCode DnAppendAttribute(ByteBuffer* text, const DerNode* attr)
{
    uint32_t size = 0;
    char* one = NULL;
    ClErrorCode rc = DnAttributeToString(attr->firstChild, attr->firstChild->next, NULL, &size);
    if (rc == CL_OK && MemAlloc(&one, NULL, size) != CL_OK)
        rc = CL_ERR_NO_MEMORY;
    if (rc == CL_OK)
        rc = DnAttributeToString(attr->firstChild, attr->firstChild->next, one, &size);
    if (rc == CL_OK && BufGetLength(text) > 0)
        rc = BufAppend(text, ",", 1);
    if (rc == CL_OK)
        rc = BufAppend(text, one, size - 1);
    if (one) {
        MemWipe(one, size);
        MemFree(&one);
    }
    return rc;
}
