/*
 * Takes unsigned INTEGER values into fixed-size key fields, either from content already located or
 * by reading the next element through DerReadUInteger.
 */
#include "common/crypto/der_magnitude.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/key_encoding.h"

int DerCopyMagnitude(const uint8_t* v, uint32_t n, uint8_t* field, uint32_t capacity, uint32_t* length)
{
    if (n == 0 || (v[0] & 0x80))
        return 0;
    // A lone 00 stays, so zero keeps one byte; 00 80 becomes 80.
    if (n > 1 && v[0] == 0) {
        v++;
        n--;
    }
    if (n > capacity)
        return 0;
    memcpy(field, v, n);
    *length = n;
    return 1;
}

ClErrorCode DerReadAligned(const uint8_t** p, uint32_t* rest, uint8_t* field, uint32_t capacity, uint32_t width)
{
    uint8_t value[KEY_BLOB_RSA_MAX];
    uint32_t n = capacity;
    ClErrorCode rc = DerReadUInteger(p, rest, value, &n);
    // Without this check width - n below would wrap. A 30-byte value at width 32 lands at field +
    // 2, after two zeros.
    if (rc == CL_OK && n > width)
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK) {
        memset(field, 0, capacity);
        memcpy(field + (width - n), value, n);
    }
    MemWipe(value, sizeof value);
    return rc;
}
