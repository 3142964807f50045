/*
 * Mirrors each byte so its top bit becomes bit 0: flags 06 40 give 0x0260.
 */
#include "common/crypto/key_usage_bits.h"

static uint8_t Reverse8(uint8_t b)
{
    b = (uint8_t)((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = (uint8_t)((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return (uint8_t)((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

uint32_t KeyUsageFromFlags(const uint8_t flags[2])
{
    return (uint32_t)Reverse8(flags[1]) << 8 | Reverse8(flags[0]);
}
