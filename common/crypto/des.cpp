/*
 * Encrypts and decrypts whole blocks with DES and two- or three-key 3DES, in ECB or CBC mode.
 * MakeKeys expands the key through DesRoundKeys into one or three schedules; Encrypt and Decrypt
 * chain DesBlock over them, and DesBlock runs the rounds through Feistel and the combined table
 * kSp. Blocks travel as 64-bit numbers whose most significant bit is bit 1 of the tables, so
 * Load64 and Store64 are big-endian. Schedules live on the stack of one call and are wiped before
 * it returns, so no state passes between calls.
 */
#include "common/crypto/des.h"

#include <string.h>

#include "common/base/bytes.h"

namespace {
/* The tables of FIPS 46-3; entries count bits from 1, the most significant. */
const uint8_t kIp[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};
// The inverse of kIp: kIp moves bit 58 to place 1, and entry 58 here is 1. Changing one table
// alone breaks decryption.
const uint8_t kFp[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};
// constexpr, as is kSbox, because the constructor of kSp reads it during constant evaluation.
constexpr uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};
// The first 28 entries fill C, the last 28 D. No multiple of 8 appears, so the lowest bit of each
// key byte (parity) has no effect.
const uint8_t kPc1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};
// Entries up to 28 pick from C and the rest from D; the first 24 are all from C, the last 24 all
// from D.
const uint8_t kPc2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};
// The shifts add up to 28, so C and D are back at their starting value after the last round.
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kSbox[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,
     0,  15, 7,  4,  14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3,  8,
     4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5,  0,
     15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0,  1,  10, 6,  9,  11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,  9,  3,  2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3,  4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15,
     13, 8,  11, 5,  6,  15, 0,  3,  4,  7,  2,  12, 1,  10, 14, 9,
     10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14, 5,  2,  8,  4,
     3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9,  8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3,  0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7,  12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,
     13, 0,  11, 7,  4,  9,  1,  10, 14, 3,  5,  12, 2,  15, 8,  6,
     1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,  0,  5,  9,  2,
     6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8,  10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

/* Bit i of the result (from the most significant of n) is bit table[i] of
 * the inBits-wide input. No branch on the data. */
constexpr uint64_t Permute(uint64_t in, unsigned inBits, const uint8_t* table, unsigned n)
{
    // Table entries must lie in 1 .. inBits, since 0 or a larger entry would give a shift out of
    // range; n is at most 64.
    uint64_t out = 0;
    for (unsigned i = 0; i < n; ++i)
        out = out << 1 | ((in >> (inBits - table[i])) & 1);
    return out;
}

/* S-box i of a six-bit group already put through P, at its place in the
 * 32-bit output: the round's substitution and permutation are eight
 * lookups and their XOR. */
struct SpTables {
    uint32_t t[8][64];
    constexpr SpTables() : t()
    {
        for (unsigned i = 0; i < 8; ++i)
            for (unsigned six = 0; six < 64; ++six) {
                // The outer two bits choose the row, the middle four the column: 011011 is row 1,
                // column 13, which in the first box is 5.
                unsigned row = (six >> 4 & 2) | (six & 1);
                unsigned col = six >> 1 & 0xF;
                // Box 0 fills the top four bits and box 7 the lowest, so the eight results never
                // share a bit.
                uint32_t s = static_cast<uint32_t>(kSbox[i][row * 16 + col]) << (28 - 4 * i);
                // P only moves bits, so applying it to each box's part and XORing gives the same
                // as applying it to the joined word.
                t[i][six] = static_cast<uint32_t>(Permute(s, 32, kP, 32));
            }
    }
};
constexpr SpTables kSp;

// n = 0 is handled apart because shifting a 32-bit value by 32 is undefined.
inline uint32_t Rotl32(uint32_t x, unsigned n) { return n ? (x << n) | (x >> (32 - n)) : x; }

/* E takes group i from bits 4i .. 4i + 5 (counted from 1 at the most
 * significant, bit 0 being bit 32): the top six bits of r rotated left by
 * 4i - 1. */
uint32_t Feistel(uint32_t r, uint64_t roundKey)
{
    uint32_t s = 0;
    for (unsigned i = 0; i < 8; ++i) {
        // For i = 0 the rotation is 31, which puts bit 32 in front of bits 1 to 5; for i = 1 it is
        // 3, giving bits 4 to 9. The round key is consumed from its top six bits (shift 42) down
        // to its lowest (shift 0).
        unsigned six = (Rotl32(r, (4 * i + 31) % 32) >> 26) ^ (static_cast<unsigned>(roundKey >> (42 - 6 * i)) & 0x3F);
        s ^= kSp.t[i][six];
    }
    return s;
}

uint64_t Load64(const uint8_t* p)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

void Store64(uint8_t* p, uint64_t v)
{
    for (unsigned i = 8; i-- > 0;) {
        p[i] = static_cast<uint8_t>(v);
        v >>= 8;
    }
}

/* One block under one schedule; decryption takes the round keys backwards. */
uint64_t DesBlock(const uint64_t* ks, bool decrypt, uint64_t block)
{
    uint64_t x = Permute(block, 64, kIp, 64);
    uint32_t l = static_cast<uint32_t>(x >> 32), r = static_cast<uint32_t>(x);
    for (unsigned i = 0; i < DES_ROUNDS; ++i) {
        // Both old halves are needed, so the new right half waits in t until l has taken r.
        uint32_t t = l ^ Feistel(r, ks[decrypt ? DES_ROUNDS - 1 - i : i]);
        l = r;
        r = t;
    }
    // The halves are joined with r first, undoing the swap of the last round. That is what lets
    // the same loop decrypt when the round keys are reversed.
    return Permute(static_cast<uint64_t>(r) << 32 | l, 64, kFp, 64);
}

/* The schedules of one call: one for DES, three for 3DES. */
struct DesKeys {
    // For plain DES only ks[0] is filled; the other two stay uninitialised, and triple keeps them
    // from being read.
    uint64_t ks[3][DES_ROUNDS];
    bool triple;
};

void MakeKeys(CipherId id, const uint8_t* key, DesKeys* k)
{
    k->triple = id != CIPHER_DES;
    DesRoundKeys(key, k->ks[0]);
    if (k->triple) {
        DesRoundKeys(key + 8, k->ks[1]);
        // Two-key 3DES uses the first key again as the third. The key must therefore hold 8, 16 or
        // 24 bytes according to id; no length is passed to check it.
        DesRoundKeys(id == CIPHER_3DES_3KEY ? key + 16 : key, k->ks[2]);
    }
}

uint64_t Encrypt(const DesKeys& k, uint64_t b)
{
    if (!k.triple)
        return DesBlock(k.ks[0], false, b);
    // Encrypt, decrypt, encrypt: with equal keys the first two steps cancel and the result is that
    // of single DES.
    return DesBlock(k.ks[2], false, DesBlock(k.ks[1], true, DesBlock(k.ks[0], false, b)));
}

uint64_t Decrypt(const DesKeys& k, uint64_t b)
{
    if (!k.triple)
        return DesBlock(k.ks[0], true, b);
    // Undoes Encrypt from the outside in, so the third schedule comes first and each step has the
    // opposite direction.
    return DesBlock(k.ks[0], true, DesBlock(k.ks[1], false, DesBlock(k.ks[2], true, b)));
}

ClErrorCode EcbSingle(const uint8_t* key, uint32_t keyLength, const uint8_t* in, uint32_t length,
                      uint8_t* out, bool decrypt)
{
    if (!key || !in || !out || length == 0)
        return CL_ERR_INVALID_PARAM;
    if (length % DES_BLOCK_SIZE)
        return CL_ERR_BAD_LENGTH;

    // A shorter key is filled up with zero bytes and a longer one is cut, so a 5-byte key is used
    // as those five bytes and three zeros.
    uint8_t k8[DES_KEY_SIZE] = {0};
    DesKeys k;
    memcpy(k8, key, keyLength < DES_KEY_SIZE ? keyLength : DES_KEY_SIZE);
    MakeKeys(CIPHER_DES, k8, &k);
    for (uint32_t off = 0; off < length; off += DES_BLOCK_SIZE) {
        // The block is read in full before it is stored, so out may be the same buffer as in.
        uint64_t b = Load64(in + off);
        Store64(out + off, decrypt ? Decrypt(k, b) : Encrypt(k, b));
    }
    MemWipe(k8, sizeof k8);
    MemWipe(&k, sizeof k);
    return CL_OK;
}
}  // namespace

void DesRoundKeys(const uint8_t* key, uint64_t* roundKeys)
{
    uint64_t cd = Permute(Load64(key), 64, kPc1, 56);
    uint32_t c = static_cast<uint32_t>(cd >> 28) & 0x0FFFFFFF, d = static_cast<uint32_t>(cd) & 0x0FFFFFFF;
    for (unsigned i = 0; i < DES_ROUNDS; ++i) {
        // The rotations build on the previous round's C and D, so the round keys have to be made
        // in order. Each half turns within its own 28 bits; the mask drops the bit that c >> 27
        // brings back at the bottom.
        for (unsigned s = 0; s < kShifts[i]; ++s) {
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        // C goes on top so that it forms bits 1 to 28 of the 56-bit input, as kPc2 counts them.
        roundKeys[i] = Permute(static_cast<uint64_t>(c) << 28 | d, 56, kPc2, 48);
    }
}

ClErrorCode DesEcbEncrypt(const uint8_t* key, uint32_t keyLength, const uint8_t* in,
                          uint32_t length, uint8_t* out)
{
    return EcbSingle(key, keyLength, in, length, out, false);
}

ClErrorCode DesEcbDecrypt(const uint8_t* key, uint32_t keyLength, const uint8_t* in,
                          uint32_t length, uint8_t* out)
{
    return EcbSingle(key, keyLength, in, length, out, true);
}

ClErrorCode DesCrypt(CipherId id, uint32_t mode, uint32_t direction, const uint8_t* key,
                     const uint8_t* iv, const uint8_t* in, uint32_t length, uint8_t* out,
                     uint32_t* outLength)
{
    // Every refusal, a bad length included, gives the same code here, while the ECB helpers report
    // CL_ERR_BAD_LENGTH for a partial block.
    if ((id != CIPHER_DES && id != CIPHER_3DES_2KEY && id != CIPHER_3DES_3KEY) || !key || !in ||
        !out || !outLength || length == 0 || length % DES_BLOCK_SIZE ||
        (mode != CIPHER_MODE_ECB && mode != CIPHER_MODE_CBC) ||
        (direction != CIPHER_ENCRYPT && direction != CIPHER_DECRYPT))
        return CL_ERR_INVALID_PARAM;

    DesKeys k;
    // A null iv starts the chain at zero. The caller's iv is never updated, so to continue a CBC
    // stream the caller passes the last ciphertext block, saved beforehand when decrypting in
    // place.
    uint64_t chain = iv ? Load64(iv) : 0;
    const uint32_t blocks = length / DES_BLOCK_SIZE;
    const bool cbc = mode == CIPHER_MODE_CBC;
    MakeKeys(id, key, &k);

    if (direction == CIPHER_ENCRYPT) {
        // Runs forwards because in CBC each block is mixed with the ciphertext just made.
        for (uint32_t b = 0; b < blocks; ++b) {
            uint64_t x = Load64(in + b * DES_BLOCK_SIZE);
            if (cbc)
                x ^= chain;
            x = Encrypt(k, x);
            Store64(out + b * DES_BLOCK_SIZE, x);
            if (cbc)
                chain = x;
        }
    } else {
        /* Last block first, so that in place the previous input block is
         * still there when it is needed. */
        for (uint32_t b = blocks; b-- > 0;) {
            uint64_t x = Decrypt(k, Load64(in + b * DES_BLOCK_SIZE));
            // With 24 bytes the order is block 2, 1, 0: block 2 is XORed with input block 1, block
            // 1 with block 0, and block 0 with the iv.
            if (cbc)
                x ^= b ? Load64(in + (b - 1) * DES_BLOCK_SIZE) : chain;
            Store64(out + b * DES_BLOCK_SIZE, x);
        }
    }
    *outLength = length;

    MemWipe(&k, sizeof k);
    MemWipe(&chain, sizeof chain);
    return CL_OK;
}

uint32_t BytesToUint32(const uint8_t* bytes, uint32_t length)
{
    if (!bytes)
        return 0;
    uint64_t v = 0;
    for (uint32_t i = 0; i < length; ++i) {
        v = v << 8 | bytes[i];
        // Tested at each byte, not after the loop, so that v << 8 cannot wrap on long input.
        // Leading zeros are harmless: 00 00 01 00 00 gives 65536, but 01 00 00 00 00 gives 0, the
        // same answer as for a null pointer or a true zero.
        if (v > 0xFFFFFFFFu)
            return 0;
    }
    return static_cast<uint32_t>(v);
}
