/* The earlier library's hash objects: one digest of a HashId of hash.h from
 * data fed in pieces, with the chaining value and byte count handed out and
 * taken in again; and a holder of a digest computed elsewhere
 * (HASH_ALG_RAW). SHA-1 and SHA-2 are compat/miracl's byte-at-a-time
 * routines, MD5 md5.h, SM3 sm3.h.
 *
 * Results: 0, HASH_ERR_ARGUMENT (-1: a null object or buffer, no memory)
 * or HASH_ERR_UNSUPPORTED (-2: an id the operation does not serve, a raw
 * digest over 716 bytes, an export off a block boundary). A refused call
 * changes nothing.
 *
 * Exported state (the state size of hash.h, a 32-bit byte count beside it):
 * MD5 A..D little-endian; SHA-1 H0..H4, SHA-256 H0..H7 big-endian; SHA-384
 * and SHA-512 all eight 64-bit words big-endian; SM3 V0..V7 big-endian with
 * a count of whole blocks; RAW the digest held.
 * The chaining value covers whole blocks only, and the format cannot carry
 * buffered bytes: an export is taken only at a block boundary and only reads
 * the object. An import whose count is off a boundary leaves MD5 and the SHA
 * family at the count's remainder within the block, zero bytes before it
 * (SM3 keeps whole blocks of the count only).
 *
 * After HashFinal the object starts a new message. HashFree wipes the
 * object (it may hold HMAC's key-equivalent state). */
#ifndef EARLIER_COMMON_CRYPTO_HASH_OBJECT_H
#define EARLIER_COMMON_CRYPTO_HASH_OBJECT_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/hash.h"
#include "common/crypto/md5.h"
#include "common/crypto/sm3.h"
#include "compat/miracl/miracl.h"

/* 724 bytes, zero-filled at creation: the id and a 720-byte state area on
 * 4-byte alignment (the 64-bit words of SHA-384 and SHA-512 included). */
#pragma pack(push, 4)
typedef struct HashContext {
    HashId id;
    union {
        uint8_t area[720];
        Md5Context md5;
        sha sha1;
        sha256 sha256;
        sha512 sha512;      /* SHA-384 and SHA-512 */
        Sm3Context sm3;
        struct {
            uint32_t length;
            uint8_t digest[HASH_RAW_MAX_SIZE];
        } raw;
    } u;
} HashContext;
#pragma pack(pop)

/* A new object in *out (set on success only), started; with initialState
 * the algorithm's import loads it with a count of 0 (RAW ignores it).
 * -1 for a null out or no memory; -2 for an id outside hash.h's table and
 * for HASH_ALG_MD5_SHA1 with a state. */
ClErrorCode HashCreate(HashContext** out, const uint8_t* initialState, HashId id);

/* Feeds length bytes (0 bytes: nothing changes). -1 for a null hash or data;
 * -2 for MD5_SHA1 and RAW, also for 0 bytes. */
ClErrorCode HashUpdate(HashContext* hash, const uint8_t* data, uint32_t length);

/* Writes the digest (its size from hash.h); the object then starts anew.
 * Errors as HashUpdate's. */
ClErrorCode HashFinal(HashContext* hash, uint8_t* digest);

/* Writes the state (state holds the state size) and, when count is not
 * null, the byte count; the object is not changed. RAW: the whole digest is
 * copied (the caller gives room for up to 716 bytes). -1 for null hash or
 * state; -2 for MD5_SHA1 and off a block boundary (or past 2^32 bytes). */
ClErrorCode HashExportState(HashContext* hash, uint8_t* state, uint32_t* count);

/* Loads a state with its byte count (RAW: count bytes of state as the
 * digest held, -2 above 716). -1 for null hash or state; -2 for MD5_SHA1. */
ClErrorCode HashImportState(HashContext* hash, const uint8_t* state, uint32_t count);

/* Wipes and frees the object. -1 for null, else 0. */
ClErrorCode HashFree(HashContext* hash);

/* The sizes of hash.h's table for the object's id (RAW: 64 and the length
 * held twice); each output may be null. -1 for a null hash. */
ClErrorCode HashGetSizes(HashContext* hash, uint32_t* block, uint32_t* stateSize, uint32_t* digest);

/* Internal: HashCreate's work on a caller's context (HashData keeps one on
 * its stack). */
ClErrorCode HashStart(HashContext* hash, const uint8_t* initialState, HashId id);

#endif
