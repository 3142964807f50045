// Both libraries compile this file, each over its own sm3.h (the same
// fields in another order); Sm3ExportState differs and is in
// sm3_export.cpp of each.
#include "common/crypto/sm3.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/sm3_core.h"

void Sm3Compress(Sm3Context* ctx, const uint8_t* blocks, uint32_t count)
{
    Sm3CompressWords(ctx->digest, blocks, count);
}

void Sm3CompressBlock(Sm3Context* ctx, const uint8_t* block)
{
    Sm3CompressWords(ctx->digest, block, 1);
}

int Sm3Init(Sm3Context* ctx)
{
    memset(ctx, 0, sizeof(*ctx));
    Sm3LoadInitialValue(ctx->digest);
    return 1;
}

int Sm3Update(Sm3Context* ctx, const uint8_t* data, uint32_t length)
{
    Sm3Absorb(ctx->digest, ctx->block, &ctx->buffered, &ctx->blocks, data, length);
    return 1;
}

int Sm3Final(Sm3Context* ctx, uint8_t* digest)
{
    Sm3Finish(ctx->digest, ctx->block, &ctx->buffered, ctx->blocks, digest);
    return 1;
}

int Sm3ImportState(Sm3Context* ctx, const uint8_t* state, uint32_t count)
{
    Sm3BytesToWords(state, ctx->digest);
    ctx->blocks = count / SM3_BLOCK_SIZE;
    MemWipe(ctx->block, sizeof(ctx->block));
    ctx->buffered = 0;
    return 1;
}
