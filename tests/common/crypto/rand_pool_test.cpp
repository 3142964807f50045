// test-prefixes: win64 win32
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/md5.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/base/bytes.h"
#include "common/base/lifecycle.h"
#include "common/base/padding.h"
#include "common/crypto/rand_pool.h"

namespace {

const wchar_t kIntel[] = L"Intel Hardware Cryptographic Service Provider";

int NoProvider(const wchar_t*, uint32_t, uint8_t*, uint32_t) { return 0; }

// Serves just the request with both the Intel name and type. The default provider is asked for
// with a null name, so that is tested before wcscmp may read it.
int OnlyIntel(const wchar_t* name, uint32_t type, uint8_t* out, uint32_t n)
{
    if (!name || wcscmp(name, kIntel) != 0 || type != PROV_INTEL_SEC)
        return 0;
    // A fixed pattern, 1, 8, 15 and so on, cut to a byte: i = 37 gives 260, stored as 4. The pool
    // counts the bytes and does not judge them, so readiness can be tested the same way on any
    // machine.
    for (uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i * 7 + 1);
    return 1;
}

struct ProviderCall { std::wstring name; uint32_t type; uint32_t length; BOOL acquired; };
std::vector<ProviderCall> g_calls;

/* The real CryptoAPI, with every request written down. */
int RecordingProvider(const wchar_t* name, uint32_t type, uint8_t* out, uint32_t n)
{
    HCRYPTPROV prov = 0;
    // CRYPT_VERIFYCONTEXT asks for a context without a stored key container, and CRYPT_SILENT
    // keeps the provider from showing a window.
    BOOL acquired = CryptAcquireContextW(&prov, nullptr, name, type, CRYPT_VERIFYCONTEXT | CRYPT_SILENT);
    // The request is noted before the failure return, so a provider that is not installed shows up
    // too. A null name is stored as an empty string, which the test compares with.
    g_calls.push_back({name ? name : L"", type, n, acquired});
    if (!acquired)
        return 0;
    BOOL ok = CryptGenRandom(prov, n, out);
    CryptReleaseContext(prov, 0);
    return ok ? 1 : 0;
}

// These are globals because the source hooks are plain function pointers and cannot capture. A
// test that reads them must zero them first.
int g_perfCalls, g_tickCalls;
int FailingCounter(uint64_t*) { ++g_perfCalls; return 0; }
uint32_t CountedTick() { ++g_tickCalls; return 1234; }

// Replaces the provider hook alone and leaves the other members null. To affect a pool from its
// start, call it before RandTestResetPool or RandPoolNew.
void UseSources(int (*provider)(const wchar_t*, uint32_t, uint8_t*, uint32_t))
{
    RandPollSources s = {};
    s.providerRandom = provider;
    RandSetPollSources(&s);
}

RandPoolCounters Snap()
{
    // Zero-filled first, so a failed snapshot gives defined values and the padding bytes are equal
    // for SameCounters.
    RandPoolCounters c = {};
    EXPECT_EQ(RandPoolSnapshot(&c), CL_OK);
    return c;
}

bool SameCounters(const RandPoolCounters& a, const RandPoolCounters& b)
{
    // Compares raw bytes, padding included, so both arguments should come from Snap.
    return memcmp(&a, &b, sizeof a) == 0;
}

/* Where a draw of n bytes leaves the state index. */
uint32_t AfterDraw(uint32_t index, uint32_t n, uint32_t count)
{
    // Draws move the index in steps of 8, so 5 bytes count as 8. With a count of 1023, index 1020
    // becomes 1028 and wraps to 5, while 1015 becomes 1023 and stays there, since only values
    // above the count wrap.
    index += (n + 7) / 8 * 8;
    return index > count ? index % count : index;
}

// OpenSSL takes the random numbers for the primes from its current random method, so after LibInit
// the result shows whether the pool could serve it. 1 is success.
int GenerateRsa()
{
    RSA* rsa = RSA_new();
    BIGNUM* e = BN_new();
    BN_set_word(e, RSA_F4);
    int r = RSA_generate_key_ex(rsa, 1024, e, nullptr);
    BN_free(e);
    RSA_free(rsa);
    return r;
}

int GenerateP256()
{
    EC_KEY* key = EC_KEY_new_by_curve_name(NID_X9_62_prime256v1);
    // A curve that could not be set up gives -1, which callers that compare with 1 count as
    // failure. EC_KEY_free accepts the null key.
    int r = key ? EC_KEY_generate_key(key) : -1;
    EC_KEY_free(key);
    return r;
}

bool IsPermutation(const uint8_t* p, uint32_t n)
{
    // The values run from 1 to n, not from 0, so n + 1 flags are needed for n to be a valid index.
    // If n values are all in range and none repeats, each occurs exactly once: {2, 1, 3} passes,
    // {1, 1, 3} fails at the second byte.
    std::vector<bool> seen(n + 1, false);
    for (uint32_t i = 0; i < n; ++i) {
        if (p[i] < 1 || p[i] > n || seen[p[i]])
            return false;
        seen[p[i]] = true;
    }
    return true;
}

class RandPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pool and its sources are shared by the whole process. The real sources go back in
        // before the reset, so the fresh pool does not meet hooks left by an earlier test.
        RandSetPollSources(nullptr);
        ASSERT_EQ(RandTestResetPool(), CL_OK);
    }
    void TearDown() override
    {
        // Starts are counted, and a failed ASSERT can leave a test with the library still started,
        // so cleanup repeats until the count is 0.
        while (LibStartCount() > 0)
            LibCleanup();
        RandSetPollSources(nullptr);
        RandTestResetPool();
        g_calls.clear();
    }
};

}  // namespace

TEST_F(RandPoolTest, RealSourcesMakeTheFirstDrawReady)
{
    RandPollSources s = {};
    s.providerRandom = RecordingProvider;
    RandSetPollSources(&s);
    uint8_t b[16];
    EXPECT_EQ(RandBytes(b, sizeof b), CL_OK);
    RandPoolCounters c = Snap();
    EXPECT_EQ(c.ready, 1u);
    EXPECT_EQ(c.stirred, 1u);
    // A lower bound, because the Intel provider may be missing on this machine. The default
    // provider's 64 bytes suffice alone.
    EXPECT_GE(c.entropy, 64);
    EXPECT_EQ(c.stateCount, 1023u);
    // The poll asked the default full-RSA provider and then the Intel one, 64 bytes each.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].name, L"");
    EXPECT_EQ(g_calls[0].type, static_cast<uint32_t>(PROV_RSA_FULL));
    EXPECT_TRUE(g_calls[0].acquired);  // the system's default provider is there
    EXPECT_EQ(g_calls[1].name, kIntel);
    EXPECT_EQ(g_calls[1].type, static_cast<uint32_t>(PROV_INTEL_SEC));
    EXPECT_EQ(g_calls[0].length, 64u);
    EXPECT_EQ(g_calls[1].length, 64u);
    // A ready pool polls no more.
    EXPECT_EQ(RandBytes(b, sizeof b), CL_OK);
    EXPECT_EQ(g_calls.size(), 2u);

    // Without any source the real one is used again.
    RandSetPollSources(nullptr);
    // A ready pool does not poll again, so it has to be reset before the restored sources can be
    // exercised.
    ASSERT_EQ(RandTestResetPool(), CL_OK);
    EXPECT_EQ(RandBytes(b, sizeof b), CL_OK);
    EXPECT_EQ(Snap().ready, 1u);
}

TEST_F(RandPoolTest, LibInitMakesThePoolOpenSslsRandomMethodForGood)
{
    ASSERT_EQ(LibInit(), CL_OK);
    const RAND_METHOD* ours = reinterpret_cast<const RAND_METHOD*>(RandFrontMethod());
    EXPECT_EQ(RAND_get_rand_method(), ours);

    unsigned char b[32];
    RandPoolCounters before = Snap();
    EXPECT_EQ(RAND_bytes(b, sizeof b), 1);
    RandPoolCounters mid = Snap();
    // counter0 rises by one per draw whatever its length, so it proves that OpenSSL's call reached
    // this pool.
    EXPECT_EQ(mid.counter0, before.counter0 + 1);
    EXPECT_EQ(RAND_priv_bytes(b, sizeof b), 1);
    EXPECT_EQ(Snap().counter0, mid.counter0 + 1);
    EXPECT_EQ(RAND_status(), 1);

    // RAND_seed and RAND_add reach the pool too (two 16-byte blocks each).
    RandPoolCounters c = Snap();
    RAND_seed(b, 32);
    RAND_add(b, 32, 32.0);
    EXPECT_EQ(Snap().counter1, c.counter1 + 4);

    // Stops and new starts leave the method in place.
    while (LibStartCount() > 0)
        LibCleanup();
    // OpenSSL keeps only the pointer to the method table, so the table must stay valid after
    // LibCleanup.
    EXPECT_EQ(RAND_get_rand_method(), ours);
    ASSERT_EQ(LibInit(), CL_OK);
    EXPECT_EQ(RAND_get_rand_method(), ours);
    EXPECT_EQ(RAND_bytes(b, sizeof b), 1);
}

TEST_F(RandPoolTest, WithoutProvidersNothingBecomesReadyUntilSeeded)
{
    UseSources(NoProvider);
    // The reset comes after the sources are swapped, so what the pool gathers from here on comes
    // through NoProvider.
    ASSERT_EQ(RandTestResetPool(), CL_OK);
    ASSERT_EQ(LibInit(), CL_OK);

    uint8_t b[16];
    uint8_t perm[255];
    uint8_t padded[64];
    uint32_t paddedLen = sizeof padded;
    const uint8_t data[4] = {1, 2, 3, 4};

    EXPECT_EQ(RandBytes(b, sizeof b), CL_ERR_RANDOM_FAILED);
    // Failed draws, seeded draws and permutations must not add up to readiness.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(RandBytes(b, 1), CL_ERR_RANDOM_FAILED) << "one-byte draw " << i;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(RandBytesSeeded(b, sizeof b), CL_ERR_RANDOM_FAILED) << "seeded draw " << i;
    for (int i = 0; i < 10; ++i) {
        // The permutation is still a proper one although the call reports failure, so callers must
        // go by the return code and not by the look of the result.
        ASSERT_EQ(RandPermutation(perm, sizeof perm), CL_ERR_RANDOM_FAILED) << "permutation " << i;
        ASSERT_TRUE(IsPermutation(perm, sizeof perm));
        ASSERT_EQ(Snap().entropy, 0) << "the pool's own output earned credit";
    }
    EXPECT_EQ(RandBytes(b, sizeof b), CL_ERR_RANDOM_FAILED);
    RandPoolCounters c = Snap();
    EXPECT_EQ(c.ready, 0u);
    EXPECT_EQ(c.entropy, 0);

    // Everything built on the pool reports the failure.
    EXPECT_EQ(RandFill(b, sizeof b), CL_ERR_RANDOM_FAILED);
    EXPECT_EQ(RandFillNonZero(b, sizeof b), CL_ERR_RANDOM_FAILED);
    // A known fill makes the check after the failed call depend on what PadAdd did and not on what
    // the stack held. Type 2 padding needs random nonzero bytes, here 64 - 3 - 4 = 57 of them, so
    // it cannot succeed without the pool.
    memset(padded, 0x55, sizeof padded);
    EXPECT_EQ(PadAdd(data, sizeof data, PAD_PKCS1_TYPE2, sizeof padded, padded, &paddedLen),
              CL_ERR_RANDOM_FAILED);
    EXPECT_EQ(MemIsFilled(padded, 0, sizeof padded), 0);  // the data is not handed out
    EXPECT_EQ(RAND_bytes(b, sizeof b), 0);
    EXPECT_EQ(RAND_priv_bytes(b, sizeof b), 0);
    EXPECT_EQ(RAND_status(), 0);
    EXPECT_NE(GenerateRsa(), 1);
    EXPECT_NE(GenerateP256(), 1);

    // 32 bytes from the caller are enough.
    const uint8_t seed[32] = {0x3a, 0x91, 0x07, 0xc4, 0x5e, 0x22, 0xf0, 0x6b, 0x18, 0xd7, 0x44,
                              0xa9, 0x0c, 0x7e, 0xb3, 0x61, 0x95, 0x2f, 0xe8, 0x4d, 0x13, 0xca,
                              0x70, 0x5b, 0x86, 0x39, 0xf4, 0x02, 0xbd, 0x68, 0x27, 0xdc};
    // A caller's seed is credited with its full length, and 32 is the amount at which the pool
    // turns ready.
    ASSERT_EQ(RandSeed(seed, sizeof seed), CL_OK);
    EXPECT_EQ(RandBytes(b, sizeof b), CL_OK);
    EXPECT_EQ(Snap().ready, 1u);
    EXPECT_EQ(RandBytesSeeded(b, sizeof b), CL_OK);
    EXPECT_EQ(RandPermutation(perm, sizeof perm), CL_OK);
    EXPECT_TRUE(IsPermutation(perm, sizeof perm));
    EXPECT_EQ(RandFillNonZero(b, sizeof b), CL_OK);
    for (uint8_t v : b)
        EXPECT_NE(v, 0);
    // paddedLen is passed by pointer and the failed call above may have changed it, so it is set
    // again.
    paddedLen = sizeof padded;
    EXPECT_EQ(PadAdd(data, sizeof data, PAD_PKCS1_TYPE2, sizeof padded, padded, &paddedLen), CL_OK);
    EXPECT_EQ(RAND_bytes(b, sizeof b), 1);
    EXPECT_EQ(RAND_status(), 1);
    EXPECT_EQ(GenerateRsa(), 1);
    EXPECT_EQ(GenerateP256(), 1);
}

TEST_F(RandPoolTest, TheSecondProviderAloneIsEnough)
{
    UseSources(OnlyIntel);
    ASSERT_EQ(RandTestResetPool(), CL_OK);
    uint8_t b[8];
    // The first request, for the default provider, is refused. The second brings 64 bytes, which
    // is above the 32 the pool needs.
    EXPECT_EQ(RandBytes(b, sizeof b), CL_OK);
    RandPoolCounters c = Snap();
    EXPECT_EQ(c.ready, 1u);
    EXPECT_EQ(c.entropy, 64);  // memory status, timer and process id earn nothing
}

TEST_F(RandPoolTest, OpenSslsEstimatesCountInWholeBytesUpToTheLength)
{
    UseSources(NoProvider);
    ASSERT_EQ(RandTestResetPool(), CL_OK);
    ASSERT_EQ(LibInit(), CL_OK);
    const uint8_t x[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    // Entropy adds up from row to row, so the order matters: 100.0 is capped at the 16 bytes
    // given, -5.0 and 0.0 add nothing, and 8.9 counts as 8, giving 24.
    const struct { double estimate; int32_t entropyAfter; } rows[] = {
        {100.0, 16},  // never more than the bytes given
        {-5.0, 16},   // nothing taken away
        {0.0, 16},
        {8.9, 24},    // whole bytes
    };
    for (const auto& r : rows) {
        RAND_add(x, sizeof x, r.estimate);
        EXPECT_EQ(Snap().entropy, r.entropyAfter) << "estimate " << r.estimate;
    }
    // 24 is still short of 32. The 8-byte seed below brings the sum to exactly 32, which is
    // enough.
    EXPECT_EQ(RAND_status(), 0);
    RAND_seed(x, 8);  // a seed counts its length
    EXPECT_EQ(Snap().entropy, 32);
    EXPECT_EQ(RAND_status(), 1);
    unsigned char b[4];
    EXPECT_EQ(RAND_bytes(b, sizeof b), 1);
}

TEST_F(RandPoolTest, APollingNewPoolIsReadyOnlyWithEntropy)
{
    UseSources(NoProvider);
    // An argument of 1 makes the new pool poll at once, while 0, used further down, gives an empty
    // one. That is why the sources are chosen before each creation here.
    RandPool* p = RandPoolNew(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ready, 0u);
    EXPECT_EQ(p->entropy, 0);
    unsigned char b[8];
    EXPECT_EQ(RandPoolBytes(p, b, sizeof b), 0);
    RandPoolFree(&p);
    // RandPoolFree takes the address of the pointer and clears it, so a second call finds null and
    // does nothing.
    EXPECT_EQ(p, nullptr);

    UseSources(OnlyIntel);
    p = RandPoolNew(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ready, 1u);
    EXPECT_EQ(RandPoolBytes(p, b, sizeof b), 1);
    EXPECT_EQ(RandPoolPseudoBytes(p, b, sizeof b), 1);
    RandPoolFree(&p);
    RandPoolFree(&p);  // null-safe
    RandPoolFree(nullptr);
}

TEST_F(RandPoolTest, TheTickCountStandsInForAFailedPerformanceCounter)
{
    RandPollSources s = {};
    s.providerRandom = NoProvider;
    s.performanceCounter = FailingCounter;
    s.tickCount = CountedTick;
    RandSetPollSources(&s);
    // The hooks count across the whole process, so both numbers start from 0 just before the draws
    // under test.
    g_perfCalls = g_tickCalls = 0;
    uint8_t b[1];
    EXPECT_EQ(RandBytes(b, 1), CL_ERR_RANDOM_FAILED);
    EXPECT_EQ(RandBytes(b, 1), CL_ERR_RANDOM_FAILED);
    EXPECT_EQ(g_perfCalls, 1);  // not asked again after its failure
    // A pool that is not ready polls at each draw. The first poll tries the performance counter
    // and falls back to the tick count, the second goes straight to the tick count, hence 1 and 2.
    EXPECT_EQ(g_tickCalls, 2);
}

TEST_F(RandPoolTest, CountersOfDrawsAndAdds)
{
    uint8_t b[16];
    ASSERT_EQ(RandBytes(b, sizeof b), CL_OK);  // ready and stirred: no more polls
    // The second round starts at the index the first one left, so the rounding is checked from two
    // positions.
    for (int i = 0; i < 2; ++i) {
        RandPoolCounters a = Snap();
        ASSERT_EQ(RandBytes(b, 5), CL_OK);
        RandPoolCounters z = Snap();
        EXPECT_EQ(z.stateIndex, AfterDraw(a.stateIndex, 5, a.stateCount)) << "draw " << i;
        EXPECT_EQ(z.counter0, a.counter0 + 1);
        EXPECT_EQ(z.counter1, a.counter1);
    }
    RandPoolCounters a = Snap();
    uint8_t in[17];
    memset(in, 0xA5, sizeof in);
    ASSERT_EQ(RandSeed(in, sizeof in), CL_OK);
    RandPoolCounters z = Snap();
    EXPECT_EQ(z.counter1, a.counter1 + 2);  // a 16-byte block and a 1-byte block
    EXPECT_EQ(z.counter0, a.counter0);
    // Adds move the index by the exact number of bytes, without the rounding to 8 that draws do.
    EXPECT_EQ(z.stateIndex, (a.stateIndex + 17) % 1023);
}

namespace {
/* The add step written out directly: per block of up to 16 bytes,
 * MD5(digest || state bytes || input || counter 0 LE || counter 1 LE). */
void ReferenceAdd(uint8_t* state, uint32_t& index, uint8_t md[16], uint32_t c0, uint32_t c1,
                  const uint8_t* in, uint32_t n)
{
    uint8_t local[16];
    // The blocks are chained through local: it starts as the pool's digest, and each block's
    // result is the input of the next. md itself stays unchanged until the end.
    memcpy(local, md, 16);
    for (uint32_t done = 0; done < n; done += 16) {
        uint32_t j = std::min<uint32_t>(16, n - done);
        std::vector<uint8_t> msg(local, local + 16);
        // The state bytes go into the message before this block's result is XORed into the same
        // places. Swapping the two steps would change the digest. A full block hashes 16 + 16 + 16
        // + 8 = 56 bytes, a 1-byte block 26.
        for (uint32_t k = 0; k < j; ++k)
            msg.push_back(state[(index + k) % 1023]);
        msg.insert(msg.end(), in + done, in + done + j);
        for (int k = 0; k < 4; ++k) msg.push_back(static_cast<uint8_t>(c0 >> (8 * k)));
        for (int k = 0; k < 4; ++k) msg.push_back(static_cast<uint8_t>(c1 >> (8 * k)));
        MD5(msg.data(), msg.size(), local);
        // c1 is a copy, so the caller passes the starting value for each add, whereas index is a
        // reference and carries on by itself.
        ++c1;
        for (uint32_t k = 0; k < j; ++k)
            state[(index + k) % 1023] ^= local[k];
        index = (index + j) % 1023;
    }
    // The result is XORed into the digest and does not replace it, so earlier input keeps its
    // influence.
    for (int k = 0; k < 16; ++k)
        md[k] ^= local[k];
}
}  // namespace

TEST_F(RandPoolTest, AddsAreMd5OverDigestStateInputAndCounters)
{
    // Without a poll the pool starts with zero state, digest and counters, which is what the
    // reference copies below start from.
    RandPool* p = RandPoolNew(0);
    ASSERT_NE(p, nullptr);
    std::vector<uint8_t> state(1023, 0);
    uint8_t md[16] = {0};
    uint32_t index = 0;
    uint8_t in[40];
    for (int i = 0; i < 40; ++i)
        in[i] = static_cast<uint8_t>(0x30 + i);

    // 17 bytes: two blocks (16 and 1).
    ASSERT_EQ(RandPoolAdd(p, in, 17, 0), 1);
    ReferenceAdd(state.data(), index, md, 0, 0, in, 17);
    EXPECT_EQ(p->counter1, 2u);
    EXPECT_EQ(p->stateIndex, 17u);
    // Until the state wraps, the count follows the highest byte written. After the wrap below it
    // is the full 1023.
    EXPECT_EQ(p->stateCount, 17u);
    EXPECT_EQ(memcmp(p->state, state.data(), 1023), 0);
    EXPECT_EQ(memcmp(p->md, md, 16), 0);
    EXPECT_EQ(p->entropy, 0);

    // Across the end of the state, with counters that are not 0.
    p->stateIndex = index = 1015;
    // Four different bytes, so a wrong byte order in the hashed counter would show. They enter the
    // digest as 04 03 02 01.
    p->counter0 = 0x01020304;
    ASSERT_EQ(RandPoolAdd(p, in, 40, 40), 1);
    ReferenceAdd(state.data(), index, md, 0x01020304, 2, in, 40);
    EXPECT_EQ(p->stateIndex, (1015u + 40u) % 1023u);
    EXPECT_EQ(p->stateCount, 1023u);
    // The first add left counter1 at 2, and these three blocks make it 5.
    EXPECT_EQ(p->counter1, 5u);
    EXPECT_EQ(memcmp(p->state, state.data(), 1023), 0);
    EXPECT_EQ(memcmp(p->md, md, 16), 0);
    EXPECT_EQ(p->entropy, 40);
    RandPoolFree(&p);
}

TEST_F(RandPoolTest, ArgumentCases)
{
    uint8_t b[8] = {0};
    // 7 cannot occur in a permutation of 1 to 4, so the check after the loop would notice a write
    // by a refused call. The row labelled n = 0 passes 0x100, whose low byte is 0.
    uint8_t perm[4] = {7, 7, 7, 7};
    const struct { const char* what; std::function<ClErrorCode()> call; } rows[] = {
        {"RandSeed null", [&] { return RandSeed(nullptr, 8); }},
        {"RandSeed length 0", [&] { return RandSeed(b, 0); }},
        {"RandMix null", [&] { return RandMix(nullptr, 8); }},
        {"RandMix length 0", [&] { return RandMix(b, 0); }},
        {"RandBytes null", [&] { return RandBytes(nullptr, 8); }},
        {"RandBytes length 0", [&] { return RandBytes(b, 0); }},
        {"RandBytesSeeded null", [&] { return RandBytesSeeded(nullptr, 8); }},
        {"RandBytesSeeded length 0", [&] { return RandBytesSeeded(b, 0); }},
        {"RandFill null", [&] { return RandFill(nullptr, 8); }},
        {"RandFill length 0", [&] { return RandFill(b, 0); }},
        {"RandFillNonZero null", [&] { return RandFillNonZero(nullptr, 8); }},
        {"RandPermutation null", [&] { return RandPermutation(nullptr, 4); }},
        {"RandPermutation n = 0", [&] { return RandPermutation(perm, 0x100); }},
        {"RandPoolSnapshot null", [&] { return RandPoolSnapshot(nullptr); }},
    };
    // The pool is made ready first, so no poll can move the counters between the two snapshots.
    ASSERT_EQ(RandBytes(b, sizeof b), CL_OK);
    for (const auto& r : rows) {
        RandPoolCounters before = Snap();
        EXPECT_EQ(r.call(), CL_ERR_INVALID_PARAM) << r.what;
        EXPECT_TRUE(SameCounters(before, Snap())) << r.what << " changed the pool";
    }
    EXPECT_EQ(perm[0], 7);

    // OpenSSL's operations: nothing to do is success, a missing buffer is not.
    const struct { const char* what; std::function<int()> call; int result; } front[] = {
        {"bytes length 0", [&] { return RandFrontBytes(b, 0); }, 1},
        {"bytes null", [&] { return RandFrontBytes(nullptr, 8); }, 0},
        {"private bytes null", [&] { return RandFrontPrivBytes(nullptr, 8); }, 0},
        {"pseudo bytes length 0", [&] { return RandFrontPseudoBytes(b, 0); }, 1},
        {"seed length 0", [&] { return RandFrontSeed(b, 0); }, 1},
        {"seed null", [&] { return RandFrontSeed(nullptr, 8); }, 0},
        {"add negative length", [&] { return RandFrontAdd(b, -1, 1.0); }, 1},
    };
    for (const auto& r : front) {
        RandPoolCounters before = Snap();
        EXPECT_EQ(r.call(), r.result) << r.what;
        EXPECT_TRUE(SameCounters(before, Snap())) << r.what << " changed the pool";
    }
    RandPoolCounters before = Snap();
    EXPECT_EQ(RandFrontPrivBytes(b, 8), 1);
    EXPECT_EQ(RandFrontPseudoBytes(b, 8), 1);
    EXPECT_EQ(Snap().counter0, before.counter0 + 2);
}

TEST_F(RandPoolTest, EightThreadsDrawDistinctBytes)
{
    const int threads = 8, draws = 10000, seeds = 1000;
    // The slots are allocated before the threads start, and a thread writes only its own range,
    // from t * draws on. The vector therefore needs no lock.
    std::vector<std::array<uint8_t, 16>> out(static_cast<size_t>(threads) * draws);
    std::atomic<int> failures{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int i = 0; i < draws; ++i) {
                auto& slot = out[static_cast<size_t>(t) * draws + i];
                // Every fourth draw is a seeded one: 2500 per thread and 20000 altogether.
                ClErrorCode rc = (i % 4 == 0) ? RandBytesSeeded(slot.data(), 16)
                                              : RandBytes(slot.data(), 16);
                if (rc != CL_OK)
                    ++failures;
                // 10000 / 1000 is 10, so a thread seeds after every tenth draw. Thread number and
                // step make each seed different.
                if (i % (draws / seeds) == 0) {
                    uint32_t s[2] = {static_cast<uint32_t>(t), static_cast<uint32_t>(i)};
                    if (RandSeed(s, sizeof s) != CL_OK)
                        ++failures;
                }
            }
        });
    }
    for (auto& th : pool)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    // Sorting brings equal values next to each other, so one pass finds a duplicate. Among 80000
    // random 16-byte values a chance match is practically impossible.
    std::sort(out.begin(), out.end());
    EXPECT_EQ(std::adjacent_find(out.begin(), out.end()), out.end()) << "two draws gave the same bytes";
    RandPoolCounters c = Snap();
    // Every draw counted, a seeded draw twice (its seed's own draw).
    EXPECT_EQ(c.counter0, static_cast<uint32_t>(threads * draws + threads * draws / 4));
}
