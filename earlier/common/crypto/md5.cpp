/*
 * Computes MD5 digests incrementally over a context of four state words, a 64-bit count of message
 * bits in two words and a 64-byte block buffer. Md5Init comes first, then any number of Md5Update
 * calls, then Md5Final, which pads, writes 16 bytes and wipes the context. The fill level of the
 * buffer is not stored but derived from the bit count. Md5ExportState and Md5ImportState carry the
 * state words and the byte count, not buffered input, so a message resumes correctly only from a
 * multiple of 64 bytes.
 */
#include "common/crypto/md5.h"

#include <string.h>

#include "common/base/bytes.h"

namespace {

/* The RFC's sine table and shift amounts. */
const uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
const uint8_t kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t Rotl(uint32_t x, unsigned n)
{
    // n must be 1 to 31, as a shift by 32 is undefined; the table's amounts run from 4 to 23.
    return (x << n) | (x >> (32 - n));
}

inline uint32_t LoadLe32(const uint8_t* p)
{
    return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

inline void StoreLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++, v >>= 8)
        p[i] = (uint8_t)v;
}

void Transform(uint32_t* state, const uint8_t* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; i++)
        x[i] = LoadLe32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (unsigned i = 0; i < 64; i++) {
        uint32_t f;
        unsigned g;
        // Each round of 16 steps takes the block's words in its own order: step 16 uses word 81 %
        // 16 = 1, step 17 word 86 % 16 = 6.
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        uint32_t t = d;
        d = c;
        c = b;
        // f, and the copies into d and c, must be taken before b changes here.
        b = b + Rotl(a + f + kT[i] + x[g], kShift[i / 16][i % 4]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    MemWipe(x, sizeof x);
}

unsigned Position(const Md5Context* ctx)
{
    return (ctx->count[0] >> 3) & 63;
}

}  // namespace

void Md5Init(Md5Context* ctx)
{
    memset(ctx, 0, sizeof *ctx);
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
}

void Md5Update(Md5Context* ctx, const uint8_t* data, uint32_t length)
{
    // Must be read before the count is advanced, or it would give the position after this input.
    unsigned pos = Position(ctx);
    uint32_t low = ctx->count[0];
    ctx->count[0] += length << 3;
    if (ctx->count[0] < low)
        ctx->count[1]++;
    // Adds the three bits that length << 3 drops: for 0x20000000 bytes the low word gains 0 and
    // the high word 1.
    ctx->count[1] += length >> 29;
    while (length) {
        uint32_t take = 64 - pos < length ? 64 - pos : length;
        // Whole blocks are hashed straight from the input when nothing is buffered.
        if (pos == 0 && take == 64) {
            Transform(ctx->state, data);
        } else {
            memcpy(ctx->buffer + pos, data, take);
            if (pos + take == 64)
                Transform(ctx->state, ctx->buffer);
        }
        data += take;
        length -= take;
        pos = (pos + take) & 63;
    }
}

void Md5Final(Md5Context* ctx, uint8_t* digest)
{
    uint8_t bits[8];
    StoreLe32(bits, ctx->count[0]);
    StoreLe32(bits + 4, ctx->count[1]);
    unsigned pos = Position(ctx);
    memset(ctx->buffer + pos, 0, 64 - pos);
    ctx->buffer[pos] = 0x80;
    // The length needs bytes 56 to 63. With pos 55 the 0x80 still fits before it; from 56 on an
    // extra block is needed.
    if (pos >= 56) {
        Transform(ctx->state, ctx->buffer);
        memset(ctx->buffer, 0, 64);
    }
    memcpy(ctx->buffer + 56, bits, 8);
    Transform(ctx->state, ctx->buffer);
    for (int i = 0; i < 4; i++)
        StoreLe32(digest + 4 * i, ctx->state[i]);
    MemWipe(ctx, sizeof *ctx);
}

void Md5ExportState(const Md5Context* ctx, uint8_t* state, uint32_t* count)
{
    for (int i = 0; i < 4; i++)
        StoreLe32(state + 4 * i, ctx->state[i]);
    // The byte count is modulo 2^32.
    if (count)
        *count = ctx->count[0] >> 3 | ctx->count[1] << 29;
}

void Md5ImportState(Md5Context* ctx, const uint8_t* state, uint32_t count)
{
    for (int i = 0; i < 4; i++)
        ctx->state[i] = LoadLe32(state + 4 * i);
    ctx->count[0] = count << 3;
    ctx->count[1] = count >> 29;
    MemWipe(ctx->buffer, sizeof ctx->buffer);
}
