/* The SM3 algorithm (GB/T 32905-2016) over separate fields (chaining value,
 * block buffer, its fill, the block count), so that context records of
 * different layouts share it. sm3.h is the context most code uses.
 *
 * No pointer is checked and nothing can fail. */
#ifndef COMMON_CRYPTO_SM3_CORE_H
#define COMMON_CRYPTO_SM3_CORE_H

#include <stdint.h>

#define SM3_CORE_BLOCK 64
#define SM3_WORDS      8

/* v = the standard's initial value. */
void Sm3LoadInitialValue(uint32_t* v);
/* The compression function over count consecutive 64-byte blocks, updating
 * the chaining value v (8 words). */
void Sm3CompressWords(uint32_t* v, const uint8_t* blocks, uint32_t count);
/* Feeds length bytes: fills the buffered block (64 bytes, *buffered of them
 * used) and compresses it when full, compresses whole blocks of data in place
 * and buffers the rest; *blocks counts the blocks compressed. */
void Sm3Absorb(uint32_t* v, uint8_t* block, uint32_t* buffered, uint32_t* blocks, const uint8_t* data,
               uint32_t length);
/* The standard's padding over the message of blocks whole blocks and
 * *buffered bytes, the last compressions and the 32-byte digest (V0..V7
 * big-endian). The block is wiped and *buffered set to 0. */
void Sm3Finish(uint32_t* v, uint8_t* block, uint32_t* buffered, uint32_t blocks, uint8_t* digest);
/* The 8 words as 32 big-endian bytes, and back. */
void Sm3WordsToBytes(const uint32_t* v, uint8_t* state);
void Sm3BytesToWords(const uint8_t* state, uint32_t* v);

#endif
