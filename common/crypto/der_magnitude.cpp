#include "common/crypto/der_magnitude.h"

#include <string.h>

int DerCopyMagnitude(const uint8_t* v, uint32_t n, uint8_t* field, uint32_t capacity, uint32_t* length)
{
    if (n == 0 || (v[0] & 0x80))
        return 0;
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
