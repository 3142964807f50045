/* SM2 key exchange of the earlier library (without the optional
 * confirmation hashes) over SM2 KeyBlob records; the shared key is always
 * 32 bytes: SM3(x || y || Z_A || Z_B || 00 00 00 01), the first block of
 * the SM2 KDF.
 *
 * The initiator A calls Sm2KeyExchangeStart, sends its ephemeral X and Y,
 * and ends with Sm2KeyExchangeFinish; the responder B calls
 * Sm2KeyExchangeRespond once. With xbar(R) = 2^127 + (x_R mod 2^127) and
 * t = (d + xbar(R).r) mod n:
 *   B: V = t_B (P_A + xbar(R_A) R_A),  A: U = t_A (P_B + xbar(R_B) R_B).
 * User ids are NUL-terminated; null means the default id, an empty one is
 * used as it is. Peer points must be on the curve (-2) and the shared point
 * must not be infinity (-1).
 *
 * Runs as sm2_raw.h says. Wiped: t and the shared point of every step, the
 * initiator's ephemeral d once t_A is made, the record when freed, and the
 * key output of a step that failed (and the responder's ephemeral record). */
#ifndef COMMON_CRYPTO_SM2_KEY_EXCHANGE_H
#define COMMON_CRYPTO_SM2_KEY_EXCHANGE_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/key_blob.h"

#define SM2_EXCHANGE_TAG_FIRST  0x41475458u /* "XTGA" in memory */
#define SM2_EXCHANGE_TAG_SECOND 0x54544741u /* "AGTT" in memory */
#define SM2_EXCHANGE_KEY_BYTES  32u

/* What the initiator keeps between its steps (72 bytes, MemAlloc). */
typedef struct Sm2ExchangeRecord {
    uint32_t tagFirst;
    uint8_t z[32]; /* Z_A */
    uint8_t t[32]; /* t_A: a secret */
    uint32_t tagSecond;
} Sm2ExchangeRecord;

/* The initiator's first step: ownEphemeral is cleared, set to SM2 with
 * keyLength 32 and generated; t_A is made and the ephemeral d zeroed (also
 * when the step fails). *record is cleared first and receives the new
 * record. CL_ERR_INVALID_PARAM for null pointers or an own record that is
 * not a 32-byte SM2 key; CL_ERR_NO_MEMORY; the codes of Z and of key
 * generation. */
ClErrorCode Sm2KeyExchangeStart(const char* ownId, const KeyBlob* ownKey, KeyBlob* ownEphemeral,
                                Sm2ExchangeRecord** record);

/* The responder's step: ownEphemeral is cleared and generated (it keeps its
 * d), the 32-byte key written. CL_ERR_INVALID_PARAM for null pointers or
 * peer and own records that are not 32-byte SM2 keys. */
ClErrorCode Sm2KeyExchangeRespond(const char* peerId, const KeyBlob* peerKey,
                                  const KeyBlob* peerEphemeral, const char* ownId,
                                  const KeyBlob* ownKey, KeyBlob* ownEphemeral, uint8_t* key);

/* The initiator's last step: the 32-byte key. The record must carry both
 * tags and the peer record be a 32-byte SM2 key (else CL_ERR_INVALID_PARAM);
 * the record is not freed. */
ClErrorCode Sm2KeyExchangeFinish(const Sm2ExchangeRecord* record, const char* peerId,
                                 const KeyBlob* peerKey, const KeyBlob* peerEphemeral,
                                 uint8_t* key);

/* Wipes and frees *record and clears the pointer (null or a null pointer:
 * nothing); always 0. */
ClErrorCode Sm2KeyExchangeFree(Sm2ExchangeRecord** record);

#endif
