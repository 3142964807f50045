#include "common/crypto/rand_pool.h"

#include <windows.h>
#include <string.h>

extern "C" BOOLEAN WINAPI SystemFunction036(PVOID, ULONG); /* RtlGenRandom */

ClErrorCode RandSeed(const void* bytes, uint32_t length)
{
    if (!bytes || length == 0)
        return CL_ERR_INVALID_PARAM;
    return CL_OK;
}

ClErrorCode RandBytes(void* buf, uint32_t length)
{
    if (!buf || length == 0)
        return CL_ERR_INVALID_PARAM;
    memset(buf, 0, length);
    return SystemFunction036(buf, length) ? CL_OK : CL_ERR_RANDOM_FAILED;
}

ClErrorCode RandBytesSeeded(void* buf, uint32_t length)
{
    return RandBytes(buf, length);
}
