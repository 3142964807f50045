/* SM3 (GB/T 32905-2016) in the earlier library's context layout: the same
 * algorithm and functions as the newer library's (common/crypto/sm3_core.h
 * does the work), the fields in another order.
 *
 * None of these functions checks its pointers and none can fail: each
 * answers 1. */
#ifndef EARLIER_COMMON_CRYPTO_SM3_H
#define EARLIER_COMMON_CRYPTO_SM3_H

#include <stdint.h>

#define SM3_BLOCK_SIZE  64
#define SM3_DIGEST_SIZE 32

typedef struct Sm3Context {
    uint8_t block[64];   /* an unfinished block */
    uint32_t buffered;   /* bytes in block, 0..63 */
    uint32_t blocks;     /* 64-byte blocks compressed so far */
    uint32_t digest[8];  /* chaining value V0..V7 */
} Sm3Context;            /* 104 bytes */

int Sm3Init(Sm3Context* ctx);
int Sm3Update(Sm3Context* ctx, const uint8_t* data, uint32_t length);
/* Pads, compresses and writes the 32-byte digest; the block buffer is wiped
 * and the context stays finished until Sm3Init or Sm3ImportState. */
int Sm3Final(Sm3Context* ctx, uint8_t* digest);
void Sm3Compress(Sm3Context* ctx, const uint8_t* blocks, uint32_t count);
void Sm3CompressBlock(Sm3Context* ctx, const uint8_t* block);

/* State: V0..V7 as 32 big-endian bytes with a count of whole blocks only
 * (64 x blocks). Import: blocks = count / 64, the buffer emptied. Export
 * only reads the context (buffered bytes are not part of the state). */
int Sm3ImportState(Sm3Context* ctx, const uint8_t* state, uint32_t count);
int Sm3ExportState(const Sm3Context* ctx, uint8_t* state, uint32_t* count);

#endif
