/* HMAC (RFC 2104) over the digest ids of hash.h, in one call and as an
 * object fed in pieces. B is the id's block size (for SHA-3 and Keccak the
 * rate), L its digest size. A key longer than B is replaced by its digest;
 * a null key with length 0 is the empty key.
 *
 * Secrets: the prepared key, both pads and the inner digest are wiped on
 * every path; an object's two hash contexts are wiped when it is freed. */
#ifndef COMMON_CRYPTO_HMAC_H
#define COMMON_CRYPTO_HMAC_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash.h"
#include "common/crypto/hash_object.h"

typedef struct HmacContext {
    HashContext* inner;  /* keyed with the inner pad, fed the message */
    HashContext* outer;  /* keyed with the outer pad */
} HmacContext;

/* One-shot HMAC of a non-empty message. A null out asks for the size (L in
 * *outLength, 0). CL_ERR_INVALID_PARAM for a null or empty message, a null
 * outLength, a null key with a length, an id that does not compute, and a
 * short out (L written to *outLength). */
ClErrorCode HmacCompute(HashId id, const uint8_t* key, uint32_t keyLength, const uint8_t* message,
                        uint32_t messageLength, uint8_t* out, uint32_t* outLength);

/* A keyed object in *out (set on success only). initialState is normally
 * null; when given both hash contexts start from it with a count of 0 (see
 * HashCreate). CL_ERR_INVALID_PARAM for a null out, a null key with a
 * length, an id that does not compute; CL_ERR_NO_MEMORY. */
ClErrorCode HmacCreate(HashId id, const uint8_t* initialState, const uint8_t* key, uint32_t keyLength,
                       HmacContext** out);

/* Feeds the message. CL_ERR_INVALID_PARAM for a null hmac or data (also
 * with length 0); length 0 with data does nothing. */
ClErrorCode HmacUpdate(HmacContext* hmac, const uint8_t* data, uint32_t length);

/* Finishes into out under the size-query rule (CL_ERR_BUFFER_TOO_SMALL with
 * L in *outLength; the object stays usable). One final per object: a second
 * answers CL_ERR_NOT_INITIALIZED. CL_ERR_INVALID_PARAM for null hmac or
 * outLength. */
ClErrorCode HmacFinal(HmacContext* hmac, uint8_t* out, uint32_t* outLength);

/* HmacUpdate then HmacFinal. A null out is only HmacFinal's size query, and
 * a short out is refused before the data is fed, so the call may be
 * repeated with a larger buffer. */
ClErrorCode HmacUpdateFinal(HmacContext* hmac, const uint8_t* data, uint32_t length, uint8_t* out,
                            uint32_t* outLength);

/* Wipes and frees both contexts and the record; null accepted; 0. */
ClErrorCode HmacFree(HmacContext* hmac);

#endif
