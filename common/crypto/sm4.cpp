/*
 * Encrypts and decrypts whole 16-byte blocks with SM4 in ECB or CBC mode. Sm4Crypt checks its
 * arguments, expands the key into 32 round keys and runs the block function over the input,
 * chaining blocks for CBC. The direction lies in the order of the round keys, so one block
 * function serves both ways. The data rounds use lookup tables built at compile time, while the
 * key schedule works from the S-box itself. The round keys and work blocks are wiped before a
 * successful return.
 */
#include "common/crypto/sm4.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/cipher.h"

namespace {
const uint8_t kSbox[256] = {
    0xd6, 0x90, 0xe9, 0xfe, 0xcc, 0xe1, 0x3d, 0xb7, 0x16, 0xb6, 0x14, 0xc2, 0x28, 0xfb, 0x2c, 0x05,
    0x2b, 0x67, 0x9a, 0x76, 0x2a, 0xbe, 0x04, 0xc3, 0xaa, 0x44, 0x13, 0x26, 0x49, 0x86, 0x06, 0x99,
    0x9c, 0x42, 0x50, 0xf4, 0x91, 0xef, 0x98, 0x7a, 0x33, 0x54, 0x0b, 0x43, 0xed, 0xcf, 0xac, 0x62,
    0xe4, 0xb3, 0x1c, 0xa9, 0xc9, 0x08, 0xe8, 0x95, 0x80, 0xdf, 0x94, 0xfa, 0x75, 0x8f, 0x3f, 0xa6,
    0x47, 0x07, 0xa7, 0xfc, 0xf3, 0x73, 0x17, 0xba, 0x83, 0x59, 0x3c, 0x19, 0xe6, 0x85, 0x4f, 0xa8,
    0x68, 0x6b, 0x81, 0xb2, 0x71, 0x64, 0xda, 0x8b, 0xf8, 0xeb, 0x0f, 0x4b, 0x70, 0x56, 0x9d, 0x35,
    0x1e, 0x24, 0x0e, 0x5e, 0x63, 0x58, 0xd1, 0xa2, 0x25, 0x22, 0x7c, 0x3b, 0x01, 0x21, 0x78, 0x87,
    0xd4, 0x00, 0x46, 0x57, 0x9f, 0xd3, 0x27, 0x52, 0x4c, 0x36, 0x02, 0xe7, 0xa0, 0xc4, 0xc8, 0x9e,
    0xea, 0xbf, 0x8a, 0xd2, 0x40, 0xc7, 0x38, 0xb5, 0xa3, 0xf7, 0xf2, 0xce, 0xf9, 0x61, 0x15, 0xa1,
    0xe0, 0xae, 0x5d, 0xa4, 0x9b, 0x34, 0x1a, 0x55, 0xad, 0x93, 0x32, 0x30, 0xf5, 0x8c, 0xb1, 0xe3,
    0x1d, 0xf6, 0xe2, 0x2e, 0x82, 0x66, 0xca, 0x60, 0xc0, 0x29, 0x23, 0xab, 0x0d, 0x53, 0x4e, 0x6f,
    0xd5, 0xdb, 0x37, 0x45, 0xde, 0xfd, 0x8e, 0x2f, 0x03, 0xff, 0x6a, 0x72, 0x6d, 0x6c, 0x5b, 0x51,
    0x8d, 0x1b, 0xaf, 0x92, 0xbb, 0xdd, 0xbc, 0x7f, 0x11, 0xd9, 0x5c, 0x41, 0x1f, 0x10, 0x5a, 0xd8,
    0x0a, 0xc1, 0x31, 0x88, 0xa5, 0xcd, 0x7b, 0xbd, 0x2d, 0x74, 0xd0, 0x12, 0xb8, 0xe5, 0xb4, 0xb0,
    0x89, 0x69, 0x97, 0x4a, 0x0c, 0x96, 0x77, 0x7e, 0x65, 0xb9, 0xf1, 0x09, 0xc5, 0x6e, 0xc6, 0x84,
    0x18, 0xf0, 0x7d, 0xec, 0x3a, 0xdc, 0x4d, 0x20, 0x79, 0xee, 0x5f, 0x3e, 0xd7, 0xcb, 0x39, 0x48,
};

// n = 0 does occur, for the lowest byte position below; a shift by 32 would be undefined and is
// refused in a constant expression.
constexpr uint32_t RotlC(uint32_t x, unsigned n) { return n ? (x << n) | (x >> (32 - n)) : x; }

/* T of one byte in each position: the S-box then L, which is linear, so
 * T(x) is the XOR of the four lookups (the round function without any
 * rotation at run time). */
struct RoundTables {
    uint32_t t[4][256];
    constexpr RoundTables() : t()
    {
        for (unsigned b = 0; b < 256; ++b) {
            uint32_t s = kSbox[b];
            uint32_t l = s ^ RotlC(s, 2) ^ RotlC(s, 10) ^ RotlC(s, 18) ^ RotlC(s, 24);
            // The rotation moves the result to the byte's real place: 24 for the top byte (pos 0),
            // 0 for the lowest (pos 3). Rotating after L equals rotating before it, since L
            // consists of rotations and XORs.
            for (unsigned pos = 0; pos < 4; ++pos)
                t[pos][b] = RotlC(l, 24 - 8 * pos);
        }
    }
};
constexpr RoundTables kT;

inline uint32_t TableTransform(uint32_t x)
{
    return kT.t[0][x >> 24] ^ kT.t[1][(x >> 16) & 0xFF] ^ kT.t[2][(x >> 8) & 0xFF] ^ kT.t[3][x & 0xFF];
}

const uint32_t kFk[4] = {0xa3b1bac6u, 0x56aa3350u, 0x677d9197u, 0xb27022dcu};

uint32_t Rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

uint32_t Tau(uint32_t x)
{
    return static_cast<uint32_t>(kSbox[x >> 24]) << 24 | static_cast<uint32_t>(kSbox[(x >> 16) & 0xFF]) << 16 |
           static_cast<uint32_t>(kSbox[(x >> 8) & 0xFF]) << 8 | kSbox[x & 0xFF];
}

/* dst ^= src over one block, a word at a time. */
inline void XorBlock(uint8_t* dst, const uint8_t* src)
{
    // Going through memcpy means neither pointer needs word alignment, and byte order does not
    // matter to XOR.
    uint32_t a[4], b[4];
    memcpy(a, dst, sizeof a);
    memcpy(b, src, sizeof b);
    for (int i = 0; i < 4; ++i)
        a[i] ^= b[i];
    memcpy(dst, a, sizeof a);
}

uint32_t Load32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void Store32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

/* CK(i): byte j of the word is (4i + j) * 7 mod 256. */
uint32_t Ck(uint32_t i)
{
    uint32_t v = 0;
    // For i = 0 the bytes are 0, 7, 14, 21, giving 0x00070E15; for i = 1 they are 28, 35, 42, 49,
    // giving 0x1C232A31.
    for (uint32_t j = 0; j < 4; ++j)
        v = v << 8 | (((4 * i + j) * 7) & 0xFF);
    return v;
}
/* Overwrites the stack below the caller's frame, where the block function's
 * spilled round state lay: that state would give the round keys back. */
__attribute__((noinline)) void BurnStack()
{
    // noinline gives this array a frame of its own, at the depth the block function used; inlined,
    // it would be part of the caller's frame.
    uint8_t area[256];
    MemWipe(area, sizeof area);
}
}  // namespace

uint32_t Sm4Transform(uint32_t x)
{
    return TableTransform(x);
}

// The same S-box step as in the data rounds but with rotations by 13 and 23, so the round tables,
// which have the other L built in, cannot be used here.
uint32_t Sm4KeyTransform(uint32_t x)
{
    uint32_t b = Tau(x);
    return b ^ Rotl(b, 13) ^ Rotl(b, 23);
}

uint32_t Sm4Round(uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3, uint32_t rk)
{
    return x0 ^ Sm4Transform(x1 ^ x2 ^ x3 ^ rk);
}

void Sm4KeySchedule(const uint8_t* key, uint32_t direction, uint32_t* roundKeys)
{
    uint32_t k[4];
    for (uint32_t i = 0; i < 4; ++i)
        k[i] = Load32(key + 4 * i) ^ kFk[i];
    for (uint32_t i = 0; i < SM4_ROUNDS; ++i) {
        uint32_t next = k[0] ^ Sm4KeyTransform(k[1] ^ k[2] ^ k[3] ^ Ck(i));
        k[0] = k[1];
        k[1] = k[2];
        k[2] = k[3];
        k[3] = next;
        // Decryption runs the same rounds with the keys reversed: the first key made is stored at
        // index 31. A direction other than CIPHER_DECRYPT gives encryption order.
        roundKeys[direction == CIPHER_DECRYPT ? SM4_ROUNDS - 1 - i : i] = next;
    }
    // Four consecutive words are enough to run the schedule back to the key.
    MemWipe(k, sizeof k);
}

/* Four rounds with the words renamed instead of moved. */
#define SM4_ROUNDS4(i)                                      \
    do {                                                    \
        x0 ^= TableTransform(x1 ^ x2 ^ x3 ^ roundKeys[i]);     \
        x1 ^= TableTransform(x2 ^ x3 ^ x0 ^ roundKeys[i + 1]); \
        x2 ^= TableTransform(x3 ^ x0 ^ x1 ^ roundKeys[i + 2]); \
        x3 ^= TableTransform(x0 ^ x1 ^ x2 ^ roundKeys[i + 3]); \
    } while (0)

// The whole input is loaded before output is written, so in and out may be the same block. After
// 32 rounds x0 to x3 hold words 32 to 35; storing them reversed is what lets the reversed keys
// undo the rounds.
void Sm4Block(const uint32_t* roundKeys, const uint8_t* in, uint8_t* out)
{
    uint32_t x0 = Load32(in), x1 = Load32(in + 4), x2 = Load32(in + 8), x3 = Load32(in + 12);
    SM4_ROUNDS4(0);
    SM4_ROUNDS4(4);
    SM4_ROUNDS4(8);
    SM4_ROUNDS4(12);
    SM4_ROUNDS4(16);
    SM4_ROUNDS4(20);
    SM4_ROUNDS4(24);
    SM4_ROUNDS4(28);
    /* The output is the last four words in reverse order. */
    Store32(out, x3);
    Store32(out + 4, x2);
    Store32(out + 8, x1);
    Store32(out + 12, x0);
}

ClErrorCode Sm4Crypt(uint32_t mode, uint32_t direction, const uint8_t* key, const uint8_t* iv,
                     const uint8_t* in, uint32_t length, uint8_t* out, uint32_t* outLength)
{
    // No padding is added or removed, so an incomplete block is refused. out must have room for
    // length bytes: *outLength is written, not read.
    if (!key || !in || !out || !outLength || length == 0 || length % SM4_BLOCK_SIZE ||
        (mode != CIPHER_MODE_ECB && mode != CIPHER_MODE_CBC) ||
        (direction != CIPHER_ENCRYPT && direction != CIPHER_DECRYPT))
        return CL_ERR_INVALID_PARAM;

    uint32_t rk[SM4_ROUNDS];
    uint8_t chain[SM4_BLOCK_SIZE];
    uint8_t block[SM4_BLOCK_SIZE];
    const uint32_t blocks = length / SM4_BLOCK_SIZE;
    const bool cbc = mode == CIPHER_MODE_CBC;

    // A null iv counts as 16 zero bytes. ECB makes no use of the chain.
    if (iv)
        memcpy(chain, iv, sizeof chain);
    else
        memset(chain, 0, sizeof chain);
    Sm4KeySchedule(key, direction, rk);

    if (direction == CIPHER_ENCRYPT) {
        for (uint32_t b = 0; b < blocks; ++b) {
            memcpy(block, in + b * SM4_BLOCK_SIZE, sizeof block);
            if (cbc)
                XorBlock(block, chain);
            Sm4Block(rk, block, out + b * SM4_BLOCK_SIZE);
            if (cbc)
                memcpy(chain, out + b * SM4_BLOCK_SIZE, sizeof chain);
        }
    } else {
        /* Last block first: the previous input block is still unwritten when
         * an in-place call needs it. */
        for (uint32_t b = blocks; b-- > 0;) {
            // Decrypted into block so that the XOR is done before out is written. For 48 bytes b
            // runs 2, 1, 0: block 2 is XORed with the input at offset 16, block 0 with the iv.
            Sm4Block(rk, in + b * SM4_BLOCK_SIZE, block);
            if (cbc)
                XorBlock(block, b ? in + (b - 1) * SM4_BLOCK_SIZE : chain);
            memcpy(out + b * SM4_BLOCK_SIZE, block, sizeof block);
        }
    }
    *outLength = length;

    MemWipe(rk, sizeof rk);
    MemWipe(chain, sizeof chain);
    MemWipe(block, sizeof block);
    BurnStack();
    return CL_OK;
}
