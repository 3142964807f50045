/* The big-number and elliptic-curve layer the earlier library's arithmetic
 * is written against: one process-wide instance, signed big numbers, the
 * random draws, primes, modular arithmetic, byte conversion, and points of
 * one current curve over a prime field. Built on OpenSSL's BN and EC.
 *
 * Numbers hold at most the instance's capacity (digits x bytes per digit as
 * given to mirsys); a result that would not fit is an error.
 *
 * Errors never end the process: the first failure (no memory, a number
 * that does not fit, a division by zero, a null argument, a call without an
 * instance) is recorded in the instance and kept until mr_clear_error, and
 * the failed call leaves its outputs in an unspecified but valid state, so a
 * caller runs its steps and then answers mr_error().
 *
 * Private exponents and scalars are handled in constant time: powmod with
 * an odd modulus, the inverse of xgcd, and ecurve_mult on a curve that
 * OpenSSL knows by name (its order then known). Another curve falls back to
 * OpenSSL's variable-time multiplication.
 *
 * Not thread-safe: one instance for the process, and the earlier library
 * serialises every use of it under its crypto mutex. */
#ifndef COMPAT_MIRACL_MIRACL_H
#define COMPAT_MIRACL_MIRACL_H

#include <stdint.h>

#include <openssl/aes.h>

#include "common/base/error_codes.h"

typedef struct bigtype* big;
typedef struct epoint epoint;

/* The instance. Callers may set IOBASE (kept for text conversion; the layer
 * itself reads and writes bytes only). */
typedef struct miracl {
    int IOBASE;
    int digits;       /* capacity in digits, as given to mirsys */
    int base;         /* digit base, as given to mirsys */
    struct MrState* state;
} miracl;

#define MR_PROJECTIVE 1   /* curve coordinates (the layer always works projectively) */
#define MR_AFFINE     0

/* Creates the instance for numbers of digits digits in the given base
 * (2 to 256). The existing instance when there is one; null (nothing
 * created) for bad arguments or when memory runs out. */
miracl* mirsys(int digits, int base);
/* Ends the instance and its curve. Numbers and points made under it stay
 * valid to free with mirkill/epoint_free. Nothing without an instance. */
void mirexit(void);
/* The instance, or null. */
miracl* get_mip(void);

/* The first recorded failure (a ClErrorCode: CL_ERR_NO_MEMORY for memory,
 * CL_ERR_FAILED for everything else; CL_ERR_NOT_INITIALIZED without an
 * instance; CL_ERR_RANDOM_FAILED when the generator failed), or 0. */
ClErrorCode mr_error(void);
void mr_clear_error(void);

/* Numbers. mirvar answers null (and records the failure) without an
 * instance or memory. mirkill wipes and frees; null does nothing. */
big mirvar(int initial);
void mirkill(big x);

void zero(big x);
void convert(int n, big x);             /* x = n */
void copy(big x, big y);                /* y = x */
void negify(big x, big y);              /* y = -x */
int exsign(big x);                      /* -1 for a negative x, else 1 */
int size(big x);                        /* x as an int, clamped to +-0x7FFFFFFF */
int mr_compare(big x, big y);           /* -1, 0, 1 */
int logb2(big x);                       /* bits of |x|; 0 for 0 */

void add(big x, big y, big z);          /* z = x + y */
void subtract(big x, big y, big z);     /* z = x - y */
void incr(big x, int n, big z);         /* z = x + n */
void decr(big x, int n, big z);         /* z = x - n */
void multiply(big x, big y, big z);     /* z = x * y */
/* z = x / y (towards zero) and x = x mod y (the sign of x); when x and z
 * are the same number only the quotient is kept. */
void divide(big x, big y, big z);
int remain(big x, int n);               /* x mod n (the sign of x) */
/* q = (x * y + z) / w and r = the remainder; when q and w are the same
 * number the quotient is not kept, when q and r are the same only the
 * quotient is. */
void mad(big x, big y, big z, big w, big q, big r);
/* w = x^y mod n, for y >= 0 and n > 0 (0 <= w < n). */
void powmod(big x, big y, big n, big w);
/* z = gcd(x, y) for y > 0; when it is 1, xd = x^-1 mod y (0 <= xd < y)
 * and yd = (1 - xd * x) / y; otherwise xd and yd are 0. Any outputs may be
 * the same number: z is written first, then yd (not when it is xd), then
 * xd. Answers z as an int (size). */
int xgcd(big x, big y, big xd, big yd, big z);

/* x = the len big-endian bytes at ptr. */
void bytes_to_big(int len, const char* ptr, big x);
/* Writes |x| big-endian: with justify, right-aligned in exactly max bytes
 * (zeros in front); else in as few bytes as it needs. max 0 means no limit.
 * Answers the bytes written; 0 and a recorded failure when it does not fit. */
int big_to_bytes(int max, big x, char* ptr, int justify);

/* Draws, all from the system's generator (or the source set below); never a
 * function of a seed. irand is accepted for callers that seed before a
 * draw, and changes nothing. */
void irand(uint32_t seed);
int brand(void);                        /* 0 to 0x7FFFFFFF */
void bigrand(big w, big x);             /* 0 <= x < w, uniform; w > 0 */
void bigdig(int n, int b, big x);       /* n digits in base b, the top one non-zero */

/* x = the smallest prime above w (w >= 0); 1, or 0 on failure. */
int nxprime(big w, big x);

/* The current curve y^2 = x^3 + a x + b over the prime p (type: MR_PROJECTIVE
 * or MR_AFFINE, both accepted). Points made afterwards belong to it. 1, or 0
 * (recorded) when it is not a valid curve. */
int ecurve_init(big a, big b, big p, int type);

/* A point of the current curve, at infinity; null (recorded) without a
 * curve or memory. epoint_free: null does nothing. */
epoint* epoint_init(void);
void epoint_free(epoint* p);
/* p = (x, y) when it lies on the curve; y null: the point with abscissa x
 * whose y has lowest bit cb; x and y null: infinity. 1, or 0 with p at
 * infinity when there is no such point. */
int epoint_set(big x, big y, int cb, epoint* p);
/* x and y (either may be null) of p in affine form; answers the lowest bit
 * of y. Infinity gives 0 and 0. */
int epoint_get(epoint* p, big x, big y);
int epoint_norm(epoint* p);             /* makes the coordinates affine; 1 */
int epoint_x(big x);                    /* 1 when x is the abscissa of a curve point */
int point_at_infinity(epoint* p);       /* 1 for infinity (and for null) */
void ecurve_add(epoint* p, epoint* pa); /* pa = pa + p */
void ecurve_sub(epoint* p, epoint* pa); /* pa = pa - p */
void ecurve_mult(big e, epoint* pa, epoint* pt); /* pt = e * pa */

/* num x size zeroed bytes (a valid block for 0), or null (recorded).
 * mr_free wipes nothing: callers wipe secrets first. Null does nothing. */
void* mr_alloc(int num, int size);
void mr_free(void* block);

/* Where the draws come from: a function that fills a buffer and answers 0.
 * Null restores the system's generator. */
typedef ClErrorCode (*MrRandomSource)(void* buffer, uint32_t length);
void mr_set_random_source(MrRandomSource source);

/* Test seam: the layer's own allocations (mirvar, epoint_init, mr_alloc)
 * succeed count more times, then fail once; a negative count (the default)
 * never fails. */
void mr_fail_allocation_after(int count);

/* SHA-1, SHA-256 (one record type), SHA-384 and SHA-512 (another), fed one
 * byte at a time, over OpenSSL's SHA block functions. length counts the bits
 * fed (low word first); the position in the current block follows from it.
 * The finishing call writes the digest and starts the record afresh. No
 * shared state: these calls need no instance and take no lock. */
typedef struct sha {
    uint32_t length[2];
    uint32_t h[8];          /* SHA-1 uses h[0..4] */
    uint8_t block[64];
} sha;
typedef sha sha256;
typedef struct sha512 {
    uint64_t length[2];
    uint64_t h[8];
    uint8_t block[128];
} sha512;
typedef sha512 sha384;

void shs_init(sha* s);
void shs_process(sha* s, int byte);
void shs_hash(sha* s, char digest[20]);
void shs256_init(sha256* s);
void shs256_process(sha256* s, int byte);
void shs256_hash(sha256* s, char digest[32]);
void shs384_init(sha384* s);
void shs384_process(sha384* s, int byte);
void shs384_hash(sha384* s, char digest[48]);
void shs512_init(sha512* s);
void shs512_process(sha512* s, int byte);
void shs512_hash(sha512* s, char digest[64]);

/* The chaining value (big-endian words: 5 x 32 bits for SHA-1, 8 x 32 for
 * SHA-256, all 8 x 64 for SHA-384 and SHA-512) and the bytes fed, modulo
 * 2^32. Export only reads the record. Import loads the words, sets the length
 * to 8 x count bits and clears the block: a count off a block boundary leaves
 * the position at its remainder with zero bytes before it. */
void shs_export(const sha* s, uint8_t state[20], uint32_t* count);
void shs_import(sha* s, const uint8_t state[20], uint32_t count);
void shs256_export(const sha256* s, uint8_t state[32], uint32_t* count);
void shs256_import(sha256* s, const uint8_t state[32], uint32_t count);
void shs512_export(const sha512* s, uint8_t state[64], uint32_t* count);  /* SHA-384 too */
void shs512_import(sha512* s, const uint8_t state[64], uint32_t count);   /* SHA-384 too */

/* AES over OpenSSL's AES key setup and block functions: one record per key,
 * ECB or CBC, one 16-byte block at a time in place. CBC chains from the IV
 * given to aes_init (zeros when null). aes_end wipes the whole record. No
 * shared state. */
#define MR_ECB 0
#define MR_CBC 1
typedef struct aes {
    int mode;
    int nk;                 /* key bytes: 16, 24 or 32 */
    uint8_t chain[16];
    AES_KEY encryptKey;
    AES_KEY decryptKey;
} aes;

/* 1, or 0 (the record wiped) for a null record or key, a mode other than
 * MR_ECB or MR_CBC, or nk other than 16, 24, 32. */
int aes_init(aes* a, int mode, int nk, const char* key, const char* iv);
void aes_encrypt(aes* a, char* block);
void aes_decrypt(aes* a, char* block);
void aes_end(aes* a);

#endif
