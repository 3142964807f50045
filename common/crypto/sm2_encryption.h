/* SM2 public-key encryption (GB/T 32918.4) with SM3: its key derivation
 * function, one-shot encryption and decryption, a streamed encryption that
 * hands out the ciphertext in parts, and the value t of the SM2 key
 * exchange.
 *
 * The curve is the SM2 curve of the curve table; coordinates and scalars
 * are 32-byte big-endian values, points X || Y without the 04 prefix.
 *
 * Ciphertext: C1 = x1 || y1 (64 bytes, the point k*G), C3 = SM3(x2 || M ||
 * y2) (32 bytes) and C2 = M XOR t (as long as the message), where
 * (x2, y2) = k*P and t = KDF(x2 || y2, message length). The one-shot form is
 * C1 || C3 || C2, the streamed form C1 || C2 || C3: message length + 96
 * bytes either way. Messages are limited to SM2_MAX_MESSAGE bytes by the
 * KDF; longer ones are refused before any size is computed.
 *
 * k comes from ecc_nonce.h (the library's pool, or a test's source). A k
 * whose t is all zero (the message would go out in clear) is never used:
 * encryption draws another one; only a stream that has already handed out
 * C1 refuses such a part instead (CL_ERR_KDF_FAILED).
 *
 * Wiped: k, x2 || y2, every KDF block and mask, d, r and the numbers of t,
 * and a stream's state after its last part or a failure. Inputs and
 * outputs must not overlap. */
#ifndef COMMON_CRYPTO_SM2_ENCRYPTION_H
#define COMMON_CRYPTO_SM2_ENCRYPTION_H

#include <stdint.h>
#include <openssl/ec.h>

#include "common/base/error_codes.h"
#include "common/crypto/sm3.h"

/* Ciphertext layouts. */
#define SM2_LAYOUT_C1C2C3 1u
#define SM2_LAYOUT_C1C3C2 2u

#define SM2_COORD_BYTES    32u
#define SM2_C1_BYTES       64u
#define SM2_C3_BYTES       32u
#define SM2_CIPHER_EXTRA   96u          /* C1 + C3 */
#define SM2_MAX_MESSAGE    0x40000000u  /* the KDF's longest output */

/* Values of Sm2StreamState.started. */
#define SM2_STREAM_FRESH   0u  /* before the first part */
#define SM2_STREAM_STARTED 1u  /* C1 has been handed out */
#define SM2_STREAM_FAILED  2u  /* wiped after a failure: refused until cleared */

/* The caller-held state of a streamed encryption: cleared (all zero) by
 * the caller before the first part, wiped by Sm2StreamEncrypt after the
 * last part and after a part that failed once it had changed the state. */
typedef struct Sm2StreamState {
    uint32_t started;          /* SM2_STREAM_* */
    uint8_t x2[SM2_COORD_BYTES];
    uint8_t y2[SM2_COORD_BYTES];
    uint32_t counter;          /* last KDF counter used, 0 before the first */
    Sm3Context sm3;            /* running C3: SM3(x2 || M ... ) */
} Sm2StreamState;              /* 176 bytes */

/* --- key derivation ------------------------------------------------------- */

/* The SM2 KDF: block i of output is SM3(Z || ct) with ct a 4-byte
 * big-endian counter, the last block cut to the remaining length. ct starts
 * at *counter + 1 when counter is given (at 1 otherwise); *counter then
 * receives the last ct used, so that a following call continues the same
 * key stream when the earlier lengths were multiples of 32. A request of 0
 * bytes writes nothing and leaves *counter as it was. The output is not
 * tested for all zeros.
 * 1 on success; 0 (nothing written) for outLen or zLen above
 * SM2_MAX_MESSAGE, a counter that would pass 0xFFFFFFFF, or a null out or z
 * with a nonzero length. */
int Sm2KdfCore(uint8_t* out, uint32_t outLen, uint32_t* counter, const uint8_t* z,
               uint32_t zLen);
/* Sm2KdfCore; 0, or CL_ERR_INVALID_PARAM when it refuses. */
ClErrorCode Sm2Kdf(const uint8_t* z, uint32_t zLen, uint32_t* counter, uint32_t outLen,
                   uint8_t* out);

/* --- one-shot encryption and decryption (C1 || C3 || C2) -------------------- */

/* Encrypts with the public point of key into out, which holds *outCap
 * bytes: the output is cleared for *outCap, then written, and *outCap
 * becomes msgLen + 96. msg may be null only for msgLen 0.
 * 1 on success; 0 on any failure: null arguments, a key without group or
 * point, msgLen above SM2_MAX_MESSAGE, *outCap below msgLen + 96 (these
 * write nothing), no random k, a failed point step (the output is then
 * cleared). */
int Sm2EncryptOneShot(const EC_KEY* key, const uint8_t* msg, uint32_t msgLen, uint8_t* out,
                      uint32_t* outCap);
/* Sm2EncryptOneShot with the public point X || Y (64 bytes), under the
 * size-query rule (needed msgLen + 96). 0 with *outLen set;
 * CL_ERR_INVALID_PARAM for a null xy or outLen, a null msg with a nonzero
 * length, or when no key or work context can be made; CL_ERR_BAD_DATA for a
 * refused point, msgLen above SM2_MAX_MESSAGE or a failed encryption. */
ClErrorCode Sm2EncryptXY(const uint8_t* xy, const uint8_t* msg, uint32_t msgLen, uint8_t* out,
                         uint32_t* outLen);

/* Decrypts C1 || C3 || C2 (ctLen >= 96) with the private value of key into
 * out, which holds *outCap >= ctLen - 96 bytes. out is first filled with
 * 0xFF for *outCap; C1 must be a point of the curve with both coordinates
 * below p; M = C2 XOR KDF(x2 || y2) is written and SM3(x2 || M || y2) must
 * equal C3. On success *outCap becomes ctLen - 96 and the answer is 1.
 * 0 on failure: for null arguments, a key without group or private value, a
 * length out of range or a short capacity nothing is written; any later
 * failure leaves out all zero for *outCap (no unverified plaintext). */
int Sm2DecryptOneShot(const EC_KEY* key, const uint8_t* ct, uint32_t ctLen, uint8_t* out,
                      uint32_t* outCap);
/* Sm2DecryptOneShot with the 32-byte private value d, under the size-query
 * rule (needed ctLen - 96). 0 with *outLen set; CL_ERR_INVALID_PARAM for a
 * null d, ct or outLen, a d of 0 or not below n, or when the key, context or
 * number cannot be made; CL_ERR_BAD_DATA for ctLen below 96 or above
 * SM2_MAX_MESSAGE + 96 (nothing written) and for a failed decryption (out
 * all zero for *outLen). */
ClErrorCode Sm2DecryptD(const uint8_t* d, const uint8_t* ct, uint32_t ctLen, uint8_t* out,
                        uint32_t* outLen);

/* --- streamed encryption (C1 || C2 || C3) ----------------------------------- */

/* A fresh k for the public point X, Y (32 bytes each): C1 = k*G as x1 || y1
 * and k*P as x2 || y2 (64 bytes each, written only on success).
 * CL_ERR_INVALID_PARAM for null arguments or when the key or context cannot
 * be made; CL_ERR_BAD_DATA for a refused point, a failed draw of k or a
 * failed point step; CL_ERR_NO_MEMORY when the points cannot be made. */
ClErrorCode Sm2StreamStart(const uint8_t* x, const uint8_t* y, uint8_t* c1, uint8_t* x2y2);

/* One part of a streamed encryption. A part that is not final takes input
 * whose length is a multiple of 64 (0 allowed; the input pointer is still
 * required); a final part any length (null input only with length 0). The
 * part's size is inLen, + 32 when final, + 64 when the state is fresh (C1
 * comes first). A fresh state needs x and y (32 bytes each). Under the
 * size-query rule; otherwise *outLen is set to 0 and grows with what is
 * written. The final part writes C3 and wipes the state (fresh again).
 * Refused before anything changes (the state is left as it was):
 *   CL_ERR_INVALID_PARAM  null state or outLen, a state that is neither
 *                         fresh nor started, a bad input or length, a fresh
 *                         state without x or y;
 *   CL_ERR_KDF_FAILED     inLen above SM2_MAX_MESSAGE, or a KDF counter that
 *                         would wrap;
 *   CL_ERR_BUFFER_TOO_SMALL, CL_ERR_NO_MEMORY (the mask buffer), and the
 *   errors of Sm2StreamStart.
 * CL_ERR_KDF_FAILED also when the message's first masked part gets an
 * all-zero mask after C1 was handed out in an earlier part (a fresh state
 * draws another k instead): nothing is written, the state is wiped and set
 * to SM2_STREAM_FAILED. */
ClErrorCode Sm2StreamEncrypt(Sm2StreamState* state, int final, const uint8_t* x,
                             const uint8_t* y, const uint8_t* in, uint32_t inLen, uint8_t* out,
                             uint32_t* outLen);

/* --- key exchange ------------------------------------------------------------ */

/* t = (d + xbar * r) mod n of the SM2 key exchange, n the SM2 order: d the
 * own private value, r the own ephemeral private value, X the ephemeral
 * point's x coordinate (32 bytes each); xbar = 2^127 + (X mod 2^127), the
 * last 16 bytes of X with the top bit of their first byte set. t out is 32
 * big-endian bytes (cleared on failure). CL_ERR_INVALID_PARAM for null
 * arguments or when a work number cannot be made; CL_ERR_BAD_DATA when an
 * arithmetic step or the write fails. */
ClErrorCode Sm2ExchangeT(const uint8_t* d, const uint8_t* x, const uint8_t* r, uint8_t* t);

#endif
