/*
 * Converts bytes to base 58 by long multiplication: each input byte multiplies the digit array by
 * 256 and is added as the carry. Leading zero bytes are counted apart, because they add nothing to
 * the number. For 00 FF, zeros is 1 and 255 = 4 * 58 + 23, which gives "15Q" and a needed size of
 * 4.
 */
#include "common/base/base58.h"

#include <stdlib.h>

namespace {
const char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
}

ClErrorCode Base58Encode(const uint8_t* data, uint32_t length, char* output, uint32_t* size)
{
    if (!data || length == 0 || !size)
        return CL_ERR_INVALID_PARAM;
    uint32_t zeros = 0;
    while (zeros < length && data[zeros] == 0)
        ++zeros;
    /* log(256) / log(58) < 1.38: n + 1 digits always hold the number. */
    uint64_t n = static_cast<uint64_t>(length - zeros) * 138 / 100;
    // The largest needed size is zeros + n + 2, so this keeps the later 32-bit sums from wrapping.
    if (n + zeros + 2 > 0xFFFFFFFFu)
        return CL_ERR_NO_MEMORY;
    uint32_t count = static_cast<uint32_t>(n) + 1;
    uint8_t* digits = static_cast<uint8_t*>(calloc(count, 1));
    if (!digits)
        return CL_ERR_NO_MEMORY;
    /* Big number in base 58, most significant digit first; high is the
     * index of the highest digit touched so far. */
    uint32_t high = count - 1;
    for (uint32_t i = zeros; i < length; ++i) {
        uint32_t carry = data[i];
        uint32_t j = count - 1;
        for (;; --j) {
            // Digits below high are still zero, so without a carry nothing further left can
            // change.
            if (j < high && carry == 0)
                break;
            carry += 256u * digits[j];
            digits[j] = static_cast<uint8_t>(carry % 58);
            carry /= 58;
            if (j == 0)
                break;
        }
        high = j;
    }
    uint32_t first = 0;
    while (first < count && digits[first] == 0)
        ++first;
    uint32_t needed = zeros + (count - first) + 1;
    uint32_t have = *size;
    *size = needed;
    ClErrorCode rc = CL_OK;
    if (output && have >= needed) {
        uint32_t o = 0;
        for (; o < zeros; ++o)
            output[o] = '1';
        for (uint32_t k = first; k < count; ++k)
            output[o++] = kAlphabet[digits[k]];
        output[o] = 0;
    } else if (output) {
        rc = CL_ERR_BUFFER_TOO_SMALL;
    }
    free(digits);
    return rc;
}
