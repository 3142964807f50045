/*
 * Gathers bytes in the caller's record and runs OpenSSL's block transform as soon as a block's
 * last byte lands, so no full block waits between calls. SHA-1 and SHA-256 share the 32-bit
 * helpers and pass their compression function along; SHA-384 and SHA-512 share the 64-bit helpers
 * and differ only in starting words and digest length. An init or import call must set up the
 * record before bytes are fed. Finishing pads, writes the digest, then wipes the record and starts
 * it again.
 */
#include <string.h>

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "compat/miracl/miracl.h"

/* The compression runs on an OpenSSL context on the stack that carries only
 * the chaining value; the record keeps the count and the block. */
namespace {

void StoreBe32(uint8_t* p, uint32_t v)
{
    // Filled from the last byte backwards: 0x01020304 is stored as 01 02 03 04 whatever the
    // machine's byte order.
    for (int i = 3; i >= 0; i--, v >>= 8)
        p[i] = (uint8_t)v;
}
void StoreBe64(uint8_t* p, uint64_t v)
{
    for (int i = 7; i >= 0; i--, v >>= 8)
        p[i] = (uint8_t)v;
}
uint32_t LoadBe32(const uint8_t* p)
{
    // The casts come before the shifts because a byte is promoted to int, and shifting a byte of
    // 0x80 or more by 24 would reach the sign bit.
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
uint64_t LoadBe64(const uint8_t* p)
{
    return (uint64_t)LoadBe32(p) << 32 | LoadBe32(p + 4);
}

void Sha1Compress(sha* s)
{
    SHA_CTX c;
    c.h0 = s->h[0];
    c.h1 = s->h[1];
    c.h2 = s->h[2];
    c.h3 = s->h[3];
    c.h4 = s->h[4];
    // The transform reads only the chaining words, so the context's other fields can stay unset.
    SHA1_Transform(&c, s->block);
    s->h[0] = c.h0;
    s->h[1] = c.h1;
    s->h[2] = c.h2;
    s->h[3] = c.h3;
    s->h[4] = c.h4;
    OPENSSL_cleanse(&c, sizeof c);
}

void Sha256Compress(sha* s)
{
    SHA256_CTX c;
    memcpy(c.h, s->h, sizeof c.h);
    SHA256_Transform(&c, s->block);
    memcpy(s->h, c.h, sizeof c.h);
    OPENSSL_cleanse(&c, sizeof c);
}

void Sha512Compress(sha512* s)
{
    SHA512_CTX c;
    memcpy(c.h, s->h, sizeof c.h);
    SHA512_Transform(&c, s->block);
    memcpy(s->h, c.h, sizeof c.h);
    OPENSSL_cleanse(&c, sizeof c);
}

/* Byte position in the block of the 32-bit-word family. */
unsigned Pos32(const sha* s)
{
    // The low word is enough, as the position uses only bits 3 to 8 of the length. After 65 bytes
    // it holds 520, and 520 / 8 modulo 64 is 1.
    return (s->length[0] >> 3) & 63;
}
unsigned Pos64(const sha512* s)
{
    return (unsigned)(s->length[0] >> 3) & 127;
}

void Process32(sha* s, int byte, void (*compress)(sha*))
{
    // Read the position before the length grows; afterwards it would already point at the next
    // byte.
    unsigned pos = Pos32(s);
    s->block[pos] = (uint8_t)byte;
    s->length[0] += 8;
    // The length moves in steps of 8, so a low word under 8 after the addition means it wrapped:
    // 0xFFFFFFF8 + 8 gives 0 and carries one.
    if (s->length[0] < 8)
        s->length[1]++;
    if (pos == 63)
        compress(s);
}

void Process64(sha512* s, int byte)
{
    unsigned pos = Pos64(s);
    s->block[pos] = (uint8_t)byte;
    s->length[0] += 8;
    if (s->length[0] < 8)
        s->length[1]++;
    if (pos == 127)
        Sha512Compress(s);
}

/* Padding: 80, zeros, the bit length big-endian in the block's last 8 (16)
 * bytes. */
void Finish32(sha* s, void (*compress)(sha*), unsigned words, uint8_t* digest)
{
    unsigned pos = Pos32(s);
    // The padding is written straight into the block and doesn't pass through Process32, so the
    // length holds message bits only.
    uint32_t lo = s->length[0], hi = s->length[1];
    memset(s->block + pos, 0, 64 - pos);
    s->block[pos] = 0x80;
    // With 55 bytes pending the 0x80 lands at 55 and the length still fits at 56 to 63. With 56
    // the marker takes the length's place, so this block is compressed and the length goes into a
    // further one.
    if (pos >= 56) {
        compress(s);
        memset(s->block, 0, 64);
    }
    StoreBe32(s->block + 56, hi);
    StoreBe32(s->block + 60, lo);
    compress(s);
    for (unsigned i = 0; i < words; i++)
        StoreBe32(digest + 4 * i, s->h[i]);
}

void Finish64(sha512* s, unsigned words, uint8_t* digest)
{
    unsigned pos = Pos64(s);
    uint64_t lo = s->length[0], hi = s->length[1];
    memset(s->block + pos, 0, 128 - pos);
    s->block[pos] = 0x80;
    // The same choice for 128-byte blocks: 111 pending bytes still fit in one block, 112 need a
    // second.
    if (pos >= 112) {
        Sha512Compress(s);
        memset(s->block, 0, 128);
    }
    StoreBe64(s->block + 112, hi);
    StoreBe64(s->block + 120, lo);
    Sha512Compress(s);
    for (unsigned i = 0; i < words; i++)
        StoreBe64(digest + 8 * i, s->h[i]);
}

void Import32(sha* s, const uint8_t* state, unsigned words, uint32_t count)
{
    for (unsigned i = 0; i < words; i++)
        s->h[i] = LoadBe32(state + 4 * i);
    // The bit count is split over two words: 0x20000001 bytes become low 8 and high 1, and
    // Export32 joins them back to the same count.
    s->length[0] = count << 3;
    s->length[1] = count >> 29;
    OPENSSL_cleanse(s->block, sizeof s->block);
}

void Export32(const sha* s, uint8_t* state, unsigned words, uint32_t* count)
{
    for (unsigned i = 0; i < words; i++)
        StoreBe32(state + 4 * i, s->h[i]);
    if (count)
        *count = s->length[0] >> 3 | s->length[1] << 29;
}

}  // namespace

void shs_init(sha* s)
{
    SHA_CTX c;
    SHA1_Init(&c);
    memset(s, 0, sizeof *s);
    s->h[0] = c.h0;
    s->h[1] = c.h1;
    s->h[2] = c.h2;
    s->h[3] = c.h3;
    s->h[4] = c.h4;
}

void shs_process(sha* s, int byte)
{
    Process32(s, byte, Sha1Compress);
}

void shs_hash(sha* s, char digest[20])
{
    Finish32(s, Sha1Compress, 5, (uint8_t*)digest);
    // The record is wiped only after the digest has been written, since it still holds message
    // bytes and the chaining value; shs_init then makes it ready for the next message.
    OPENSSL_cleanse(s, sizeof *s);
    shs_init(s);
}

void shs_export(const sha* s, uint8_t state[20], uint32_t* count)
{
    Export32(s, state, 5, count);
}

void shs_import(sha* s, const uint8_t state[20], uint32_t count)
{
    Import32(s, state, 5, count);
}

void shs256_init(sha256* s)
{
    SHA256_CTX c;
    SHA256_Init(&c);
    memset(s, 0, sizeof *s);
    memcpy(s->h, c.h, sizeof s->h);
}

void shs256_process(sha256* s, int byte)
{
    Process32(s, byte, Sha256Compress);
}

void shs256_hash(sha256* s, char digest[32])
{
    Finish32(s, Sha256Compress, 8, (uint8_t*)digest);
    OPENSSL_cleanse(s, sizeof *s);
    shs256_init(s);
}

void shs256_export(const sha256* s, uint8_t state[32], uint32_t* count)
{
    Export32(s, state, 8, count);
}

void shs256_import(sha256* s, const uint8_t state[32], uint32_t count)
{
    Import32(s, state, 8, count);
}

static void Sha512FamilyInit(sha512* s, int (*init)(SHA512_CTX*))
{
    SHA512_CTX c;
    init(&c);
    memset(s, 0, sizeof *s);
    memcpy(s->h, c.h, sizeof s->h);
}

void shs384_init(sha384* s)
{
    Sha512FamilyInit(s, SHA384_Init);
}

void shs384_process(sha384* s, int byte)
{
    Process64(s, byte);
}

void shs384_hash(sha384* s, char digest[48])
{
    // Six of the eight words make up the 48-byte digest.
    Finish64(s, 6, (uint8_t*)digest);
    OPENSSL_cleanse(s, sizeof *s);
    shs384_init(s);
}

void shs512_init(sha512* s)
{
    Sha512FamilyInit(s, SHA512_Init);
}

void shs512_process(sha512* s, int byte)
{
    Process64(s, byte);
}

void shs512_hash(sha512* s, char digest[64])
{
    Finish64(s, 8, (uint8_t*)digest);
    OPENSSL_cleanse(s, sizeof *s);
    shs512_init(s);
}

void shs512_export(const sha512* s, uint8_t state[64], uint32_t* count)
{
    // All eight words are written, for SHA-384 as well, because its shorter digest isn't enough to
    // continue from.
    for (unsigned i = 0; i < 8; i++)
        StoreBe64(state + 8 * i, s->h[i]);
    if (count)
        *count = (uint32_t)(s->length[0] >> 3);
}

void shs512_import(sha512* s, const uint8_t state[64], uint32_t count)
{
    for (unsigned i = 0; i < 8; i++)
        s->h[i] = LoadBe64(state + 8 * i);
    s->length[0] = (uint64_t)count << 3;
    s->length[1] = 0;
    OPENSSL_cleanse(s->block, sizeof s->block);
}
