/* The library's entropy pool and random bytes.
 *
 * All randomness of the library, and of OpenSSL once LibInit has installed
 * the pool as its random method, comes from one process-wide pool over MD5:
 * a 1023-byte state and a 16-byte chaining digest, bytes added in 16-byte
 * blocks, output made in 8-byte chunks. Each draw of a pool that is not yet
 * ready polls the CryptoAPI generators and a few system values.
 *
 * Entropy is counted in bytes, and the pool is ready once it holds 32. Only
 * what can be trusted counts: the CryptoAPI generators (64 each), a caller's
 * RandSeed, and OpenSSL's seed and add. Clocks, memory status, ids and bytes
 * drawn from the pool itself are mixed in without credit. A draw from a
 * pool that is not ready still writes bytes, but fails: RandBytes answers
 * CL_ERR_RANDOM_FAILED and OpenSSL's draws answer 0. Ready never returns
 * to 0.
 *
 * Every local copy of pool secrets (digests, MD5 contexts, seeds, polled
 * bytes) is wiped before it goes out of scope; a freed pool is wiped. */
#ifndef COMMON_CRYPTO_RAND_POOL_H
#define COMMON_CRYPTO_RAND_POOL_H

#include <stdint.h>
#include <wchar.h>
#include "common/base/error_codes.h"

#define RAND_POOL_STATE_SIZE     1023
#define RAND_POOL_DIGEST_SIZE    16
#define RAND_POOL_ENTROPY_NEEDED 32

typedef struct RandPool {
    uint32_t stateCount;     /* state bytes in use, growing to 1023 */
    uint32_t stateIndex;     /* next position in the state */
    uint8_t state[RAND_POOL_STATE_SIZE + RAND_POOL_DIGEST_SIZE]; /* 0..1022 used */
    uint8_t md[RAND_POOL_DIGEST_SIZE]; /* chaining digest, mixed into everything */
    uint32_t counter0;       /* one per draw */
    uint32_t counter1;       /* one per 16-byte block added */
    int32_t entropy;         /* estimate in bytes; stops counting at 32 */
    uint32_t stirred;        /* whole state stirred while ready */
    uint32_t ready;          /* a poll found the estimate at 32 or more */
    void* lock;              /* CRITICAL_SECTION*, spin count 0x400 */
} RandPool;

/* ---- Library entry points (any thread) ---- */

/* Adds caller bytes with an entropy estimate equal to their length.
 * CL_ERR_INVALID_PARAM for null bytes or length 0; else 0 (also when the
 * pool could not be made: the bytes are then dropped). */
ClErrorCode RandSeed(const void* bytes, uint32_t length);
/* Adds bytes without counting them as entropy (stirring in values an
 * attacker may know or that came from the pool). CL_ERR_INVALID_PARAM for
 * null or length 0; else 0. */
ClErrorCode RandMix(const void* bytes, uint32_t length);
/* Clears the buffer, then fills it from the pool. CL_ERR_INVALID_PARAM for
 * null or length 0; CL_ERR_RANDOM_FAILED when the pool is not ready (the
 * bytes are written all the same) or could not be made. */
ClErrorCode RandBytes(void* buf, uint32_t length);
/* As RandBytes, after mixing in (without credit) a 48-byte seed: tick count,
 * process id and thread id (each big-endian), 4 zero bytes and 32 bytes
 * drawn from the pool. The seed is wiped. */
ClErrorCode RandBytesSeeded(void* buf, uint32_t length);

/* ---- OpenSSL's random method over the process-wide pool ----
 * Each operation gets the pool and holds its lock. Without a pool the adds
 * do nothing and the others answer 0. */
int RandFrontSeed(const void* buf, int num);                 /* estimate = num */
int RandFrontAdd(const void* buf, int num, double entropy);  /* estimate in bytes, 0..num */
int RandFrontBytes(unsigned char* buf, int num);             /* 1 when ready, else 0 */
int RandFrontPrivBytes(unsigned char* buf, int num);         /* the same as bytes */
int RandFrontPseudoBytes(unsigned char* buf, int num);       /* the same as bytes */
int RandFrontStatus(void);                                   /* 1 when ready */
/* The RAND_METHOD of these operations (OpenSSL 3.0's has no private-bytes
 * slot: RAND_priv_bytes reaches the bytes operation). */
struct rand_meth_st;
const struct rand_meth_st* RandFrontMethod(void);

/* The process-wide pool, made unpolled on first use (once, under
 * CRYPTO_THREAD_run_once) and freed at the C run time's exit; null when it
 * could not be made, or after the exit-time free. */
RandPool* RandGetPool(void);

/* ---- Pool functions: unlocked, the caller holds the pool's lock ---- */

/* A cleared pool with its lock; with poll set it polls at once and is ready
 * when that poll brought 32 bytes of entropy. Null when out of memory. */
RandPool* RandPoolNew(int poll);
/* Deletes the lock, wipes and frees the pool, clears *pool. Null-safe. */
void RandPoolFree(RandPool** pool);
/* Mixes length bytes in with an entropy estimate (bytes; counted while the
 * pool holds fewer than 32). Length 0 or less: nothing. Answers 1, or 0 for
 * null arguments with a positive length. */
int RandPoolAdd(RandPool* pool, const void* bytes, int length, int entropy);
int RandPoolSeed(RandPool* pool, const void* bytes, int length); /* estimate = length */
/* 1 when the estimate is at least 32. */
int RandPoolStatus(const RandPool* pool);
/* Writes length bytes; 1 when the pool is ready, else 0. Length 0 or less
 * answers 1 and writes nothing; a null buffer with a positive length 0. */
int RandPoolDraw(RandPool* pool, unsigned char* buf, int length, int pseudo);
int RandPoolBytes(RandPool* pool, unsigned char* buf, int length);       /* pseudo 0 */
int RandPoolPseudoBytes(RandPool* pool, unsigned char* buf, int length); /* pseudo 1 */
/* One poll: both CryptoAPI providers (64 bytes each, estimate 64 when the
 * draw works), the timer, memory status and process id (estimate 0). 1. */
int RandPoll(RandPool* pool);

/* ---- Test seams ---- */

/* The operating-system sources of the poll. A null table or null member
 * restores the real one. Set while no other thread draws. */
typedef struct RandPollSources {
    /* length bytes from a CryptoAPI provider (null name: the type's
     * default; a verify-only context); non-zero when the draw worked. */
    int (*providerRandom)(const wchar_t* provider, uint32_t providerType,
                          uint8_t* out, uint32_t length);
    /* The high-resolution performance counter; non-zero when it worked. */
    int (*performanceCounter)(uint64_t* value);
    uint32_t (*tickCount)(void);
    /* Writes the MEMORYSTATUS record (size bytes) into out. */
    void (*memoryStatus)(void* out, uint32_t size);
    uint32_t (*processId)(void);
} RandPollSources;
void RandSetPollSources(const RandPollSources* sources);

/* A copy of the process-wide pool's counters and flags, taken under its
 * lock. CL_ERR_INVALID_PARAM for null; CL_ERR_RANDOM_FAILED without a pool. */
typedef struct RandPoolCounters {
    uint32_t stateCount;
    uint32_t stateIndex;
    uint32_t counter0;
    uint32_t counter1;
    int32_t entropy;
    uint32_t stirred;
    uint32_t ready;
} RandPoolCounters;
ClErrorCode RandPoolSnapshot(RandPoolCounters* out);

/* Tests only, with no other thread drawing: replaces the process-wide pool
 * by a new unpolled one and forgets a failed performance counter.
 * CL_ERR_NO_MEMORY when the new pool cannot be made (there is then none). */
ClErrorCode RandTestResetPool(void);

#endif
