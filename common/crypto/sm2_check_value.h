/* The check value C3 of SM2 encryption, as both builds compute it. */
#ifndef COMMON_CRYPTO_SM2_CHECK_VALUE_H
#define COMMON_CRYPTO_SM2_CHECK_VALUE_H

#include <stdint.h>

/* SM3(x2 || M || y2) into c3 (32 bytes): x2y2 holds the 32-byte x2 and y2,
 * msg msgLen bytes (null allowed when msgLen is 0). The hash state is
 * wiped. */
void Sm2CheckValue(const uint8_t* x2y2, const uint8_t* msg, uint32_t msgLen, uint8_t* c3);

#endif
