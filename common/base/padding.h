/* Block padding schemes applied before encryption or signing and stripped
 * after decryption or verification. Symmetric ciphers never pad by
 * themselves: callers use PadAdd and PadRemove. */
#ifndef COMMON_BASE_PADDING_H
#define COMMON_BASE_PADDING_H

#include <stdint.h>
#include "common/base/error_codes.h"

typedef uint32_t PadType;
#define PAD_ZERO        0u    /* zeros, then the data, right-aligned in the target length */
#define PAD_PKCS1_TYPE1 1u    /* 00 01 FF.. 00 data */
#define PAD_PKCS1_TYPE2 2u    /* 00 02 random non-zero.. 00 data */
#define PAD_TYPE9       9u    /* 00 09 FF.. 00 data */
#define PAD_PKCS5       5u    /* data, then p bytes of value p (1 to block bytes) */
#define PAD_ISO7816     0x80u /* data, 80, zeros to the block; whole blocks get nothing */

/* Smallest filler that PKCS#1 block removal accepts. */
#define PAD_PKCS1_MIN_FILLER 8u

/* Writes the padded form of data to output under the size-query rule: a
 * null output only reports the padded length in *outLen; otherwise *outLen
 * holds the output's capacity on entry. T is the target length (types 0, 1,
 * 2, 9) or the block size (5: 1 to 255; 0x80).
 * CL_ERR_INVALID_PARAM: null data with a length, T of 0, type 0 data longer
 * than T, types 1/2/9 with empty data, T below 4 or data over T - 3, type 5
 * with a block over 255, an unknown type, a null outLen. (The empty data
 * and the smallest target are set in padding_rules.h.)
 * CL_ERR_RANDOM_FAILED: type 2 when the random pool is not ready (the
 * output is then cleared). */
ClErrorCode PadAdd(const uint8_t* data, uint32_t length, PadType type, uint32_t target,
                   uint8_t* output, uint32_t* outLen);

/* Checks and strips the padding, handing the data out under the size-query
 * rule; how much of a type 5 pad is compared is set in padding_rules.h.
 * CL_ERR_BAD_DATA for wrong padding; CL_ERR_INVALID_PARAM for null
 * data, length 0, T of 0, a length that does not fit the type, an unknown
 * type or a null outLen. The output may be the input itself. */
ClErrorCode PadRemove(const uint8_t* data, uint32_t length, PadType type, uint32_t target,
                      uint8_t* output, uint32_t* outLen);

#endif
