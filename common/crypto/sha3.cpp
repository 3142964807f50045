/*
 * Hashes by sponge: input is XORed one rate-sized block at a time into the 25 lanes of a context,
 * the permutation follows each block, and the digest is read from the first lanes. Sha3Init sets
 * the rate, digest length and padding that the other calls rely on, so it comes first, before an
 * import too, since that loads lanes but no rate. Between calls buffered stays below rate, which
 * leaves Sha3Final room for the padding.
 */
#include "common/crypto/sha3.h"

#include <string.h>

#include "common/base/bytes.h"

namespace {

const uint64_t kRoundConstants[24] = {
    0x0000000000000001ull, 0x0000000000008082ull, 0x800000000000808Aull, 0x8000000080008000ull,
    0x000000000000808Bull, 0x0000000080000001ull, 0x8000000080008081ull, 0x8000000000008009ull,
    0x000000000000008Aull, 0x0000000000000088ull, 0x0000000080008009ull, 0x000000008000000Aull,
    0x000000008000808Bull, 0x800000000000008Bull, 0x8000000000008089ull, 0x8000000000008003ull,
    0x8000000000008002ull, 0x8000000000000080ull, 0x000000000000800Aull, 0x800000008000000Aull,
    0x8000000080008081ull, 0x8000000000008080ull, 0x0000000080000001ull, 0x8000000080008008ull,
};

/* rho offsets by lane index x + 5y. */
const unsigned kRho[25] = {
    0,  1,  62, 28, 27,
    36, 44, 6,  55, 20,
    3,  10, 43, 25, 39,
    41, 45, 15, 21, 8,
    18, 2,  61, 56, 14,
};

inline uint64_t Rotl64(uint64_t x, unsigned n)
{
    // A shift by 64 would be undefined, so an offset of 0, which kRho has for lane (0, 0), is
    // answered apart.
    return n == 0 ? x : (x << n) | (x >> (64 - n));
}

inline uint64_t LoadLe64(const uint8_t* p)
{
    // Building the lane byte by byte gives the same value on any host byte order and asks no
    // alignment of p.
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}

inline void StoreLe64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; i++, v >>= 8)
        p[i] = (uint8_t)v;
}

/* XORs one rate-sized block into the first lanes and permutes. */
void Absorb(Sha3Context* ctx, const uint8_t* block)
{
    // A 32-byte digest has a rate of 136, so 17 lanes take input; the other 8 change only through
    // the permutation.
    for (uint32_t i = 0; i < ctx->rate / 8; i++)
        ctx->words[i] ^= LoadLe64(block + 8 * i);
    KeccakF1600(ctx->words);
}

void CountBits(Sha3Context* ctx, uint32_t length)
{
    uint64_t add = (uint64_t)length * 8;
    ctx->bitsLow += add;
    // An unsigned sum smaller than what was added has wrapped, which is the carry into the high
    // word.
    if (ctx->bitsLow < add)
        ctx->bitsHigh++;
}

}  // namespace

void KeccakF1600(uint64_t a[25])
{
    // b receives the moved lanes so that chi reads a full unchanged set; lane (1, 0), for example,
    // goes to b[10] rotated by 1.
    uint64_t c[5], b[25];
    for (int round = 0; round < 24; round++) {
        /* theta */
        for (int x = 0; x < 5; x++)
            c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (int x = 0; x < 5; x++) {
            // (x + 4) % 5 is the column to the left, x - 1, without a negative index.
            uint64_t d = c[(x + 4) % 5] ^ Rotl64(c[(x + 1) % 5], 1);
            for (int y = 0; y < 25; y += 5)
                a[x + y] ^= d;
        }
        /* rho and pi: lane (x, y) goes to (y, 2x + 3y) */
        for (int x = 0; x < 5; x++)
            for (int y = 0; y < 5; y++)
                b[y + 5 * ((2 * x + 3 * y) % 5)] = Rotl64(a[x + 5 * y], kRho[x + 5 * y]);
        /* chi */
        for (int y = 0; y < 25; y += 5)
            for (int x = 0; x < 5; x++)
                a[x + y] = b[x + y] ^ (~b[(x + 1) % 5 + y] & b[(x + 2) % 5 + y]);
        /* iota */
        a[0] ^= kRoundConstants[round];
    }
    MemWipe(b, sizeof(b));
    MemWipe(c, sizeof(c));
}

uint32_t Sha3Rate(uint32_t digestLength)
{
    return SHA3_STATE_SIZE - 2 * digestLength;
}

int Sha3Init(Sha3Context* ctx, uint32_t digestLength, uint8_t padding)
{
    memset(ctx, 0, sizeof(*ctx));
    ctx->rate = Sha3Rate(digestLength);
    ctx->digestLength = digestLength;
    ctx->padding = padding;
    return 1;
}

int Sha3Update(Sha3Context* ctx, const uint8_t* data, uint32_t length)
{
    if (length == 0)
        return 1;
    CountBits(ctx, length);
    if (ctx->buffered) {
        uint32_t room = ctx->rate - ctx->buffered;
        if (length < room) {
            memcpy(ctx->buffer + ctx->buffered, data, length);
            ctx->buffered += length;
            return 1;
        }
        // At least room bytes are at hand here: with a rate of 136, 130 buffered and 10 new bytes,
        // 6 complete the block and 4 are left over.
        memcpy(ctx->buffer + ctx->buffered, data, room);
        Absorb(ctx, ctx->buffer);
        ctx->buffered = 0;
        data += room;
        length -= room;
    }
    // Whole blocks are absorbed straight from data. Input that ends on a block boundary leaves the
    // buffer empty, and the padding then fills a block of its own.
    while (length >= ctx->rate) {
        Absorb(ctx, data);
        data += ctx->rate;
        length -= ctx->rate;
    }
    if (length)
        memcpy(ctx->buffer, data, length);
    ctx->buffered = length;
    return 1;
}

int Sha3Final(Sha3Context* ctx, uint8_t* digest)
{
    memset(ctx->buffer + ctx->buffered, 0, ctx->rate - ctx->buffered);
    ctx->buffer[ctx->buffered] ^= ctx->padding;
    // With buffered at rate - 1 both marks share one byte: 06 and 80 give 86.
    ctx->buffer[ctx->rate - 1] |= 0x80;
    Absorb(ctx, ctx->buffer);
    ctx->buffered = 0;
    MemWipe(ctx->buffer, sizeof(ctx->buffer));
    /* Every digest length used here is below the rate: one squeeze. */
    uint8_t lane[8];
    // A 28-byte digest takes three whole lanes and 4 bytes of the fourth.
    for (uint32_t i = 0; i < ctx->digestLength; i += 8) {
        StoreLe64(lane, ctx->words[i / 8]);
        uint32_t n = ctx->digestLength - i < 8 ? ctx->digestLength - i : 8;
        memcpy(digest + i, lane, n);
    }
    MemWipe(lane, sizeof(lane));
    return 1;
}

int Sha3ImportState(Sha3Context* ctx, const uint8_t* state, uint32_t count)
{
    for (int i = 0; i < 25; i++)
        ctx->words[i] = LoadLe64(state + 8 * i);
    ctx->bitsLow = (uint64_t)count * 8;
    ctx->bitsHigh = 0;
    MemWipe(ctx->buffer, sizeof(ctx->buffer));
    ctx->buffered = 0;
    return 1;
}

int Sha3ExportState(Sha3Context* ctx, uint8_t* state, uint32_t* count)
{
    for (int i = 0; i < 25; i++)
        StoreLe64(state + 8 * i, ctx->words[i]);
    if (count)
        *count = (uint32_t)(ctx->bitsLow >> 3);
    // Both are saved first because the wipe clears them and Sha3Init needs them.
    uint32_t digestLength = ctx->digestLength;
    uint8_t padding = ctx->padding;
    MemWipe(ctx, sizeof(*ctx));
    Sha3Init(ctx, digestLength, padding);
    return 1;
}
