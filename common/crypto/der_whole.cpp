/*
 * Thin layer over the TLV and tree readers, which compares sizes first so that trailing bytes are
 * refused before a tree is built.
 */
#include "common/crypto/der_whole.h"

#include "common/crypto/der_tlv.h"

ClErrorCode DerParseWhole(const uint8_t* der, uint32_t size, DerNode** tree)
{
    if (DerGetTlvSize(der, size, nullptr) != size)
        return CL_ERR_BAD_DATA;
    return DerParse(der, size, tree);
}

uint32_t DerNodeTlvSize(const DerNode* node)
{
    return DerHeaderSize(node) + node->length;
}

int DerNodeIs(const DerNode* node, uint16_t tag)
{
    return node && node->tag == tag;
}
