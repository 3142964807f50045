/* Base64 (RFC 4648) with the standard and the URL-safe alphabet.
 *
 * The encoders answer the number of characters written (a NUL follows
 * them), 0 on failure with an empty text in the output. The table-driven
 * decoder answers the bytes written, 0 on failure. */
#ifndef COMMON_BASE_BASE64_H
#define COMMON_BASE_BASE64_H

#include <stdint.h>
#include "common/base/error_codes.h"

#define BASE64_MODE_LENIENT 0u /* skips white space, invalid bytes and a trailing NUL */
#define BASE64_MODE_STRICT  1u /* fails on them; the standard table needs full padding */

/* The 64-character alphabets, "A..Za..z0..9+/" and "A..Za..z0..9-_". */
extern const char Base64StandardAlphabet[65];
extern const char Base64UrlAlphabet[65];

/* Decode tables indexed by the input byte: 0..63 for alphabet characters,
 * BASE64_TABLE_PAD for '=', BASE64_TABLE_SPACE for TAB, LF, CR and space,
 * BASE64_TABLE_INVALID for every other byte. */
#define BASE64_TABLE_PAD     0xFEu
#define BASE64_TABLE_SPACE   0xFDu
#define BASE64_TABLE_INVALID 0xFFu
const uint8_t* Base64StandardTable(void);
const uint8_t* Base64UrlTable(void);

/* Encodes with the given alphabet; '=' padding when pad is non-zero.
 * 0 (nothing written) for null or empty data, a null alphabet, a null output
 * or size 0; 0 with an empty text when size is below 4 x ceil(length / 3) + 1
 * (the padded size, also when padding is off). */
uint32_t Base64EncodeWith(const char* alphabet, uint32_t pad, const uint8_t* data, uint32_t length,
                          char* output, uint32_t size);
/* Standard alphabet with padding. */
uint32_t Base64Encode(const uint8_t* data, uint32_t length, char* output, uint32_t size);
/* URL-safe alphabet; padding only when the low byte of pad is non-zero. */
uint32_t Base64UrlEncode(const uint8_t* data, uint32_t length, uint32_t pad, char* output,
                         uint32_t size);

/* Decodes length bytes of text with a decode table into at most capacity
 * bytes (BASE64_MODE_*; other modes are strict for invalid bytes and data
 * after '=', lenient for white space, a trailing NUL and missing padding).
 * 0 for null text, length 0, a null output, a null table, malformed text or
 * a short output (the bytes decoded so far stay in it). */
uint32_t Base64DecodeWith(const char* text, uint32_t length, uint8_t* output, uint32_t capacity,
                          const uint8_t* table, uint32_t mode);

/* Strict decoding with the standard table under the size-query rule: the
 * needed size is the exact decoded length. CL_ERR_INVALID_PARAM for null or
 * empty text or a null outLen; CL_ERR_BAD_DATA for malformed text. */
ClErrorCode Base64Decode(const char* text, uint32_t length, uint8_t* output, uint32_t* outLen);
/* The same with the URL-safe table, where the final padding may be missing. */
ClErrorCode Base64UrlDecode(const char* text, uint32_t length, uint8_t* output, uint32_t* outLen);

#endif
