// The newer library's Sm3ExportState: the state is handed over and the
// context starts afresh (sm3.h).
#include "common/crypto/sm3.h"

#include "common/base/bytes.h"
#include "common/crypto/sm3_core.h"

int Sm3ExportState(Sm3Context* ctx, uint8_t* state, uint32_t* count)
{
    Sm3WordsToBytes(ctx->digest, state);
    if (count)
        *count = ctx->blocks * SM3_BLOCK_SIZE;
    MemWipe(ctx, sizeof(*ctx));
    Sm3Init(ctx);
    return 1;
}
