/* Base64 of the earlier library: the standard alphabet (RFC 4648,
 * "A..Za..z0..9+/") with "=" padding only. */
#ifndef COMMON_BASE_BASE64_H
#define COMMON_BASE_BASE64_H

#include <stdint.h>

/* Encodes length bytes with padding into output (size bytes) and answers the
 * number of characters written, a NUL after them. 0 (nothing written) for
 * null or empty data, a null output or size 0; 0 with an empty text when
 * size is below 4 x ceil(length / 3) + 1. */
uint32_t Base64Encode(const uint8_t* data, uint32_t length, char* output, uint32_t size);

/* Decodes length characters of text into output and answers the number of
 * bytes, which are followed by one zero byte; output needs room for
 * length / 4 x 3 + 1 bytes. The text must be unbroken Base64: its length a
 * multiple of four, only alphabet characters, "=" only as the last one or
 * two characters (a "=" in the third place ends the text after one byte, in
 * the fourth after two).
 * Anything else, text shorter than four characters, a null text or output
 * gives 0 with nothing written. */
uint32_t Base64Decode(const char* text, uint32_t length, uint8_t* output);

#endif
