// The earlier library's Sm3ExportState: it only reads the context (sm3.h).
#include "common/crypto/sm3.h"

#include "common/crypto/sm3_core.h"

int Sm3ExportState(const Sm3Context* ctx, uint8_t* state, uint32_t* count)
{
    Sm3WordsToBytes(ctx->digest, state);
    if (count)
        *count = ctx->blocks * SM3_BLOCK_SIZE;
    return 1;
}
