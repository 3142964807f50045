/* What both libraries' hash.cpp do knowing only an id, over the hash
 * objects of the build at hand: the one-shot digest once its arguments
 * passed, and the DigestInfo prefixes of MD5, SHA-1 and SHA-2 (each build
 * answers its own set of ids). HashGetSizesById (hash.h) is defined here. */
#ifndef COMMON_CRYPTO_HASH_BY_ID_H
#define COMMON_CRYPTO_HASH_BY_ID_H

#include <stdint.h>

#include "common/crypto/hash.h"

/* The digest of length bytes at data (null with length 0: the empty
 * message) into digest, through a context on the stack that is wiped. The
 * digest length, or 0 with nothing written when the id does not compute. */
uint8_t HashDataOnStack(HashId id, const uint8_t* data, uint32_t length, uint8_t* digest);

/* DER DigestInfo up to its OCTET STRING header (short-form lengths). */
typedef struct DigestPrefix {
    HashId id;
    uint8_t length;
    uint8_t bytes[19];
} DigestPrefix;

/* The prefix of MD5, SHA-1, SHA-256, SHA-384 or SHA-512; null for any
 * other id. */
const DigestPrefix* Sha2FamilyPrefix(HashId id);

#endif
