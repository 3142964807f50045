/* Hash objects: one digest of any HashId (hash.h) from data fed in pieces,
 * with the intermediate state handed out and taken in again, so that a
 * message can be hashed partly here and finished elsewhere; and a holder of
 * a digest computed elsewhere (HASH_ALG_RAW).
 *
 * MD5, SHA-1, SHA-2 and RIPEMD-160 run on OpenSSL's digest block functions,
 * SM3 on sm3.h, SHA-3 and Keccak on sha3.h.
 *
 * Exported state: the state size of hash.h's table, with a 32-bit byte
 * count passed beside it:
 *   MD5          chaining words A..D, each little-endian
 *   SHA-1        H0..H4, big-endian
 *   SHA-256      H0..H7, big-endian
 *   SHA-384/512  all eight 64-bit words H0..H7, big-endian
 *   SM3          V0..V7, big-endian
 *   RIPEMD-160   H0..H4, little-endian
 *   SHA-3/Keccak the 25 lanes in index order x + 5y, little-endian
 *   RAW          the digest held
 * The chaining value covers whole blocks only, so a state is exact only at a
 * block boundary (for SHA-3 and Keccak a whole number of rates):
 *   - every algorithm but SM3 refuses an export off a boundary
 *     (CL_ERR_BAD_LENGTH, the object unchanged);
 *   - SM3 exports the last whole block: the count is 64 x blocks, and the
 *     object drops its buffered bytes (it stands where the state stands);
 *   - where the padding carries the message length (all but SHA-3 and
 *     Keccak) a count of 2^32 bytes or more is refused on export, and an
 *     import count that is not a whole number of blocks is refused, both
 *     with CL_ERR_BAD_LENGTH and the object unchanged. SHA-3 and Keccak
 *     counts serve only the export and are taken modulo 2^32.
 *
 * After HashFinal an object gives nothing more (update, final and export
 * answer CL_ERR_NOT_INITIALIZED) until HashImportState loads it again.
 *
 * Objects may hold key-equivalent state (HMAC): HashFree wipes the whole
 * object before freeing it. */
#ifndef COMMON_CRYPTO_HASH_OBJECT_H
#define COMMON_CRYPTO_HASH_OBJECT_H

#include <stdint.h>

#include <openssl/md5.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash.h"
#include "common/crypto/sha3.h"
#include "common/crypto/sm3.h"

typedef struct HashContext {
    HashId id;
    uint32_t finished;  /* 1 after HashFinal, until an import */
    union {
        MD5_CTX md5;
        SHA_CTX sha1;
        SHA256_CTX sha256;
        SHA512_CTX sha512;  /* SHA-384 and SHA-512 */
        RIPEMD160_CTX ripemd160;
        Sm3Context sm3;
        Sha3Context sha3;
        struct {
            uint32_t length;
            uint8_t digest[HASH_RAW_MAX_SIZE];
        } raw;
    } u;
} HashContext;

/* A new object in *out (set on success only). With initialState null the
 * algorithm starts from its initial value (MD5_SHA1 and RAW start empty);
 * with it, initialState is loaded as the chaining value with a byte count
 * of 0 (RAW ignores it; MD5_SHA1 is refused). CL_ERR_INVALID_PARAM for a
 * null out, HASH_ALG_NONE or an unknown id; CL_ERR_NO_MEMORY. */
ClErrorCode HashCreate(HashContext** out, const uint8_t* initialState, HashId id);

/* Feeds length bytes. CL_ERR_INVALID_PARAM for a null hash or data; a
 * length of 0 then succeeds for every id; CL_ERR_INVALID_PARAM for RAW,
 * MD5_SHA1; CL_ERR_NOT_INITIALIZED after the final. */
ClErrorCode HashUpdate(HashContext* hash, const uint8_t* data, uint32_t length);

/* Writes the digest (its size from hash.h) to digest. Errors as
 * HashUpdate's. */
ClErrorCode HashFinal(HashContext* hash, uint8_t* digest);

/* Writes the state (state holds the state size) and, when count is not
 * null, the byte count; the object then holds exactly that state with an
 * empty block buffer. RAW: count is required, in the capacity of state,
 * out the length held; a short capacity answers CL_ERR_BUFFER_TOO_SMALL
 * with the length in *count and writes nothing. CL_ERR_INVALID_PARAM for
 * null hash or state, MD5_SHA1; CL_ERR_BAD_LENGTH off a block boundary or
 * past 2^32 bytes (see above); CL_ERR_NOT_INITIALIZED after the final. */
ClErrorCode HashExportState(HashContext* hash, uint8_t* state, uint32_t* count);

/* Loads a state with its byte count (RAW: stores count bytes of state as the
 * digest held, CL_ERR_BAD_LENGTH above 508). CL_ERR_INVALID_PARAM for null
 * hash or state, MD5_SHA1; CL_ERR_BAD_LENGTH for a count that is not whole
 * blocks (see above). The object unchanged on every failure. */
ClErrorCode HashImportState(HashContext* hash, const uint8_t* state, uint32_t count);

/* Wipes and frees the object. CL_ERR_INVALID_PARAM for null, else 0. */
ClErrorCode HashFree(HashContext* hash);

/* The sizes of hash.h's table for the object's id (RAW: 64 and the length
 * held twice); each output may be null. CL_ERR_INVALID_PARAM for null hash. */
ClErrorCode HashGetSizes(HashContext* hash, uint32_t* block, uint32_t* stateSize, uint32_t* digest);

/* CL_ERR_INVALID_PARAM for null hash or id. */
ClErrorCode HashGetId(HashContext* hash, HashId* id);

/* Internal: HashCreate's work on a caller's context (HashData keeps one on
 * its stack). The context is overwritten whatever it held. */
ClErrorCode HashStart(HashContext* hash, const uint8_t* initialState, HashId id);

#endif
