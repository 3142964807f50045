/* An unsigned INTEGER's magnitude copied into a key record's field, as both
 * builds' key readers take it: as it is, or right-aligned. */
#ifndef COMMON_CRYPTO_DER_MAGNITUDE_H
#define COMMON_CRYPTO_DER_MAGNITUDE_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* The INTEGER content at v (n bytes) without one leading zero byte into
 * field (capacity bytes): 1 with *length set; 0, nothing written, for
 * empty or negative content or a magnitude longer than capacity. */
int DerCopyMagnitude(const uint8_t* v, uint32_t n, uint8_t* field, uint32_t capacity, uint32_t* length);

/* The next INTEGER at *p (within *rest; both as the build's DerReadUInteger
 * leaves them), its magnitude right-aligned to width bytes at the start of
 * field (capacity bytes, at most KEY_BLOB_RSA_MAX), zero-filled around it. DerReadUInteger's answer as it is (CL_ERR_BUFFER_TOO_SMALL for a value
 * longer than capacity: each build maps it), CL_ERR_BAD_DATA for one longer
 * than width. field is written only on success; the work copy is wiped. */
ClErrorCode DerReadAligned(const uint8_t** p, uint32_t* rest, uint8_t* field, uint32_t capacity, uint32_t width);

#endif
