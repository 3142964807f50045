/* SM2 key exchange (GB/T 32918.3, without the optional confirmation
 * hashes) over SM2 KeyBlob records.
 *
 * Parties: the initiator A (Sm2KeyExchangeStart, then Sm2KeyExchangeFinish)
 * and the responder B (Sm2KeyExchangeRespond). Each has a static key P, d
 * and an ephemeral key R, r; the ephemeral points travel to the peer as
 * their X and Y. User ids are NUL-terminated; null or empty means the
 * default id "1234567812345678". Keys are SM2 records with keyLength 32.
 * With xbar(R) = 2^127 + (x_R mod 2^127) and t = (d + xbar(R) r) mod n:
 *   B: V = t_B (P_A + xbar(R_A) R_A),  key = KDF(x_V || y_V || Z_A || Z_B)
 *   A: U = t_A (P_B + xbar(R_B) R_B),  key = KDF(x_U || y_U || Z_A || Z_B)
 * with the SM2 KDF over SM3 (sm2_encryption.h); the peers' points are
 * checked to be on the curve by the point arithmetic.
 *
 * Wiped: t, the shared point and the KDF input of every step, the
 * initiator's ephemeral d once t_A is made, the exchange record when freed,
 * and the outputs of a step that failed (key bytes and, for the responder,
 * its ephemeral record). */
#ifndef COMMON_CRYPTO_SM2_KEY_EXCHANGE_H
#define COMMON_CRYPTO_SM2_KEY_EXCHANGE_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/key_blob.h"

#define SM2_EXCHANGE_TAG_FIRST  0x41475458u /* "XTGA" in memory */
#define SM2_EXCHANGE_TAG_SECOND 0x54544741u /* "AGTT" in memory */

/* What the initiator keeps between its two steps (72 bytes, MemAlloc). */
typedef struct Sm2ExchangeRecord {
    uint32_t tagFirst;
    uint8_t z[32]; /* Z_A */
    uint8_t t[32]; /* t_A: a secret */
    uint32_t tagSecond;
} Sm2ExchangeRecord;

/* The initiator's first step. ownKey: SM2 with d, X and Y; ownEphemeral: a
 * record of keyType 0 is cleared and generated (SM2, keyLength 32), an SM2
 * record is used as it is; either way its d is zero afterwards (also when
 * the step fails). *record is cleared first and receives the new record.
 * CL_ERR_INVALID_PARAM for null pointers, records that are not 32-byte SM2
 * keys; CL_ERR_NO_MEMORY; the errors of Z, generation and t. */
ClErrorCode Sm2KeyExchangeStart(const char* ownId, const KeyBlob* ownKey, KeyBlob* ownEphemeral,
                                Sm2ExchangeRecord** record);

/* The responder's only step: ownEphemeral is cleared and generated, and
 * keyLength bytes (1 to SM2_MAX_MESSAGE) of shared key written to key.
 * CL_ERR_INVALID_PARAM for null pointers, records that are not 32-byte SM2
 * keys or a bad length; CL_ERR_BAD_DATA for a peer point off the curve or a
 * shared point at infinity; the errors of Z, generation, t and the KDF. */
ClErrorCode Sm2KeyExchangeRespond(const char* peerId, const KeyBlob* peerKey,
                                  const KeyBlob* peerEphemeral, const char* ownId,
                                  const KeyBlob* ownKey, uint32_t keyLength,
                                  KeyBlob* ownEphemeral, uint8_t* key);

/* The initiator's last step: keyLength bytes of shared key into key. The
 * record must carry both tags (else CL_ERR_INVALID_PARAM) and is not
 * freed. Other codes as Sm2KeyExchangeRespond. */
ClErrorCode Sm2KeyExchangeFinish(const Sm2ExchangeRecord* record, const char* peerId,
                                 const KeyBlob* peerKey, const KeyBlob* peerEphemeral,
                                 uint32_t keyLength, uint8_t* key);

/* Wipes and frees *record and clears the pointer; always 0. */
ClErrorCode Sm2KeyExchangeFree(Sm2ExchangeRecord** record);

#endif
