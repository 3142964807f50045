/*
 * Adds and strips padding in which n bytes each hold the value n.
 */
#include "common/crypto/block_pad.h"

#include <string.h>

namespace {
bool GoodBlock(uint32_t block)
{
    return block && block <= 128 && (block & (block - 1)) == 0;
}
}  // namespace

uint32_t BlockPadAppend(uint8_t* buffer, uint32_t length, uint32_t capacity, uint32_t block)
{
    if (!buffer || !GoodBlock(block))
        return 0;
    // With block 16, length 20 gives n = 12 and length 32 gives n = 16, so aligned data gains a
    // whole block.
    uint32_t n = block - (length & (block - 1));
    // Testing length against capacity first keeps the subtraction from wrapping.
    if (length > capacity || capacity - length < n)
        return 0;
    memset(buffer + length, (int)n, n);
    return length + n;
}

uint32_t BlockPadStrip(const uint8_t* data, uint32_t length, uint32_t block)
{
    if (!data || !GoodBlock(block) || length == 0 || (length & (block - 1)))
        return 0;
    uint32_t n = data[length - 1];
    if (n == 0 || n > block)
        return 0;
    uint8_t diff = 0;
    // Starts inside the data, since n is at most block and length at least block.
    for (uint32_t i = length - n; i < length; i++)
        diff |= (uint8_t)(data[i] ^ n);
    return diff ? 0 : length - n;
}
