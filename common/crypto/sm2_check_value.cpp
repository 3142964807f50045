/*
 * Feeds one SM3 context in separate updates, so the message need not be copied between the two
 * coordinates to be hashed.
 */
#include "common/crypto/sm2_check_value.h"

#include "common/base/bytes.h"
#include "common/crypto/sm3.h"

void Sm2CheckValue(const uint8_t* x2y2, const uint8_t* msg, uint32_t msgLen, uint8_t* c3)
{
    const uint32_t coord = 32;
    Sm3Context ctx;
    Sm3Init(&ctx);
    Sm3Update(&ctx, x2y2, coord);
    if (msgLen)
        Sm3Update(&ctx, msg, msgLen);
    Sm3Update(&ctx, x2y2 + coord, coord);
    Sm3Final(&ctx, c3);
    MemWipe(&ctx, sizeof(ctx));
}
