/* MD5 (RFC 1321), the earlier library's own. The context is plain data in
 * the layout of the RFC's reference code (88 bytes).
 *
 * No pointer is checked and nothing can fail. */
#ifndef EARLIER_COMMON_CRYPTO_MD5_H
#define EARLIER_COMMON_CRYPTO_MD5_H

#include <stdint.h>

#define MD5_BLOCK_BYTES  64
#define MD5_DIGEST_BYTES 16

typedef struct Md5Context {
    uint32_t state[4];   /* A, B, C, D */
    uint32_t count[2];   /* bits fed, low word first */
    uint8_t buffer[64];  /* the current block; the position follows from count */
} Md5Context;

void Md5Init(Md5Context* ctx);
void Md5Update(Md5Context* ctx, const uint8_t* data, uint32_t length);
/* Pads, writes the 16-byte digest, wipes the whole context. */
void Md5Final(Md5Context* ctx, uint8_t* digest);

/* The chaining words A..D, each little-endian, and the bytes fed (modulo
 * 2^32); the context is only read. */
void Md5ExportState(const Md5Context* ctx, uint8_t* state, uint32_t* count);
/* Loads the words, sets the count to 8 x count bits and clears the buffer:
 * a count off a block boundary leaves the position at its remainder with
 * zero bytes before it. */
void Md5ImportState(Md5Context* ctx, const uint8_t* state, uint32_t count);

#endif
