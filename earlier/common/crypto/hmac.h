/* HMAC (RFC 2104) over the earlier library's digest ids, in one call and as
 * an object fed in pieces. B is the id's block size, L its digest size; a
 * key longer than B is replaced by its digest. Neither form answers a size
 * query: out holds L bytes.
 *
 * Secrets: the prepared key, both pads and the inner digest are wiped on
 * every path; an object's two hash contexts are wiped when it is freed. */
#ifndef EARLIER_COMMON_CRYPTO_HMAC_H
#define EARLIER_COMMON_CRYPTO_HMAC_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash.h"
#include "common/crypto/hash_object.h"

typedef struct HmacContext {
    HashContext* inner;  /* keyed with the inner pad, fed the message */
    HashContext* outer;  /* keyed with the outer pad */
    uint32_t finished;   /* 1 after the final: the contexts no longer hold the key */
} HmacContext;

/* One-shot HMAC; the message may be empty (null with length 0). Writes L
 * bytes to out and sets *outLength = L. -1 (HASH_ERR_ARGUMENT) for a null
 * out or outLength, null message or key with a length; -2 for an id that is
 * not a digest id. */
ClErrorCode HmacCompute(HashId id, const uint8_t* key, uint32_t keyLength, const uint8_t* message,
                        uint32_t messageLength, uint8_t* out, uint32_t* outLength);

/* A keyed object in *out (set on success only). initialState is normally
 * null (see HashCreate). CL_ERR_INVALID_PARAM for a null out and a null or
 * empty key; CL_ERR_NO_MEMORY; -1 and -2 from the hash steps. */
ClErrorCode HmacCreate(HashId id, const uint8_t* initialState, const uint8_t* key, uint32_t keyLength,
                       HmacContext** out);

/* Feeds the message. CL_ERR_INVALID_PARAM for a null hmac or data (also
 * with length 0); CL_ERR_NOT_INITIALIZED after the final. */
ClErrorCode HmacUpdate(HmacContext* hmac, const uint8_t* data, uint32_t length);

/* Writes L bytes to out and, when outLength is not null, L to it. One final
 * per object: a second answers CL_ERR_NOT_INITIALIZED. CL_ERR_INVALID_PARAM
 * for a null hmac or out. */
ClErrorCode HmacFinal(HmacContext* hmac, uint8_t* out, uint32_t* outLength);

/* HmacUpdate then HmacFinal; both data and out are needed
 * (CL_ERR_INVALID_PARAM). */
ClErrorCode HmacUpdateFinal(HmacContext* hmac, const uint8_t* data, uint32_t length, uint8_t* out,
                            uint32_t* outLength);

/* Wipes and frees both contexts and the record; null accepted; 0. */
ClErrorCode HmacFree(HmacContext* hmac);

#endif
