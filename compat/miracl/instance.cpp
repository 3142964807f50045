/* The instance, failure recording, the allocator and the random source. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>
#include <openssl/crypto.h>

#include "compat/miracl/mr_state.h"

extern "C" BOOLEAN WINAPI SystemFunction036(PVOID, ULONG); /* RtlGenRandom */

namespace {
// The one instance; while it is null, State answers null and Ready refuses every call.
miracl* g_mip;
MrRandomSource g_source;
int g_allocCountdown = -1;

ClErrorCode SystemRandom(void* buffer, uint32_t length)
{
    return SystemFunction036(buffer, length) ? CL_OK : CL_ERR_RANDOM_FAILED;
}
}

namespace mr {
MrState* State() { return g_mip ? g_mip->state : nullptr; }

// Later failures don't replace the first, so mr_error names the root cause after a whole run of
// steps. Without an instance there is nowhere to record and the call does nothing.
void Fail(ClErrorCode code)
{
    MrState* s = State();
    if (s && s->error == CL_OK)
        s->error = code;
}

bool Ready(std::initializer_list<const void*> args)
{
    if (!State())
        return false;
    for (const void* a : args) {
        if (!a) {
            Fail(CL_ERR_FAILED);
            return false;
        }
    }
    return true;
}

void* Alloc(size_t bytes)
{
    // With a count of 2, two calls succeed and bring it down to 0; the third fails and resets it
    // to -1, which turns the seam off. The instance's own records in mirsys count as well.
    if (g_allocCountdown == 0) {
        g_allocCountdown = -1;
        return nullptr;
    }
    if (g_allocCountdown > 0)
        --g_allocCountdown;
    // calloc may answer null for zero bytes, which callers would take for lack of memory.
    return calloc(1, bytes ? bytes : 1);
}

void CheckFits(const BIGNUM* x)
{
    MrState* s = State();
    if (s && BN_num_bits(x) > s->capacityBits)
        Fail(CL_ERR_FAILED);
}

void Store(BIGNUM* y, const BIGNUM* x)
{
    if (!BN_copy(y, x)) {
        Fail(CL_ERR_NO_MEMORY);
        return;
    }
    // A value that is too large is still copied; only the error tells the caller.
    CheckFits(y);
}

bool Random(void* buffer, size_t length)
{
    // The source takes a 32-bit length, so a larger request would be cut short by the cast below.
    if (length > 0xFFFFFFFFu) {
        Fail(CL_ERR_FAILED);
        return false;
    }
    const ClErrorCode rc = (g_source ? g_source : SystemRandom)(buffer, static_cast<uint32_t>(length));
    if (rc != CL_OK) {
        // A failing source may have filled part of the buffer; wiping it keeps those bytes from
        // being used.
        OPENSSL_cleanse(buffer, length);
        Fail(CL_ERR_RANDOM_FAILED);
        return false;
    }
    return true;
}
}

miracl* mirsys(int digits, int base)
{
    if (g_mip)
        return g_mip;
    if (digits <= 0 || base < 2 || base > 256)
        return nullptr;
    miracl* mip = static_cast<miracl*>(mr::Alloc(sizeof(miracl)));
    MrState* state = static_cast<MrState*>(mr::Alloc(sizeof(MrState)));
    // Any of the three allocations failing leaves ctx null, so one branch cleans up, and free
    // accepts null.
    BN_CTX* ctx = (mip && state) ? BN_CTX_new() : nullptr;
    if (!ctx) {
        free(state);
        free(mip);
        return nullptr;
    }
    state->ctx = ctx;
    // Digits are converted to whole bits: 32 digits in base 256 give 256, 10 digits in base 10
    // give 33 (33.2 rounded down). The small addend keeps a product just under a whole number from
    // losing a bit.
    state->capacityBits = static_cast<int>(floor(digits * log2(static_cast<double>(base)) + 1e-9));
    mip->digits = digits;
    mip->base = base;
    mip->IOBASE = 10;
    mip->state = state;
    g_mip = mip;
    return mip;
}

void mirexit(void)
{
    if (!g_mip)
        return;
    MrState* s = g_mip->state;
    EC_GROUP_free(s->curve);
    mr::FreeCurves(s);
    BN_CTX_free(s->ctx);
    free(s);
    free(g_mip);
    // Cleared so that State answers null from here on and mirsys can create a new instance. The
    // random source isn't part of the instance and stays set.
    g_mip = nullptr;
}

miracl* get_mip(void) { return g_mip; }

ClErrorCode mr_error(void)
{
    MrState* s = mr::State();
    return s ? s->error : CL_ERR_NOT_INITIALIZED;
}

void mr_clear_error(void)
{
    if (MrState* s = mr::State())
        s->error = CL_OK;
}

void* mr_alloc(int num, int size)
{
    if (!mr::Ready({}))
        return nullptr;
    if (num < 0 || size < 0) {
        mr::Fail(CL_ERR_FAILED);
        return nullptr;
    }
    // Multiplied in 64 bits, where two non-negative ints can't overflow; the result is then held
    // to 0x7FFFFFFF bytes.
    const uint64_t bytes = static_cast<uint64_t>(num) * static_cast<uint64_t>(size);
    void* block = bytes <= 0x7FFFFFFFu ? mr::Alloc(static_cast<size_t>(bytes)) : nullptr;
    if (!block)
        mr::Fail(CL_ERR_NO_MEMORY);
    return block;
}

void mr_free(void* block) { free(block); }

void mr_set_random_source(MrRandomSource source) { g_source = source; }

void mr_fail_allocation_after(int count) { g_allocCountdown = count; }
