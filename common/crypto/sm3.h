/* SM3 (GB/T 32905-2016): 512-bit blocks, 256-bit digest. Our own code; the
 * SM2 signatures and encryption call it directly, the hash objects serve it
 * as HASH_ALG_SM3.
 *
 * None of these functions checks its pointers (callers pass valid ones) and
 * none can fail: each answers 1. A context handles messages of up to 2^32
 * blocks. The context is plain data (no pointers, nothing to free); wipe it
 * with MemWipe when it carried secret input. */
#ifndef COMMON_CRYPTO_SM3_H
#define COMMON_CRYPTO_SM3_H

#include <stdint.h>

#define SM3_BLOCK_SIZE  64
#define SM3_DIGEST_SIZE 32

typedef struct Sm3Context {
    uint32_t digest[8];  /* chaining value V0..V7 */
    uint32_t blocks;     /* 64-byte blocks compressed so far */
    uint8_t block[64];   /* an unfinished block */
    uint32_t buffered;   /* bytes in block, 0..63 */
} Sm3Context;            /* 104 bytes; kept as such in streams that save it */

/* Zeroes the context and loads the initial value. */
int Sm3Init(Sm3Context* ctx);
/* Feeds length bytes; whole blocks of data are compressed in place. */
int Sm3Update(Sm3Context* ctx, const uint8_t* data, uint32_t length);
/* Pads, compresses and writes the 32-byte digest (V0..V7 big-endian). The
 * block buffer is wiped; the context stays finished until Sm3Init or
 * Sm3ImportState. */
int Sm3Final(Sm3Context* ctx, uint8_t* digest);

/* The compression function over count consecutive 64-byte blocks; updates
 * the chaining value only (not the block counter). */
void Sm3Compress(Sm3Context* ctx, const uint8_t* blocks, uint32_t count);
void Sm3CompressBlock(Sm3Context* ctx, const uint8_t* block);

/* State format: V0..V7 as 32 big-endian bytes, with a byte count of whole
 * blocks only (64 x blocks, modulo 2^32).
 * Import: loads the 32 bytes, blocks = count / 64 (the remainder is
 * dropped: callers that must not lose it check count first), empties and
 * zeroes the block buffer.
 * Export: writes the 32 bytes and, when count is not null, 64 x blocks;
 * buffered bytes are not part of it. Then starts the context afresh. */
int Sm3ImportState(Sm3Context* ctx, const uint8_t* state, uint32_t count);
int Sm3ExportState(Sm3Context* ctx, uint8_t* state, uint32_t* count);

#endif
