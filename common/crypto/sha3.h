/* SHA-3 (FIPS 202) and Keccak as submitted (padding byte 0x01), over our
 * own Keccak-f[1600]: the lanes are kept as plain 64-bit words, lane (x, y)
 * at index x + 5y, so the state exports in FIPS 202 byte order.
 *
 * Internal to the hash objects: no pointer is checked, every function
 * answers 1. The context is plain data; wipe it with MemWipe when it carried
 * secret input. */
#ifndef COMMON_CRYPTO_SHA3_H
#define COMMON_CRYPTO_SHA3_H

#include <stdint.h>

#define SHA3_STATE_SIZE 200
#define SHA3_PAD_SHA3   0x06
#define SHA3_PAD_KECCAK 0x01

typedef struct Sha3Context {
    uint64_t words[25];     /* lane (x, y) at x + 5y */
    uint64_t bitsLow;       /* 128-bit count of the bits absorbed ... */
    uint64_t bitsHigh;      /* ... (serves only the state export) */
    uint32_t rate;          /* 200 - 2 x digest length */
    uint32_t digestLength;
    uint32_t buffered;      /* bytes in buffer, below rate */
    uint8_t buffer[168];    /* room for a block of any rate used here */
    uint8_t padding;        /* SHA3_PAD_SHA3 or SHA3_PAD_KECCAK */
} Sha3Context;

/* The permutation itself, 24 rounds, on the 25 lanes. */
void KeccakF1600(uint64_t words[25]);

/* The sponge rate for a digest length: 200 - 2 x digestLength. */
uint32_t Sha3Rate(uint32_t digestLength);

/* digestLength 28, 32, 48 or 64; padding SHA3_PAD_SHA3 or SHA3_PAD_KECCAK. */
int Sha3Init(Sha3Context* ctx, uint32_t digestLength, uint8_t padding);
int Sha3Update(Sha3Context* ctx, const uint8_t* data, uint32_t length);
/* Pads, absorbs the last block and squeezes digestLength bytes. */
int Sha3Final(Sha3Context* ctx, uint8_t* digest);

/* State format: the 25 lanes in index order, each little-endian (200
 * bytes), with a byte count beside it.
 * Import: loads the lanes, sets the bit count to 8 x count and empties the
 * buffer; rate, digest length and padding stay.
 * Export: writes the lanes and, when count is not null, the bytes fed
 * modulo 2^32 (buffered bytes included, though the lanes do not hold them),
 * then starts the context afresh with its digest length and padding. */
int Sha3ImportState(Sha3Context* ctx, const uint8_t* state, uint32_t count);
int Sha3ExportState(Sha3Context* ctx, uint8_t* state, uint32_t* count);

#endif
