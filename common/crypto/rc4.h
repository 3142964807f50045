/* RC4 (the published algorithm): the key schedule and the key stream, the
 * stream cipher behind CipherCrypt's CIPHER_RC4. The caller keeps the state
 * (on its stack) and wipes it when done. */
#ifndef COMMON_CRYPTO_RC4_H
#define COMMON_CRYPTO_RC4_H

#include <stdint.h>
#include "common/base/error_codes.h"

/* State for one key stream. */
typedef struct Rc4State {
    uint32_t i, j;
    uint32_t permutation[256];
} Rc4State;

/* The key schedule over keyLength bytes, the key repeated cyclically.
 * CL_ERR_INVALID_PARAM for a null state or key or keyLength 0. The caller
 * wipes the state when done. */
ClErrorCode Rc4SetKey(Rc4State* state, const uint8_t* key, uint32_t keyLength);
/* XORs length bytes of buffer in place with the key stream, continuing from
 * the state. CL_ERR_INVALID_PARAM for a null state, or a null buffer with a
 * length. */
ClErrorCode Rc4Crypt(Rc4State* state, uint8_t* buffer, uint32_t length);

/* A new key stream of keyLength key bytes XORed over length bytes of in,
 * written to out (which may be in; the caller checked both and the key).
 * The state is on the stack and wiped. Rc4SetKey's results. */
ClErrorCode Rc4CryptOnce(const uint8_t* key, uint32_t keyLength, const uint8_t* in, uint32_t length,
                         uint8_t* out);

#endif
