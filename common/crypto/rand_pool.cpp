/*
 * Keeps one process-wide random pool, a ring of state bytes mixed through MD5, and serves it both
 * to the library and to OpenSSL as a RAND_METHOD. Requests pass through FrontAdd or FrontDraw,
 * which fetch the pool, hold its lock and call RandPoolAdd or RandPoolDraw. The RandPool functions
 * take no lock themselves, so a caller must hold it or own the pool alone. The pool is created
 * empty on first use and detached at exit; a draw polls the system's sources until enough entropy
 * is credited. Added data counts towards that only as far as its caller gives credit.
 */
#include "common/crypto/rand_pool.h"

#include <windows.h>
#include <wincrypt.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <openssl/crypto.h>
#include <openssl/md5.h>
#include <openssl/rand.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/base/os_process.h"

namespace {

constexpr uint32_t kStateSize = RAND_POOL_STATE_SIZE;
constexpr uint32_t kDigestSize = RAND_POOL_DIGEST_SIZE;
// The other half of each digest goes back into the state, so output bytes are not the bytes that
// are stored.
constexpr uint32_t kChunk = RAND_POOL_DIGEST_SIZE / 2;  /* output bytes per digest */
constexpr uint32_t kMaxPart = 0x7FFFFFFFu;              /* what fits OpenSSL's int */
constexpr uint32_t kPollBytes = 64;

/* Stirring input; only its first 16 bytes are used. Any fixed value does:
 * stirring only makes every state byte depend on what was added before. */
const uint8_t kStir[20] = {0x51, 0x76, 0x43, 0x6f, 0x6d, 0x6d, 0x6f, 0x6e, 0x20, 0x70,
                           0x6f, 0x6f, 0x6c, 0x20, 0x73, 0x74, 0x69, 0x72, 0x00, 0x00};

const wchar_t kIntelProvider[] = L"Intel Hardware Cryptographic Service Provider";

// Low byte first whatever the host: c0 = 1 and c1 = 0x0203 give 01 00 00 00 03 02 00 00.
void PutCounters(uint8_t out[8], uint32_t c0, uint32_t c1)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(c0 >> (8 * i));
        out[4 + i] = static_cast<uint8_t>(c1 >> (8 * i));
    }
}

void PutBigEndian32(uint8_t* out, uint32_t v)
{
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

/* ---- the real poll sources */

int RealProviderRandom(const wchar_t* provider, uint32_t type, uint8_t* out, uint32_t length)
{
    HCRYPTPROV prov = 0;
    // A verify context needs no stored key container, and the silent flag rules out any dialog. A
    // provider that is not installed fails here, which the poll treats as a source without bytes.
    if (!CryptAcquireContextW(&prov, nullptr, provider, type, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        return 0;
    BOOL ok = CryptGenRandom(prov, length, out);
    CryptReleaseContext(prov, 0);
    return ok ? 1 : 0;
}

int RealPerformanceCounter(uint64_t* value)
{
    LARGE_INTEGER li;
    if (!QueryPerformanceCounter(&li))
        return 0;
    *value = static_cast<uint64_t>(li.QuadPart);
    return 1;
}

uint32_t RealTickCount() { return GetTickCount(); }

void RealMemoryStatus(void* out, uint32_t size)
{
    MEMORYSTATUS ms;
    memset(&ms, 0, sizeof ms);
    ms.dwLength = sizeof ms;
    GlobalMemoryStatus(&ms);
    // Copies no more than the smaller of the two sizes; bytes of out beyond the structure keep
    // what the caller put there.
    memcpy(out, &ms, size < sizeof ms ? size : sizeof ms);
}

uint32_t RealProcessId() { return GetCurrentProcessId(); }

const RandPollSources kRealSources = {RealProviderRandom, RealPerformanceCounter, RealTickCount,
                                      RealMemoryStatus, RealProcessId};
// Read by polls without a lock of its own, so it should be exchanged only while no other thread
// polls.
RandPollSources g_sources = kRealSources;

/* Cleared at the performance counter's first failure; the tick count
 * stands in from then on. */
volatile LONG g_perfCounterWorks = 1;

RandPool* volatile g_pool;
CRYPTO_ONCE g_poolOnce = CRYPTO_ONCE_STATIC_INIT;

void Lock(RandPool* pool) { EnterCriticalSection(static_cast<CRITICAL_SECTION*>(pool->lock)); }
void Unlock(RandPool* pool) { LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(pool->lock)); }

void RandPoolAtExit()
{
    /* Detach first, so that later operations find no pool, then wait for
     * one that already holds the lock. */
    RandPool* pool = static_cast<RandPool*>(
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_pool), nullptr));
    if (!pool)
        return;
    Lock(pool);
    Unlock(pool);
    RandPoolFree(&pool);
}

void RandPoolInitOnce()
{
    // Not polled here; the first draw does that. A failed creation is not repeated, since the
    // once-flag is spent: RandGetPool then returns null until RandTestResetPool makes a pool.
    g_pool = RandPoolNew(0);
    atexit(RandPoolAtExit);
}

void RandPollTimer(RandPool* pool)
{
    uint64_t counter = 0;
    // Either value stirs the pool without credit, as time can be guessed.
    if (g_perfCounterWorks && g_sources.performanceCounter(&counter)) {
        RandPoolAdd(pool, &counter, sizeof counter, 0);
        return;
    }
    g_perfCounterWorks = 0;
    uint32_t tick = g_sources.tickCount();
    RandPoolAdd(pool, &tick, sizeof tick, 0);
}

/* OpenSSL's estimate (bytes, a double) as whole bytes, never more than the
 * bytes given nor below 0. */
int EstimateBytes(double entropy, int num)
{
    // Written as a negated comparison so that a NaN also gives 0. For num 8, an estimate of 3.7
    // gives 3 and one of 20.0 gives 8; the cast is reached only by values that fit an int.
    if (!(entropy > 0.0) || num <= 0)
        return 0;
    if (entropy >= static_cast<double>(num))
        return num;
    return static_cast<int>(entropy);
}

int FrontAdd(const void* buf, int num, int entropy)
{
    RandPool* pool = RandGetPool();
    if (!pool)
        return 0;
    // The lock lives inside the pool, so the null test has to come first. It is held for the whole
    // operation, which keeps reserving a state range and mixing it together.
    Lock(pool);
    int r = RandPoolAdd(pool, buf, num, entropy);
    Unlock(pool);
    return r;
}

int FrontDraw(unsigned char* buf, int num, int pseudo)
{
    RandPool* pool = RandGetPool();
    if (!pool)
        return 0;
    Lock(pool);
    int r = RandPoolDraw(pool, buf, num, pseudo);
    Unlock(pool);
    return r;
}

/* Adds in parts that fit OpenSSL's int, with or without credit. */
void AddParts(const void* bytes, uint32_t length, bool credit)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // A length of 0x80000000 is added as 0x7FFFFFFF bytes and then 1 byte, each part with its own
    // credit.
    while (length > 0) {
        uint32_t part = length < kMaxPart ? length : kMaxPart;
        FrontAdd(p, static_cast<int>(part), credit ? static_cast<int>(part) : 0);
        p += part;
        length -= part;
    }
}

// The null entry is the clean-up hook; the pool is released by RandPoolAtExit instead.
const RAND_METHOD kFrontMethod = {
    RandFrontSeed, RandFrontBytes, nullptr, RandFrontAdd, RandFrontPseudoBytes, RandFrontStatus,
};

}  // namespace

/* ---- library entry points */

ClErrorCode RandSeed(const void* bytes, uint32_t length)
{
    if (!bytes || length == 0)
        return CL_ERR_INVALID_PARAM;
    AddParts(bytes, length, true);
    return CL_OK;
}

ClErrorCode RandMix(const void* bytes, uint32_t length)
{
    if (!bytes || length == 0)
        return CL_ERR_INVALID_PARAM;
    AddParts(bytes, length, false);
    return CL_OK;
}

ClErrorCode RandBytes(void* buf, uint32_t length)
{
    if (!buf || length == 0)
        return CL_ERR_INVALID_PARAM;
    // Without a pool nothing is written, and the caller then finds zeros rather than old contents.
    // A pool short of entropy does fill the buffer, yet the result is still CL_ERR_RANDOM_FAILED.
    memset(buf, 0, length);
    bool ok = true;
    unsigned char* p = static_cast<unsigned char*>(buf);
    while (length > 0) {
        uint32_t part = length < kMaxPart ? length : kMaxPart;
        // One failed part decides the result, but the loop goes on so that the remaining parts are
        // drawn as well.
        if (RandFrontBytes(p, static_cast<int>(part)) != 1)
            ok = false;
        p += part;
        length -= part;
    }
    return ok ? CL_OK : CL_ERR_RANDOM_FAILED;
}

ClErrorCode RandBytesSeeded(void* buf, uint32_t length)
{
    if (!buf || length == 0)
        return CL_ERR_INVALID_PARAM;
    /* Clock, ids and the pool's own output are known to or derived from
     * what an observer can know: they stir the pool but earn no credit. */
    uint8_t seed[48];
    // Layout: tick count at 0, process id at 4, thread id at 8, zeros at 12, then 32 bytes of pool
    // output from 16.
    memset(seed, 0, sizeof seed);
    PutBigEndian32(seed, GetTickCount());
    PutBigEndian32(seed + 4, GetCurrentProcessId());
    PutBigEndian32(seed + 8, static_cast<uint32_t>(OsGetThreadId()));
    // The result can be ignored: the bytes earn no credit, and the final RandBytes reports a pool
    // that is not ready.
    RandFrontBytes(seed + 16, 32);
    RandMix(seed, sizeof seed);
    MemWipe(seed, sizeof seed);
    return RandBytes(buf, length);
}

/* ---- OpenSSL's random method */

int RandFrontSeed(const void* buf, int num) { return FrontAdd(buf, num, num); }
int RandFrontAdd(const void* buf, int num, double entropy)
{
    return FrontAdd(buf, num, EstimateBytes(entropy, num));
}
int RandFrontBytes(unsigned char* buf, int num) { return FrontDraw(buf, num, 0); }
int RandFrontPrivBytes(unsigned char* buf, int num) { return FrontDraw(buf, num, 0); }
int RandFrontPseudoBytes(unsigned char* buf, int num) { return FrontDraw(buf, num, 1); }

// Reports the credit as it stands and does not poll, so a new pool that nobody seeded answers 0
// until a draw has polled.
int RandFrontStatus(void)
{
    RandPool* pool = RandGetPool();
    if (!pool)
        return 0;
    Lock(pool);
    int r = RandPoolStatus(pool);
    Unlock(pool);
    return r;
}

const struct rand_meth_st* RandFrontMethod(void) { return &kFrontMethod; }

// Callers must come through here rather than read g_pool, as this is what creates it. Null means
// that creation failed or that the exit handler has detached the pool.
RandPool* RandGetPool(void)
{
    if (!CRYPTO_THREAD_run_once(&g_poolOnce, RandPoolInitOnce))
        return nullptr;
    return g_pool;
}

/* ---- pool functions */

RandPool* RandPoolNew(int poll)
{
    RandPool* pool = nullptr;
    CRITICAL_SECTION* cs = nullptr;
    if (MemAlloc(&pool, nullptr, sizeof *pool) != CL_OK)
        return nullptr;
    // When the critical section cannot be initialised there is nothing to delete, only the two
    // allocations to give back.
    if (MemAlloc(&cs, nullptr, sizeof *cs) != CL_OK ||
        !InitializeCriticalSectionAndSpinCount(cs, 0x400)) {
        MemFree(&cs);
        MemFree(&pool);
        return nullptr;
    }
    pool->lock = cs;
    if (poll) {
        // No lock is needed: nobody else knows this pool yet.
        RandPoll(pool);
        pool->ready = RandPoolStatus(pool) ? 1u : 0u;  /* only a poll that found entropy */
    }
    return pool;
}

// No thread may hold or await the lock at this point, because it is deleted first. The pool is
// wiped because its contents determine later output.
void RandPoolFree(RandPool** pool)
{
    if (!pool || !*pool)
        return;
    CRITICAL_SECTION* cs = static_cast<CRITICAL_SECTION*>((*pool)->lock);
    if (cs) {
        DeleteCriticalSection(cs);
        MemFree(&cs);
    }
    MemWipe(*pool, sizeof **pool);
    MemFree(pool);
}

int RandPoolAdd(RandPool* pool, const void* bytes, int length, int entropy)
{
    // An empty add succeeds even with null pointers, as this test comes before theirs.
    if (length <= 0)
        return 1;
    if (!pool || !bytes)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    const uint32_t num = static_cast<uint32_t>(length);
    uint32_t pos = pool->stateIndex;
    const uint32_t c0 = pool->counter0;
    uint32_t c1 = pool->counter1;
    uint8_t md[kDigestSize];
    uint8_t counters[8];
    MD5_CTX ctx;
    memcpy(md, pool->md, sizeof md);

    /* Reserve the state range before mixing (num < 2^31, index < 1023: no
     * overflow). */
    pool->stateIndex += num;
    // From index 1020, 20 bytes lead to 1040, which wraps to 17 and marks the ring as full. Before
    // the first wrap stateCount is the highest index reached.
    if (pool->stateIndex >= kStateSize) {
        pool->stateIndex %= kStateSize;
        pool->stateCount = kStateSize;
    } else if (pool->stateCount < kStateSize && pool->stateIndex > pool->stateCount) {
        pool->stateCount = pool->stateIndex;
    }
    // One step for each digest block, a partial one included: 20 bytes make 2. The local c1 passes
    // through the same numbers in the loop.
    pool->counter1 += num / kDigestSize + (num % kDigestSize != 0 ? 1 : 0);

    // Each digest covers the previous digest, the old state bytes, the input and the counters, and
    // is then XORed into those state bytes. Every block thus depends on all blocks before it, and
    // what the state held is mixed in rather than replaced.
    for (uint32_t done = 0; done < num; done += kDigestSize) {
        const uint32_t j = num - done < kDigestSize ? num - done : kDigestSize;
        MD5_Init(&ctx);
        MD5_Update(&ctx, md, sizeof md);
        // A block that crosses the end of the ring is hashed in two pieces: at 1020 with 16 bytes,
        // 3 from the end and 13 from the start.
        if (pos + j > kStateSize) {
            MD5_Update(&ctx, pool->state + pos, kStateSize - pos);
            MD5_Update(&ctx, pool->state, j - (kStateSize - pos));
        } else {
            MD5_Update(&ctx, pool->state + pos, j);
        }
        MD5_Update(&ctx, in + done, j);
        PutCounters(counters, c0, c1);
        MD5_Update(&ctx, counters, sizeof counters);
        MD5_Final(md, &ctx);
        ++c1;
        for (uint32_t k = 0; k < j; ++k) {
            pool->state[pos++] ^= md[k];
            if (pos >= kStateSize)
                pos = 0;
        }
    }
    // XORed, not assigned, so that an add keeps the influence of what pool->md held before.
    for (uint32_t k = 0; k < kDigestSize; ++k)
        pool->md[k] ^= md[k];

    // Credit stops growing once the threshold is reached, and negative credit is ignored. The sum
    // is taken in 64 bits and capped, since two large int values would overflow.
    if (pool->entropy < RAND_POOL_ENTROPY_NEEDED && entropy > 0) {
        int64_t sum = static_cast<int64_t>(pool->entropy) + entropy;
        pool->entropy = sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(sum);
    }
    MemWipe(md, sizeof md);
    MemWipe(counters, sizeof counters);
    MemWipe(&ctx, sizeof ctx);
    return 1;
}

int RandPoolSeed(RandPool* pool, const void* bytes, int length)
{
    return RandPoolAdd(pool, bytes, length, length);
}

int RandPoolStatus(const RandPool* pool)
{
    return pool && pool->entropy >= RAND_POOL_ENTROPY_NEEDED ? 1 : 0;
}

int RandPoolDraw(RandPool* pool, unsigned char* buf, int length, int pseudo)
{
    (void)pseudo; /* pseudo-random bytes are made exactly as the others */
    uint8_t first[16];
    const uint32_t pid = GetCurrentProcessId();
    const uint32_t now = static_cast<uint32_t>(time(nullptr));
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // These 16 bytes enter the first digest only. They let two processes with equal pool contents
    // produce different output.
    memcpy(first, &pid, 4);
    memcpy(first + 4, &now, 4);
    memcpy(first + 8, &ft, 8);
    if (length <= 0)
        return 1;
    if (!pool || !buf)
        return 0;

    const uint32_t num = static_cast<uint32_t>(length);
    // State is used up in whole chunks: 20 bytes of output reserve 24.
    const uint32_t reserved = (num + kChunk - 1) / kChunk * kChunk;  /* < 2^31 + 8 */
    // Once set, ready stays set and no later draw polls. Until then every draw polls again.
    if (!pool->ready) {
        RandPoll(pool);
        pool->ready = RandPoolStatus(pool) ? 1u : 0u;
    }
    const int ok = pool->ready ? 1 : 0;
    // Only a pool that is not ready pays for its output, down to 0 at the lowest; a ready one is
    // not charged.
    if (!ok) {
        int64_t left = static_cast<int64_t>(pool->entropy) - num;
        pool->entropy = left < 0 ? 0 : static_cast<int32_t>(left);
    }
    // (1023 + 1) / 16 = 64 rounds of 16 bytes go once round the whole ring, so stateCount is full
    // before it serves as the wrap limit below. An unready pool is not marked and is stirred again
    // at the next draw.
    if (!pool->stirred) {
        for (uint32_t i = 0; i < (kStateSize + 1) / kDigestSize; ++i)
            RandPoolAdd(pool, kStir, kDigestSize, 0);
        if (ok)
            pool->stirred = 1;
    }

    // Taken after the poll and the stirring, both of which move the index and counter1.
    uint32_t pos = pool->stateIndex;
    const uint32_t count = pool->stateCount;  /* 1023 once stirred */
    const uint32_t c0 = pool->counter0, c1 = pool->counter1;
    uint8_t md[kDigestSize];
    uint8_t counters[8];
    MD5_CTX ctx;
    memcpy(md, pool->md, sizeof md);
    pool->stateIndex += reserved;
    if (pool->stateIndex > count)
        pool->stateIndex %= count;
    // Counts draws. The digests use the value from before the step, the same for all blocks of
    // this draw.
    pool->counter0 += 1;
    PutCounters(counters, c0, c1);

    for (uint32_t done = 0; done < num; done += kChunk) {
        const uint32_t j = num - done < kChunk ? num - done : kChunk;
        MD5_Init(&ctx);
        if (done == 0)
            MD5_Update(&ctx, first, sizeof first);
        MD5_Update(&ctx, md, sizeof md);
        MD5_Update(&ctx, counters, sizeof counters);
        // Hashes a full chunk even when less output is wanted. At 1020 that is 3 bytes from the
        // end and 5 from the start.
        if (pos + kChunk > count) {
            MD5_Update(&ctx, pool->state + pos, count - pos);
            MD5_Update(&ctx, pool->state, kChunk - (count - pos));
        } else {
            MD5_Update(&ctx, pool->state + pos, kChunk);
        }
        MD5_Final(md, &ctx);
        // The first half of the digest changes the state and the second half is output. In a last
        // chunk of 4 bytes all 8 state bytes still change, but only 4 are handed out.
        for (uint32_t i = 0; i < kChunk; ++i) {
            pool->state[pos++] ^= md[i];
            if (pos >= count)
                pos = 0;
            if (i < j)
                buf[done + i] = md[kChunk + i];
        }
    }

    // Folds the last digest into pool->md, so the next draw starts from a different value even if
    // nothing is added in between.
    MD5_Init(&ctx);
    MD5_Update(&ctx, counters, sizeof counters);
    MD5_Update(&ctx, md, sizeof md);
    MD5_Update(&ctx, pool->md, sizeof pool->md);
    MD5_Final(pool->md, &ctx);

    MemWipe(md, sizeof md);
    MemWipe(counters, sizeof counters);
    MemWipe(first, sizeof first);
    MemWipe(&ctx, sizeof ctx);
    // 0 means too little entropy, not an empty buffer: the bytes have been written either way.
    return ok;
}

int RandPoolBytes(RandPool* pool, unsigned char* buf, int length)
{
    return RandPoolDraw(pool, buf, length, 0);
}

int RandPoolPseudoBytes(RandPool* pool, unsigned char* buf, int length)
{
    return RandPoolDraw(pool, buf, length, 1);
}

// Returns 1 whatever the sources gave; RandPoolStatus tells whether enough credit was found. The
// pool must be locked or not yet shared.
int RandPoll(RandPool* pool)
{
    uint8_t buf[kPollBytes];
    /* The two generators are the only sources that earn credit. */
    if (g_sources.providerRandom(nullptr, PROV_RSA_FULL, buf, sizeof buf))
        RandPoolAdd(pool, buf, sizeof buf, sizeof buf);
    // Clears the first generator's bytes before the buffer is handed to the second one, which may
    // fail and leave it as it is.
    MemWipe(buf, sizeof buf);
    if (g_sources.providerRandom(kIntelProvider, PROV_INTEL_SEC, buf, sizeof buf))
        RandPoolAdd(pool, buf, sizeof buf, sizeof buf);
    MemWipe(buf, sizeof buf);

    RandPollTimer(pool);
    MEMORYSTATUS ms;
    // The whole structure is hashed, so it is cleared in case the source fills only part of it.
    memset(&ms, 0, sizeof ms);
    g_sources.memoryStatus(&ms, sizeof ms);
    RandPoolAdd(pool, &ms, sizeof ms, 0);
    uint32_t pid = g_sources.processId();
    RandPoolAdd(pool, &pid, sizeof pid, 0);
    return 1;
}

/* ---- test seams */

void RandSetPollSources(const RandPollSources* sources)
{
    // Starts from the real sources each time: null restores them all, and a structure with some
    // members null replaces just the others. Earlier replacements do not carry over.
    RandPollSources s = kRealSources;
    if (sources) {
        if (sources->providerRandom) s.providerRandom = sources->providerRandom;
        if (sources->performanceCounter) s.performanceCounter = sources->performanceCounter;
        if (sources->tickCount) s.tickCount = sources->tickCount;
        if (sources->memoryStatus) s.memoryStatus = sources->memoryStatus;
        if (sources->processId) s.processId = sources->processId;
    }
    g_sources = s;
}

ClErrorCode RandPoolSnapshot(RandPoolCounters* out)
{
    if (!out)
        return CL_ERR_INVALID_PARAM;
    RandPool* pool = RandGetPool();
    if (!pool)
        return CL_ERR_RANDOM_FAILED;
    // All values are copied under one lock, so they belong to the same moment. Asking for them
    // creates the pool if there is none yet, but does not poll.
    Lock(pool);
    out->stateCount = pool->stateCount;
    out->stateIndex = pool->stateIndex;
    out->counter0 = pool->counter0;
    out->counter1 = pool->counter1;
    out->entropy = pool->entropy;
    out->stirred = pool->stirred;
    out->ready = pool->ready;
    Unlock(pool);
    return CL_OK;
}

ClErrorCode RandTestResetPool(void)
{
    RandGetPool();  /* the once-only creation must not replace ours later */
    // The new pool is in place before the old one is freed. No other thread may be using the old
    // one, since its lock goes with it.
    RandPool* old = g_pool;
    g_pool = RandPoolNew(0);
    RandPoolFree(&old);
    // Gives the performance counter another chance after a test in which it failed.
    g_perfCounterWorks = 1;
    return g_pool ? CL_OK : CL_ERR_NO_MEMORY;
}
