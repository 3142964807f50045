/* SM2 public-key encryption of the earlier library with SM3: one-shot
 * encryption in both ciphertext layouts, the streamed encryption, and
 * decryption of either layout.
 *
 * C1 = k.G as x1 || y1 (64 bytes), C2 = M XOR t with t = KDF(x2 || y2) over
 * (x2, y2) = k.P, C3 = SM3(x2 || M || y2) (32 bytes): message length + 96
 * bytes. The KDF is SM3(x2 || y2 || ct) per 32-byte block, ct a big-endian
 * counter from 1. A k whose mask is all zero is never used.
 *
 * Runs as sm2_raw.h says (crypto mutex, curve set up per operation, its
 * codes). Outputs with an in/out length follow the size-query rule: a null
 * output asks for the size (0 with *outLength set), a short one gives
 * CL_ERR_BUFFER_TOO_SMALL with the size, nothing written. Inputs and
 * outputs must not overlap. Wiped: k, x2, y2, the masks and KDF buffers,
 * and the output of a decryption that failed. */
#ifndef COMMON_CRYPTO_SM2_ENCRYPTION_H
#define COMMON_CRYPTO_SM2_ENCRYPTION_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/sm3.h"

#define SM2_LAYOUT_C1C2C3 1u
#define SM2_LAYOUT_C1C3C2 2u
#define SM2_C1_BYTES      64u
#define SM2_C3_BYTES      32u
#define SM2_CIPHER_EXTRA  96u
/* Longest message: its ciphertext length must fit 32 bits. */
#define SM2_MAX_MESSAGE   (0xFFFFFFFFu - SM2_CIPHER_EXTRA)

/* Decryption modes: the flags say which forms are tried (C1 || C3 || C2
 * first). */
#define SM2_DECRYPT_C1C2C3 1u
#define SM2_DECRYPT_C1C3C2 2u
#define SM2_DECRYPT_ANY    3u

/* The caller-held state of a streamed encryption (176 bytes), cleared by
 * the caller before the first part. x2 and y2 are secrets: they are wiped
 * after the final part and after a failure that ends the stream, which
 * also clears started. */
typedef struct Sm2StreamState {
    uint32_t started;   /* 1 once C1 has been written */
    uint8_t x2[32];
    uint8_t y2[32];
    uint32_t counter;   /* the next KDF counter */
    Sm3Context sm3;     /* the running C3: SM3(x2 || M ...) */
} Sm2StreamState;

/* C1 || C3 || C2 of a non-empty message. CL_ERR_INVALID_PARAM for a length
 * of 0 or above SM2_MAX_MESSAGE; -2 for a public key off the curve. */
ClErrorCode Sm2PublicEncrypt(const uint8_t* x, const uint8_t* y, const uint8_t* input,
                             uint32_t inputLength, uint8_t* out, uint32_t* outLength);
/* The same in the layout: SM2_LAYOUT_C1C2C3 or SM2_LAYOUT_C1C3C2 (else
 * CL_ERR_INVALID_PARAM). */
ClErrorCode Sm2EncryptEx(const uint8_t* x, const uint8_t* y, const uint8_t* input,
                         uint32_t inputLength, uint8_t* out, uint32_t* outLength,
                         uint32_t layout);

/* Decrypts inputLength - 96 bytes. mode 0..3 (above: CL_ERR_INVALID_PARAM):
 * the forms its flags select are tried, C1 || C3 || C2 first, and the first
 * whose C3 matches wins (0). -1 for no flag, no match or an all-zero mask;
 * C1's point check code when C1 is not a curve point; CL_ERR_INVALID_PARAM
 * for an input below 96 bytes or a d of 0 or not below n. On failure the
 * output (when it was given) is all zero for the plaintext's length. */
ClErrorCode Sm2DecryptEx(const uint8_t* d, const uint8_t* input, uint32_t inputLength,
                         uint8_t* out, uint32_t* outLength, uint32_t mode);
/* Sm2DecryptEx with SM2_DECRYPT_ANY. */
ClErrorCode Sm2PrivateDecrypt(const uint8_t* d, const uint8_t* input, uint32_t inputLength,
                              uint8_t* out, uint32_t* outLength);

/* One part of a streamed encryption, C1 || C2 || C3 in parts: the first
 * part starts with C1, the final one ends with C3. A part that is not final
 * must be a multiple of 64 bytes long (else -3, nothing changed). The
 * part's size is inputLength, + 64 on a fresh state, + 32 when final;
 * *outLength receives the bytes written. -2 for a public key off the curve
 * (on a fresh state). After the final part the state is wiped (fresh
 * again); a part of a started stream whose mask is all zero fails (-1)
 * and wipes the state, a fresh one draws another k instead. */
ClErrorCode Sm2StreamEncryptCall(const uint8_t* x, const uint8_t* y, int final,
                                 Sm2StreamState* state, const uint8_t* input,
                                 uint32_t inputLength, uint8_t* out, uint32_t* outLength);

#endif
