/* An unsigned INTEGER's magnitude copied into a key record's field, as both
 * builds' key readers take it. */
#ifndef COMMON_CRYPTO_DER_MAGNITUDE_H
#define COMMON_CRYPTO_DER_MAGNITUDE_H

#include <stdint.h>

/* The INTEGER content at v (n bytes) without one leading zero byte into
 * field (capacity bytes): 1 with *length set; 0, nothing written, for
 * empty or negative content or a magnitude longer than capacity. */
int DerCopyMagnitude(const uint8_t* v, uint32_t n, uint8_t* field, uint32_t capacity, uint32_t* length);

#endif
