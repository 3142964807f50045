/* Two block-padding helpers of the earlier library (PKCS#5 style: n bytes
 * of value n). Nothing in the library calls them; PadAdd and PadRemove of
 * common/base are the padding the ciphers' callers use. */
#ifndef EARLIER_COMMON_CRYPTO_BLOCK_PAD_H
#define EARLIER_COMMON_CRYPTO_BLOCK_PAD_H

#include <stdint.h>

/* Appends n bytes of value n after the length bytes of buffer, n from 1 to
 * block, up to the next multiple of block (a power of two, 1 to 128), and
 * answers the new length. 0, nothing written, for a null buffer, another
 * block, or a capacity below the new length. */
uint32_t BlockPadAppend(uint8_t* buffer, uint32_t length, uint32_t capacity, uint32_t block);

/* The length without the padding: length a non-zero multiple of block (a
 * power of two, 1 to 128), the last byte n from 1 to block, the last n
 * bytes all n. 0 when any of this fails. */
uint32_t BlockPadStrip(const uint8_t* data, uint32_t length, uint32_t block);

#endif
