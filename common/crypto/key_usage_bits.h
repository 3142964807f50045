/* KeyUsage's named bits as both builds' DerGetKeyUsage number them. */
#ifndef COMMON_CRYPTO_KEY_USAGE_BITS_H
#define COMMON_CRYPTO_KEY_USAGE_BITS_H

#include <stdint.h>

/* The first two value bytes of a KeyUsage BIT STRING (bit 0 is the top bit
 * of flags[0]) as a number whose bit i is KeyUsage bit i (0 to 15). */
uint32_t KeyUsageFromFlags(const uint8_t flags[2]);

#endif
