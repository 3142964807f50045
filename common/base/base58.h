/* Base58 text of binary data with the alphabet
 * "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz": every leading
 * zero byte becomes '1', the rest is the number in base 58. */
#ifndef COMMON_BASE_BASE58_H
#define COMMON_BASE_BASE58_H

#include <stdint.h>
#include "common/base/error_codes.h"

/* The text and a NUL under the size-query rule (needed size = characters
 * + 1; on success *size is set to that). CL_ERR_INVALID_PARAM for null
 * data, length 0 or a null size; CL_ERR_NO_MEMORY. The work grows with the
 * square of the length: meant for keys and hashes, not for bulk data. */
ClErrorCode Base58Encode(const uint8_t* data, uint32_t length, char* output, uint32_t* size);

#endif
