/*
 * Fills buffers with random bytes from an installed function or, when none is set, from the
 * system's generator, choosing afresh on each draw. The seeding calls only check their arguments,
 * so the source pointer is the sole state.
 */
#include "common/crypto/rand_pool.h"

#include <windows.h>
#include <string.h>

#include "common/base/bytes.h"

extern "C" BOOLEAN WINAPI SystemFunction036(PVOID, ULONG); /* RtlGenRandom */

namespace {
RandSourceFn volatile g_source;
}

ClErrorCode RandSeed(const void* bytes, uint32_t length)
{
    if (!bytes || length == 0)
        return CL_ERR_INVALID_PARAM;
    return CL_OK;
}

ClErrorCode RandMix(const void* bytes, uint32_t length) { return RandSeed(bytes, length); }

ClErrorCode RandBytes(void* buf, uint32_t length)
{
    if (!buf || length == 0)
        return CL_ERR_INVALID_PARAM;
    memset(buf, 0, length);
    // Read once, so that the test and the call use the same pointer even if RandSetSource runs in
    // between.
    const RandSourceFn source = g_source;
    const bool ok = source ? source(buf, length) == CL_OK : SystemFunction036(buf, length) != 0;
    if (!ok) {
        MemWipe(buf, length);   /* never hand out half a draw */
        return CL_ERR_RANDOM_FAILED;
    }
    return CL_OK;
}

ClErrorCode RandBytesSeeded(void* buf, uint32_t length)
{
    return RandBytes(buf, length);
}

void RandSetSource(RandSourceFn source) { g_source = source; }
