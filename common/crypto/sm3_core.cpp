/*
 * Computes SM3 on state that the caller owns: eight chaining words, a 64-byte buffer, its fill and
 * a block count. The words start from the initial value, take in data in pieces of varying size,
 * and end with the padding and the digest; message data passes through Sm3CompressWords, which
 * works on whole blocks. Between calls the buffer holds fewer than 64 bytes, and the finishing
 * step relies on that. The word and byte conversions let a chaining value be saved and loaded.
 */
#include "common/crypto/sm3_core.h"

#include <string.h>

#include "common/base/bytes.h"

namespace {

const uint32_t kSm3Iv[SM3_WORDS] = {0x7380166F, 0x4914B2B9, 0x172442D7, 0xDA8A0600,
                            0xA96F30BC, 0x163138AA, 0xE38DEE4D, 0xB0FB0E4E};

constexpr uint32_t Rotl(uint32_t x, unsigned n)
{
    // Shifting a 32-bit value by 32 is undefined, so multiples of 32 return x as it is. Round
    // numbers reach 63: 32 gives no rotation, 33 rotates by 1.
    return n % 32 == 0 ? x : (x << (n % 32)) | (x >> (32 - n % 32));
}

/* The round constants, each already rotated by its round number. */
struct RoundConstants {
    uint32_t t[64];
    constexpr RoundConstants() : t()
    {
        for (unsigned j = 0; j < 64; j++)
            t[j] = Rotl(j < 16 ? 0x79CC4519u : 0x7A879D8Au, j);
    }
};
constexpr RoundConstants kT;

inline uint32_t LoadBe32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

inline void StoreBe32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

inline uint32_t P0(uint32_t x) { return x ^ Rotl(x, 9) ^ Rotl(x, 17); }
inline uint32_t P1(uint32_t x) { return x ^ Rotl(x, 15) ^ Rotl(x, 23); }

}  // namespace

/* The message words live in a window of 16: W[j] sits in w[j % 16], and
 * after round j (which reads W[j] and W[j + 4]) W[j + 16] takes its place. */
#define SM3_W(j) w[(j) & 15]
// Overwrites the oldest slot: for j = 0, W16 is made from W0, W7, W13, W3 and W10 and stored in
// w[0]. Rounds from 52 on skip this, as round 63 reads no further than W67, which round 51 has
// made.
#define SM3_EXPAND(j)                                                                       \
    SM3_W(j) = P1(SM3_W(j) ^ SM3_W((j) + 7) ^ Rotl(SM3_W((j) + 13), 15)) ^ Rotl(SM3_W((j) + 3), 7) ^ \
               SM3_W((j) + 10)

/* One round with the variables renamed instead of moved: after it, the
 * next round's (A, B, C, D, E, F, G, H) are this one's (D, A, B, C, H, E, F, G). */
#define SM3_ROUND(A, B, C, D, E, F, G, H, j, FF, GG)                \
    do {                                                            \
        uint32_t a12 = Rotl(A, 12);                                 \
        uint32_t ss1 = Rotl(a12 + E + kT.t[j], 7);                  \
        uint32_t ss2 = ss1 ^ a12;                                   \
        uint32_t tt1 = FF(A, B, C) + D + ss2 + (SM3_W(j) ^ SM3_W((j) + 4)); \
        uint32_t tt2 = GG(E, F, G) + H + ss1 + SM3_W(j);            \
        B = Rotl(B, 9);                                             \
        F = Rotl(F, 19);                                            \
        D = tt1;                                                    \
        H = P0(tt2);                                                \
        if ((j) < 52)                                               \
            SM3_EXPAND(j);                                          \
    } while (0)

#define SM3_FF0(x, y, z) ((x) ^ (y) ^ (z))
#define SM3_GG0(x, y, z) ((x) ^ (y) ^ (z))
/* Majority and choice in their shortest forms (four and three operations). */
#define SM3_FF1(x, y, z) (((x) & (y)) | (((x) | (y)) & (z)))
// Per bit, x = 1 gives z ^ y ^ z = y, and x = 0 gives z.
#define SM3_GG1(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))

// The names shift by one place per round and are back after four, so a group of eight ends with a
// to h in their own places, ready for the next group or the final XOR.
#define SM3_R8(j, FF, GG)                                  \
    SM3_ROUND(a, b, c, d, e, f, g, h, (j) + 0, FF, GG);    \
    SM3_ROUND(d, a, b, c, h, e, f, g, (j) + 1, FF, GG);    \
    SM3_ROUND(c, d, a, b, g, h, e, f, (j) + 2, FF, GG);    \
    SM3_ROUND(b, c, d, a, f, g, h, e, (j) + 3, FF, GG);    \
    SM3_ROUND(a, b, c, d, e, f, g, h, (j) + 4, FF, GG);    \
    SM3_ROUND(d, a, b, c, h, e, f, g, (j) + 5, FF, GG);    \
    SM3_ROUND(c, d, a, b, g, h, e, f, (j) + 6, FF, GG);    \
    SM3_ROUND(b, c, d, a, f, g, h, e, (j) + 7, FF, GG)

void Sm3CompressWords(uint32_t* v, const uint8_t* blocks, uint32_t count)
{
    uint32_t w[16];
    for (; count; count--, blocks += SM3_CORE_BLOCK) {
        for (int j = 0; j < 16; j++)
            w[j] = LoadBe32(blocks + 4 * j);

        uint32_t a = v[0], b = v[1], c = v[2], d = v[3];
        uint32_t e = v[4], f = v[5], g = v[6], h = v[7];
        SM3_R8(0, SM3_FF0, SM3_GG0);
        SM3_R8(8, SM3_FF0, SM3_GG0);
        SM3_R8(16, SM3_FF1, SM3_GG1);
        SM3_R8(24, SM3_FF1, SM3_GG1);
        SM3_R8(32, SM3_FF1, SM3_GG1);
        SM3_R8(40, SM3_FF1, SM3_GG1);
        SM3_R8(48, SM3_FF1, SM3_GG1);
        SM3_R8(56, SM3_FF1, SM3_GG1);
        // Without this XOR of the old chaining value the rounds could be run backwards from the
        // result.
        v[0] ^= a;
        v[1] ^= b;
        v[2] ^= c;
        v[3] ^= d;
        v[4] ^= e;
        v[5] ^= f;
        v[6] ^= g;
        v[7] ^= h;
    }
    /* The expanded words are the message itself. */
    MemWipe(w, sizeof(w));
}

void Sm3LoadInitialValue(uint32_t* v)
{
    memcpy(v, kSm3Iv, sizeof(kSm3Iv));
}

// With 60 bytes buffered and 200 fed, 4 complete the buffer, 192 are compressed straight from data
// and 4 stay buffered; *blocks grows by 4.
void Sm3Absorb(uint32_t* v, uint8_t* block, uint32_t* buffered, uint32_t* blocks, const uint8_t* data,
               uint32_t length)
{
    if (length == 0)
        return;
    if (*buffered) {
        uint32_t room = SM3_CORE_BLOCK - *buffered;
        // Strictly less: a piece that just fills the buffer is compressed now, so *buffered stays
        // below 64.
        if (length < room) {
            memcpy(block + *buffered, data, length);
            *buffered += length;
            return;
        }
        memcpy(block + *buffered, data, room);
        Sm3CompressWords(v, block, 1);
        ++*blocks;
        *buffered = 0;
        MemWipe(block, SM3_CORE_BLOCK);
        data += room;
        length -= room;
    }
    if (length >= SM3_CORE_BLOCK) {
        uint32_t n = length / SM3_CORE_BLOCK;
        Sm3CompressWords(v, data, n);
        *blocks += n;
        data += n * SM3_CORE_BLOCK;
        length -= n * SM3_CORE_BLOCK;
    }
    if (length)
        memcpy(block, data, length);
    *buffered = length;
}

void Sm3Finish(uint32_t* v, uint8_t* block, uint32_t* buffered, uint32_t blocks, uint8_t* digest)
{
    // Widened before multiplying: 2^26 blocks are already 2^32 bytes, which a 32-bit product would
    // turn into 0.
    uint64_t bits = ((uint64_t)blocks * SM3_CORE_BLOCK + *buffered) * 8;
    uint32_t n = *buffered;
    block[n++] = 0x80;
    // The last 8 bytes hold the bit length. With 55 bytes buffered, n is 56 and one block is
    // enough; with 56, n is 57 and the length goes into a second block.
    if (n > 56) {
        memset(block + n, 0, SM3_CORE_BLOCK - n);
        Sm3CompressWords(v, block, 1);
        n = 0;
    }
    memset(block + n, 0, 56 - n);
    StoreBe32(block + 56, (uint32_t)(bits >> 32));
    StoreBe32(block + 60, (uint32_t)bits);
    Sm3CompressWords(v, block, 1);
    *buffered = 0;
    MemWipe(block, SM3_CORE_BLOCK);
    for (int i = 0; i < SM3_WORDS; i++)
        StoreBe32(digest + 4 * i, v[i]);
}

void Sm3WordsToBytes(const uint32_t* v, uint8_t* state)
{
    for (int i = 0; i < SM3_WORDS; i++)
        StoreBe32(state + 4 * i, v[i]);
}

void Sm3BytesToWords(const uint8_t* state, uint32_t* v)
{
    for (int i = 0; i < SM3_WORDS; i++)
        v[i] = LoadBe32(state + 4 * i);
}
